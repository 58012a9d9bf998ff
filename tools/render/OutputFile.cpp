#include "OutputFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorel::tools
{

namespace
{
juce::String describeWriteError (int error, const juce::File& folder)
{
    switch (error)
    {
        case ENOENT: return "the folder " + folder.getFullPathName() + " does not exist";
        case ENOTDIR: return folder.getFullPathName() + " is not a folder";
        default: return std::strerror (error);
    }
}

/** Writes to a descriptor it does not own and keeps the first error in a place that outlives it
    (the format's writer deletes its stream, and writes the final header on the way). */
class DescriptorOutputStream final : public juce::OutputStream
{
public:
    DescriptorOutputStream (int descriptor, int& firstError) : fd (descriptor), error (firstError) {}

    void flush() override {}
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        if (error != 0)
            return false;

        if (::lseek (fd, (off_t) newPosition, SEEK_SET) < 0)
            return keep (errno);

        position = newPosition;
        return true;
    }

    bool write (const void* data, size_t bytes) override
    {
        for (size_t done = 0; done < bytes && error == 0;)
        {
            const auto put = ::write (fd, static_cast<const char*> (data) + done, bytes - done);

            if (put < 0 && errno == EINTR)
                continue;

            if (put <= 0)
                return keep (put < 0 ? errno : ENOSPC);

            done += (size_t) put;
            position += put;
        }

        return error == 0;
    }

private:
    bool keep (int newError)
    {
        if (error == 0)
            error = newError;

        return false;
    }

    int fd;
    int& error;
    juce::int64 position = 0;
};

/** Creates a file of a new name beside the target (the same disk, so a rename can replace the
    target at once). Returns the descriptor, or -1 with errno set. */
int createTemporaryBeside (const juce::File& target, juce::String& temporaryPath)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto name =
            "." + target.getFileName() + "." + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".part";
        temporaryPath = target.getParentDirectory().getChildFile (name).getFullPathName();
        const auto fd = ::open (temporaryPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

        if (fd >= 0 || errno != EEXIST)
            return fd;
    }

    errno = EEXIST;
    return -1;
}
} // namespace

std::optional<juce::String> refuseOutputPath (const juce::File& file)
{
    const auto path = file.getFullPathName();
    const auto folder = file.getParentDirectory();
    struct stat info
    {
    };

    if (::stat (path.toRawUTF8(), &info) == 0)
    {
        if (S_ISDIR (info.st_mode))
            return "cannot write " + path + ": it is a folder (name a file in it)";

        // A rename would put a file in place of the device or pipe.
        if (! S_ISREG (info.st_mode))
            return "cannot write " + path + ": it is a device, pipe or socket, not a file";
    }
    else if (errno != ENOENT)
    {
        return "cannot write " + path + ": " + describeWriteError (errno, folder);
    }
    else if (::stat (folder.getFullPathName().toRawUTF8(), &info) != 0)
    {
        return "cannot write " + path + ": " + describeWriteError (errno, folder);
    }
    else if (! S_ISDIR (info.st_mode))
    {
        return "cannot write " + path + ": " + describeWriteError (ENOTDIR, folder);
    }

    // The file is made in the folder and renamed there: a folder that takes no new name (no
    // permission, a read-only disk) is found out now, not after the render.
    if (::access (folder.getFullPathName().toRawUTF8(), W_OK | X_OK) != 0)
        return "cannot write " + path + ": " + describeWriteError (errno, folder);

    return std::nullopt;
}

std::optional<juce::String> writeOutputFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                                             bool asFloat, WrittenOutput& written)
{
    const auto path = file.getFullPathName();
    const auto folder = file.getParentDirectory();
    const auto failure = [&] (int error) { return "cannot write " + path + ": " + describeWriteError (error, folder); };

    written.bitsPerSample = asFloat ? 32 : 24;
    written.clippedSamples = 0;

    if (! asFloat)
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                written.clippedSamples += std::abs (audio.getSample (c, i)) > 1.0f ? 1 : 0;

    juce::String temporaryPath;
    const auto fd = createTemporaryBeside (file, temporaryPath);

    if (fd < 0)
        return failure (errno);

    int error = 0;

    {
        auto stream = std::make_unique<DescriptorOutputStream> (fd, error);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), written.bitsPerSample, {}, 0));

        if (writer == nullptr)
        {
            error = error != 0 ? error : EINVAL;
        }
        else
        {
            stream.release(); // the writer owns it now, and finishes the header when it goes

            if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()) && error == 0)
                error = EIO;
        }
    }

    // A disk may report that it is full only when the data reaches it.
    if (error == 0 && ::fsync (fd) != 0)
        error = errno;

    if (::close (fd) != 0 && error == 0)
        error = errno;

    if (error == 0 && ::rename (temporaryPath.toRawUTF8(), path.toRawUTF8()) != 0)
        error = errno;

    if (error != 0)
    {
        ::unlink (temporaryPath.toRawUTF8());
        return failure (error);
    }

    return std::nullopt;
}

} // namespace vorel::tools
