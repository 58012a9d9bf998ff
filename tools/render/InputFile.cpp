/*
 * Reads one audio input of the tool into an `InputAudio`: a two-channel float buffer, its sample
 * rate, and whether its samples came as floats. `readInputFile` opens the path through
 * `openSource`. A regular file is read in place with `pread`; a pipe or other stream is drained
 * into memory, with a silence limit and a size cap. The first twelve bytes choose the decoder:
 * libFLAC, libvorbisfile, or the framework's WAV and AIFF readers, with its own path for 64-bit
 * float WAV. Each decoder refuses, through `checkHeader`, what the header puts out of reach, and
 * compares the frames it got with the frames claimed. Read errors and non-finite samples are
 * checked last. Every failure comes back as a message; `nullopt` means `result` is filled.
 */
#include "InputFile.h"

#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <FLAC/stream_decoder.h>
#include <vorbis/vorbisfile.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorel::tools
{

namespace
{
const juce::String kindsRead = "WAV, AIFF, FLAC or Ogg Vorbis";

// Bytes a pipe may bring: a stereo 32-bit file of the longest input this tool holds.
constexpr juce::int64 maximumPipeBytes = RenderOptions::maximumFrames * 2 * 4 + (1 << 20);

// Gives `strerror` as a `juce::String`, so it joins the messages with `+`.
juce::String errorText (int error)
{
    return std::strerror (error);
}

/** A regular file read through a descriptor that is already open, with the first read error kept
    (the framework's readers fill what they could not read with silence). */
class DescriptorInputStream final : public juce::InputStream
{
public:
    // Takes over the descriptor: the destructor closes it, so nothing else may close it.
    DescriptorInputStream (int descriptor, juce::int64 size) : fd (descriptor), length (size) {}
    ~DescriptorInputStream() override { ::close (fd); }

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    juce::int64 getPosition() override { return position; }

    // Clamps instead of failing, so a seek past the end lands on the end and the next read gives 0
    // bytes; callers that test the result of `setPosition` always see success.
    bool setPosition (juce::int64 newPosition) override
    {
        position = juce::jlimit<juce::int64> (0, length, newPosition);
        return true;
    }

    // Loops because one `pread` may return fewer bytes than asked. `pread` reads at the kept
    // `position`, so the descriptor's own offset is never used. The loop stops at end of file (0)
    // or on an error, and then returns the short count; the first errno is kept for
    // `firstReadError`.
    int read (void* destination, int bytes) override
    {
        int total = 0;

        while (total < bytes)
        {
            const auto got = ::pread (fd, static_cast<char*> (destination) + total, (size_t) (bytes - total), (off_t) position);

            if (got < 0 && errno == EINTR)
                continue;

            if (got <= 0)
            {
                if (got < 0 && readError == 0)
                    readError = errno;

                break;
            }

            total += (int) got;
            position += got;
        }

        return total;
    }

    // The framework's readers and libFLAC take a short read as the end of the data, so callers ask
    // this after decoding to tell a read error from a short file.
    int firstReadError() const noexcept { return readError; }

private:
    int fd;
    juce::int64 length, position = 0;
    int readError = 0;
};

/** Reads a pipe (or any stream that is not a regular file) to its end. A writer that stays silent
    longer than the limit ends the read, so a pipe that nobody writes cannot hang the tool. */
std::optional<juce::String> readWholePipe (int fd, const juce::String& path, juce::MemoryBlock& bytes)
{
    // With `false` it writes from the start of the caller's block, so `bytes` ends up holding
    // exactly what the pipe brought.
    juce::MemoryOutputStream out (bytes, false);
    std::vector<char> chunk (1 << 16);

    for (;;)
    {
        pollfd wait { fd, POLLIN, 0 };
        // Each wait starts afresh, so the limit bounds one silence between chunks, not the whole
        // read; a slow but steady writer is never cut off.
        const auto ready = ::poll (&wait, 1, pipeSilenceLimitMs);

        if (ready < 0 && errno == EINTR)
            continue;

        if (ready < 0)
            return "cannot read " + path + ": " + errorText (errno);

        // `poll` returned 0: the full limit passed with no data and no hang-up.
        if (ready == 0)
            return "nothing came through " + path + " for " + juce::String (pipeSilenceLimitMs / 1000)
                   + " s (a pipe that no program writes to?)";

        // The descriptor was opened with `O_NONBLOCK`, so a read after a wake-up that brings
        // nothing gives `EAGAIN`, which only goes back to waiting.
        const auto got = ::read (fd, chunk.data(), chunk.size());

        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;

        if (got < 0)
            return "cannot read " + path + ": " + errorText (errno);

        if (got == 0)
            return std::nullopt; // the writer closed its end

        // Checked before writing, so the block never grows past the cap. The message gives the cap
        // in MiB by shifting 20 bits: 1,000,000 frames make 8,000,000 + 1,048,576 bytes, shown as
        // 8.
        if ((juce::int64) out.getDataSize() + got > maximumPipeBytes)
            return path + " brings more than this tool holds (" + juce::String (maximumPipeBytes >> 20) + " MiB)";

        out.write (chunk.data(), (size_t) got);
    }
}

/** An open input: a regular file read in place, or the whole of a pipe held in memory. */
struct Source
{
    std::unique_ptr<juce::InputStream> stream;
    // Not owning; it points into `stream`, so it lives exactly as long as `stream`. It is null for
    // a pipe, whose read errors `readWholePipe` already reported.
    DescriptorInputStream* file = nullptr; // the stream, when it reads a regular file
    // Holds a pipe's whole content. The `MemoryInputStream` made over it keeps no copy, so this
    // block must stay in the same `Source` as the stream.
    juce::MemoryBlock pipeBytes;
};

// Fills `source` and returns `nullopt`, or returns a message with no descriptor left open.
std::optional<juce::String> openSource (const juce::File& file, Source& source)
{
    const auto path = file.getFullPathName();

    // Opened without blocking: a named pipe with no writer would otherwise hold the open forever.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
    {
        // Taken at once, before any other call can overwrite `errno`.
        const auto error = errno;

        if (error == ENOENT)
            return path + " does not exist";

        if (error == EISDIR)
            return path + " is a folder, not an audio file";

        return "cannot open " + path + " for reading: " + errorText (error);
    }

    struct stat info
    {
    };

    // `fstat` asks about the descriptor already open rather than the path, so the kind that is
    // checked is the kind that will be read.
    if (::fstat (fd, &info) != 0)
    {
        const auto error = errno;
        ::close (fd);
        return "cannot open " + path + " for reading: " + errorText (error);
    }

    // On Linux `open` with `O_RDONLY` succeeds on a directory, so `EISDIR` above may not come;
    // this test catches a folder instead.
    if (S_ISDIR (info.st_mode))
    {
        ::close (fd);
        return path + " is a folder, not an audio file";
    }

    if (S_ISREG (info.st_mode))
    {
        // The size comes from `fstat` once. A file that shrinks later reads short, and the frame
        // checks in the decoders catch that.
        auto stream = std::make_unique<DescriptorInputStream> (fd, (juce::int64) info.st_size);
        source.file = stream.get();
        source.stream = std::move (stream);
        return std::nullopt;
    }

    // Anything that is neither a regular file nor a folder (a pipe, a FIFO, a device) is read
    // whole before decoding. The descriptor is closed whether or not the read succeeded.
    auto failure = readWholePipe (fd, path, source.pipeBytes);
    ::close (fd);

    if (failure)
        return failure;

    source.stream = std::make_unique<juce::MemoryInputStream> (source.pipeBytes, false);
    return std::nullopt;
}

//==============================================================================
/** Refuses what the header already tells is out of reach, before any audio is decoded. */
std::optional<juce::String> checkHeader (const juce::String& path, int channels, double sampleRate, juce::int64 claimedFrames)
{
    if (channels > 2)
        return path + " has " + juce::String (channels) + " channels; this tool takes mono or stereo audio";

    if (channels < 1 || claimedFrames == 0)
        return path + " holds no audio";

    if (claimedFrames > RenderOptions::maximumFrames)
        return path + " is longer than this tool holds (" + juce::String (RenderOptions::maximumFrames) + " frames)";

    // Written as a negation so that a NaN rate, which fails every comparison, is refused too.
    if (! (sampleRate >= RenderOptions::minimumRate && sampleRate <= RenderOptions::maximumRate))
        return path + " is at " + juce::String (sampleRate) + " Hz; the plug-in runs at "
               + juce::String (RenderOptions::minimumRate) + " to " + juce::String (RenderOptions::maximumRate) + " Hz";

    return std::nullopt;
}

juce::String endsEarly (const juce::String& path, juce::int64 claimedFrames, juce::int64 heldFrames)
{
    return path + " claims " + juce::String (claimedFrames) + " frames but holds " + juce::String (heldFrames)
           + " (a damaged or unfinished file)";
}

/** Samples decoded into one list per channel, as they come. */
struct Planar
{
    // Two slots only, so `numChannels` must be 1 or 2; `checkHeader` ensures that before anything
    // is decoded.
    std::vector<float> channels[2];
    int numChannels = 0;

    // Channel 0 stands for all, since every decoder appends the same number of samples to each
    // channel.
    juce::int64 frames() const { return (juce::int64) channels[0].size(); }

    // Always makes two channels. `jmin (c, numChannels - 1)` sends channel 1 of mono input to slot
    // 0: with `numChannels` 1, c = 1 gives index 0, so mono lands on both sides.
    void moveInto (InputAudio& result) const
    {
        const auto length = (int) frames();
        result.audio.setSize (2, length);

        for (int c = 0; c < 2; ++c)
            result.audio.copyFrom (c, 0, channels[juce::jmin (c, numChannels - 1)].data(), length);
    }
};

//==============================================================================
struct FlacDecoding
{
    // State that libFLAC's callbacks share through the client-data pointer given to
    // `FLAC__stream_decoder_init_stream`.
    explicit FlacDecoding (juce::InputStream& source) : in (source) {}

    juce::InputStream& in;
    unsigned channels = 0, bits = 0, rate = 0;
    FLAC__uint64 claimedFrames = 0; // 0: the header does not say
    // The first error the decoder reported, or a bad frame header that `write` found.
    std::optional<FLAC__StreamDecoderErrorStatus> fault;
    bool tooLong = false;
    Planar decoded;

    // Asks for at most 1 MiB at a time so the count fits the `int` that `InputStream::read` takes.
    // A read that gives nothing is reported as the end of the stream.
    static FLAC__StreamDecoderReadStatus read (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data)
    {
        auto& self = *static_cast<FlacDecoding*> (data);
        const auto got = *bytes > 0 ? self.in.read (buffer, (int) juce::jmin (*bytes, (size_t) 1 << 20)) : 0;
        *bytes = (size_t) juce::jmax (got, 0);
        return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    static FLAC__bool atEnd (const FLAC__StreamDecoder*, void* data)
    {
        return static_cast<FlacDecoding*> (data)->in.isExhausted();
    }

    static void metadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* data)
    {
        auto& self = *static_cast<FlacDecoding*> (data);

        if (block->type == FLAC__METADATA_TYPE_STREAMINFO)
        {
            self.channels = block->data.stream_info.channels;
            self.bits = block->data.stream_info.bits_per_sample;
            self.rate = block->data.stream_info.sample_rate;
            self.claimedFrames = block->data.stream_info.total_samples;
        }
    }

    // A frame whose channel count differs from STREAMINFO is refused, because `buffer` would then
    // index slots that `decoded` was not sized for. Depths outside 4 to 32 are refused so that
    // `scale` stays meaningful.
    static FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                 const FLAC__int32* const buffer[], void* data)
    {
        auto& self = *static_cast<FlacDecoding*> (data);
        const auto length = frame->header.blocksize;

        if (frame->header.channels != self.channels || frame->header.bits_per_sample < 4 || frame->header.bits_per_sample > 32)
        {
            self.fault = FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }

        // Tested before appending, so `decoded` never grows past the limit.
        if (self.decoded.frames() + length > RenderOptions::maximumFrames)
        {
            self.tooLong = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }

        // Maps signed integers of the frame's depth to [-1, 1): for 16 bits the scale is 2^(1-16)
        // = 1/32768, so -32768 becomes -1.0.
        const auto scale = (float) std::ldexp (1.0, 1 - (int) frame->header.bits_per_sample);

        for (int c = 0; c < self.decoded.numChannels; ++c)
            for (unsigned i = 0; i < length; ++i)
                self.decoded.channels[c].push_back ((float) buffer[c][i] * scale);

        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* data)
    {
        auto& self = *static_cast<FlacDecoding*> (data);

        if (! self.fault)
            self.fault = status;
    }
};

std::optional<juce::String> readFlac (juce::InputStream& in, const juce::String& path, InputAudio& result)
{
    // The deleter frees the decoder on every return path.
    std::unique_ptr<FLAC__StreamDecoder, decltype (&FLAC__stream_decoder_delete)> decoder (FLAC__stream_decoder_new(),
                                                                                           &FLAC__stream_decoder_delete);
    FlacDecoding decoding (in);

    if (decoder == nullptr)
        return "out of memory";

    // The seek, tell and length callbacks are null, so the decoder reads straight through and
    // never seeks; that suits a stream drained from a pipe too.
    if (FLAC__stream_decoder_init_stream (decoder.get(), &FlacDecoding::read, nullptr, nullptr, nullptr, &FlacDecoding::atEnd,
                                          &FlacDecoding::write, &FlacDecoding::metadata, &FlacDecoding::error, &decoding)
        != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return "cannot start a FLAC decoder for " + path;

    // `channels` stays 0 when no STREAMINFO block came, which also catches input that only began
    // with an ID3 tag.
    if (! FLAC__stream_decoder_process_until_end_of_metadata (decoder.get()) || decoding.channels == 0)
        return path + " is not a " + kindsRead + " file (no FLAC header could be read)";

    // STREAMINFO's 0 means "unknown". It becomes -1 here, so `checkHeader` does not take it as
    // empty and the held-versus-claimed test below is skipped.
    const auto claimed = decoding.claimedFrames > 0 ? (juce::int64) decoding.claimedFrames : -1;

    if (auto refused = checkHeader (path, (int) decoding.channels, decoding.rate, claimed))
        return refused;

    decoding.decoded.numChannels = (int) decoding.channels;
    // Its result is not tested; the flags, the frame count and the decoder state below tell what
    // happened.
    FLAC__stream_decoder_process_until_end_of_stream (decoder.get());

    if (decoding.tooLong)
        return path + " is longer than this tool holds (" + juce::String (RenderOptions::maximumFrames) + " frames)";

    // What the decoder delivered is what the file holds, whatever its header says.
    const auto held = decoding.decoded.frames();

    // Tested before `fault`, so a short file is reported by its frame counts rather than by the
    // decoder's complaint at the cut.
    if (claimed > 0 && held != claimed)
        return endsEarly (path, claimed, held);

    if (decoding.fault)
        return path + " is damaged (the FLAC decoder reports: " + FLAC__StreamDecoderErrorStatusString[*decoding.fault] + ")";

    const auto state = FLAC__stream_decoder_get_state (decoder.get());

    // Any state other than end of stream means a callback aborted or decoding stopped early.
    if (state != FLAC__STREAM_DECODER_END_OF_STREAM)
        return path + " is damaged (the FLAC decoder stopped: " + FLAC__StreamDecoderStateString[state] + ")";

    // Reached only when the header gave no length and no frame came.
    if (held == 0)
        return path + " holds no audio";

    decoding.decoded.moveInto (result);
    result.sampleRate = decoding.rate;
    // Integer samples scaled as above never exceed full scale.
    result.isFloat = false;
    return std::nullopt;
}

//==============================================================================
/** True when the file ends with a whole Ogg page that closes its stream. A file cut short ends
    within a page, or after a page that is not the last; the decoder reads such a file as a
    shorter one, since its length comes from the last whole page. */
bool endsWithLastOggPage (juce::InputStream& in)
{
    // 27-byte header, up to 255 lacing values, each up to 255 bytes: 65,307 bytes, so the last
    // page lies wholly inside the tail that is read.
    constexpr int headerSize = 27, largestPage = headerSize + 255 + 255 * 255;
    const auto total = in.getTotalLength();
    const auto start = juce::jmax<juce::int64> (0, total - largestPage);
    juce::MemoryBlock tail;
    in.setPosition (start);
    in.readIntoMemoryBlock (tail, total - start);
    // Rewinds, since the caller and the decoder expect the stream at its start.
    in.setPosition (0);

    const auto* bytes = static_cast<const juce::uint8*> (tail.getData());
    const auto size = (int) tail.getSize();

    // Scans from the end backwards. A capture pattern inside packet data can match by chance, so a
    // candidate counts only when its header and segment table fit and the page it describes ends
    // exactly at the end of the file.
    for (int at = size - headerSize; at >= 0; --at)
    {
        if (std::memcmp (bytes + at, "OggS", 4) != 0 || bytes[at + 4] != 0)
            continue;

        // Byte 26 of the page header holds the number of lacing values.
        const auto segments = (int) bytes[at + 26];

        if (at + headerSize + segments > size)
            continue;

        int pageSize = headerSize + segments;

        for (int i = 0; i < segments; ++i)
            pageSize += bytes[at + headerSize + i];

        if (at + pageSize == size)
            return (bytes[at + 5] & 0x04) != 0; // the end-of-stream flag
    }

    return false;
}

// The callbacks give vorbisfile the shared `InputStream`. `close_func` stays null, so `ov_clear`
// leaves the stream to its `Source`.
std::optional<juce::String> readOggVorbis (juce::InputStream& in, const juce::String& path, InputAudio& result)
{
    ov_callbacks callbacks {};
    // vorbisfile counts in items of `size` bytes, so the byte count is divided back. Reads are
    // capped at 1 MiB as in the FLAC reader.
    callbacks.read_func = [] (void* buffer, size_t size, size_t count, void* data) -> size_t
    {
        const auto bytes = size * count;
        const auto got =
            bytes > 0 ? static_cast<juce::InputStream*> (data)->read (buffer, (int) juce::jmin (bytes, (size_t) 1 << 20)) : 0;
        return got > 0 ? (size_t) got / size : 0;
    };
    // Both stream kinds seek, so vorbisfile can find the stream's end and `ov_pcm_total` can give
    // a length.
    callbacks.seek_func = [] (void* data, ogg_int64_t offset, int whence) -> int
    {
        auto& stream = *static_cast<juce::InputStream*> (data);
        const auto base = whence == SEEK_CUR ? stream.getPosition() : whence == SEEK_END ? stream.getTotalLength() : 0;
        return stream.setPosition (base + offset) ? 0 : -1;
    };
    callbacks.tell_func = [] (void* data) -> long { return (long) static_cast<juce::InputStream*> (data)->getPosition(); };

    OggVorbis_File file {};

    if (ov_open_callbacks (&in, &file, nullptr, 0, callbacks) < 0)
        return path + " is an Ogg file without Vorbis audio (this tool reads " + kindsRead + ")";

    // Set up only after the open succeeded; from here on `ov_clear` runs on every return.
    const std::unique_ptr<OggVorbis_File, decltype (&ov_clear)> closer (&file, &ov_clear);
    const auto* info = ov_info (&file, -1);

    if (info == nullptr)
        return path + " is damaged (no Vorbis stream information)";

    const auto channels = info->channels;
    const auto rate = (double) info->rate;
    const auto claimed = (juce::int64) ov_pcm_total (&file, -1); // negative when the stream cannot tell

    if (auto refused = checkHeader (path, channels, rate, claimed >= 0 ? claimed : -1))
        return refused;

    Planar decoded;
    decoded.numChannels = channels;

    for (;;)
    {
        float** pcm = nullptr;
        int link = 0;
        // Gives up to 4096 frames as one pointer per channel, and the index of the chained link
        // they came from in `link`.
        const auto got = ov_read_float (&file, &pcm, 4096, &link);

        if (got == 0)
            break;

        if (got < 0)
            return path + " is damaged (the Vorbis decoder found "
                   + (got == OV_HOLE       ? "a gap in the data"
                      : got == OV_EBADLINK ? "a broken link"
                                           : "bad data")
                   + ")";

        const auto* linkInfo = ov_info (&file, link);

        // A chained stream may change its layout from link to link; `decoded` has fixed channels
        // and the result has one rate, so such files are refused.
        if (linkInfo == nullptr || linkInfo->channels != channels || linkInfo->rate != info->rate)
            return path + " changes its channel count or rate part of the way through";

        // Checked before appending, as in the FLAC path.
        if (decoded.frames() + got > RenderOptions::maximumFrames)
            return path + " is longer than this tool holds (" + juce::String (RenderOptions::maximumFrames) + " frames)";

        for (int c = 0; c < channels; ++c)
            decoded.channels[c].insert (decoded.channels[c].end(), pcm[c], pcm[c] + got);
    }

    const auto held = decoded.frames();

    if (claimed >= 0 && held != claimed)
        return endsEarly (path, claimed, held);

    // A file cut short is read as a shorter whole one, so held and claimed agree; only the tail
    // tells it is damaged.
    if (! endsWithLastOggPage (in))
        return path + " ends before its Ogg stream does (a damaged or unfinished file)";

    if (held == 0)
        return path + " holds no audio";

    decoded.moveInto (result);
    result.sampleRate = rate;
    // Vorbis decodes to floats that may lie above full scale, unlike the FLAC path.
    result.isFloat = true; // decoded as floats, which may lie above full scale
    return std::nullopt;
}

//==============================================================================
/** The layout of a RIFF WAVE file, for the kinds the framework does not read. */
struct WavLayout
{
    int formatTag = 0, channels = 0, bits = 0, blockAlign = 0;
    double sampleRate = 0.0;
    // -1 until a `data` chunk is found.
    juce::int64 dataStart = -1, dataBytes = 0;
};

// Walks the RIFF chunks to find `fmt ` and `data`. JUCE's `readInt` and `readShort` read
// little-endian, as RIFF is. A file that starts with RF64 or BW64 fails the first test and gets no
// layout.
std::optional<WavLayout> walkWav (juce::InputStream& in)
{
    in.setPosition (0);
    char id[4];

    if (in.read (id, 4) != 4 || std::memcmp (id, "RIFF", 4) != 0)
        return std::nullopt;

    // The RIFF size is skipped: the chunks themselves are followed.
    in.readInt();

    if (in.read (id, 4) != 4 || std::memcmp (id, "WAVE", 4) != 0)
        return std::nullopt;

    WavLayout layout;
    bool haveFormat = false;

    while (in.read (id, 4) == 4)
    {
        const auto size = (juce::int64) (juce::uint32) in.readInt();
        const auto start = in.getPosition();

        if (std::memcmp (id, "fmt ", 4) == 0 && size >= 16)
        {
            layout.formatTag = (juce::uint16) in.readShort();
            layout.channels = (juce::uint16) in.readShort();
            layout.sampleRate = (juce::uint32) in.readInt();
            in.readInt(); // bytes per second
            layout.blockAlign = (juce::uint16) in.readShort();
            layout.bits = (juce::uint16) in.readShort();

            // For the extensible format tag, 8 bytes of the extension are skipped; the first two
            // bytes of the sub-format GUID then give the real tag, for example 3 for IEEE float.
            if (layout.formatTag == 0xfffe && size >= 40)
            {
                in.skipNextBytes (8);                             // extension size, valid bits, channel mask
                layout.formatTag = (juce::uint16) in.readShort(); // the sub-format's first two bytes
            }

            haveFormat = true;
        }
        else if (std::memcmp (id, "data", 4) == 0)
        {
            layout.dataStart = start;
            layout.dataBytes = size;
            break;
        }

        // Chunks are padded to an even length. Stopping when the stream is exhausted matters
        // because `setPosition` on the descriptor stream clamps and reports success.
        if (! in.setPosition (start + size + (size & 1)) || in.isExhausted())
            break;
    }

    if (! haveFormat || layout.dataStart < 0)
        return std::nullopt;

    return layout;
}

std::optional<juce::String> readWavDoubles (juce::InputStream& in, const juce::String& path, const WavLayout& layout,
                                            InputAudio& result)
{
    if (layout.blockAlign != layout.channels * 8)
        return path + " is damaged (its frame size does not fit 64-bit samples)";

    // From the `data` chunk's size: 3,200,000 bytes of stereo at 16 bytes a frame claim 200,000
    // frames.
    const auto claimed = layout.dataBytes / layout.blockAlign;

    if (auto refused = checkHeader (path, layout.channels, layout.sampleRate, claimed))
        return refused;

    // What the file can still hold after `dataStart`; a data chunk that claims more than that is
    // refused before anything is read.
    const auto held = juce::jmax<juce::int64> (0, in.getTotalLength() - layout.dataStart) / layout.blockAlign;

    if (held < claimed)
        return endsEarly (path, claimed, held);

    result.audio.setSize (2, (int) claimed);
    in.setPosition (layout.dataStart);
    // 4096 frames are read at a time.
    juce::HeapBlock<char> chunk ((size_t) layout.blockAlign * 4096);

    for (int start = 0; start < (int) claimed; start += 4096)
    {
        const auto length = juce::jmin (4096, (int) claimed - start);

        // A short read is reported with the frames read before this chunk.
        if (in.read (chunk, length * layout.blockAlign) != length * layout.blockAlign)
            return endsEarly (path, claimed, start);

        for (int i = 0; i < length; ++i)
        {
            for (int c = 0; c < 2; ++c)
            {
                // `jmin` sends channel 1 of mono input to the file's only channel, so both result
                // channels carry it.
                const auto bits =
                    juce::ByteOrder::littleEndianInt64 (chunk + i * layout.blockAlign + juce::jmin (c, layout.channels - 1) * 8);
                double value;
                std::memcpy (&value, &bits, sizeof (value));
                result.audio.setSample (c, start + i, (float) value);
            }
        }
    }

    result.sampleRate = layout.sampleRate;
    result.isFloat = true;
    return std::nullopt;
}

//==============================================================================
std::optional<juce::String> readThroughFramework (Source& source, const juce::String& path, bool isWav, InputAudio& result)
{
    auto& in = *source.stream;
    const auto totalBytes = in.getTotalLength();

    // The source keeps the stream: the reader lets go of it before it goes.
    const auto release = [] (juce::AudioFormatReader* r)
    {
        if (r != nullptr)
            r->input = nullptr;

        delete r;
    };
    std::unique_ptr<juce::AudioFormatReader, decltype (release)> reader (
        isWav ? juce::WavAudioFormat().createReaderFor (&in, false) : juce::AiffAudioFormat().createReaderFor (&in, false),
        release);

    if (reader == nullptr)
    {
        const auto layout = isWav ? walkWav (in) : std::nullopt;

        // Format 3 is IEEE float. Only its 64-bit form reaches here, which the framework's reader
        // cannot open.
        if (layout && layout->formatTag == 3 && layout->bits == 64)
            return readWavDoubles (in, path, *layout, result);

        if (layout)
            return path + " is a WAV file in a form this tool does not read (format " + juce::String (layout->formatTag) + ", "
                   + juce::String (layout->bits) + "-bit)";

        return path + " is not a " + kindsRead + " file";
    }

    const auto channels = (int) reader->numChannels;
    const auto bits = (int) reader->bitsPerSample;

    if (auto refused = checkHeader (path, channels, reader->sampleRate, reader->lengthInSamples))
        return refused;

    // The framework reads other sizes as silence.
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return path + " holds " + juce::String (bits) + "-bit samples; this tool reads 8, 16, 24 or 32-bit "
               + (isWav ? "WAV" : "AIFF") + (isWav ? " and 64-bit float WAV" : "");

    // An uncompressed file cannot hold more frames than its bytes carry; the reader would fill
    // what is not there with silence.
    const auto claimedBytes = reader->lengthInSamples * channels * (bits / 8);

    if (claimedBytes > totalBytes)
        return path + " claims " + juce::String (reader->lengthInSamples) + " frames but holds only " + juce::String (totalBytes)
               + " bytes (a damaged or unfinished file)";

    result.audio.setSize (2, (int) reader->lengthInSamples);
    // Cleared so that any samples the reader does not write hold silence.
    result.audio.clear();

    if (! reader->read (&result.audio, 0, result.audio.getNumSamples(), 0, true, true))
        return "cannot read the audio of " + path;

    // The reader treats a failed read as silence, so a read error is checked here.
    if (source.file != nullptr && source.file->firstReadError() != 0)
        return "cannot read " + path + ": " + errorText (source.file->firstReadError());

    // A mono reader fills channel 0; copying it to channel 1 matches the other paths, which put
    // mono on both sides.
    if (channels == 1)
        result.audio.copyFrom (1, 0, result.audio, 0, 0, result.audio.getNumSamples());

    result.sampleRate = reader->sampleRate;
    result.isFloat = reader->usesFloatingPointData;
    return std::nullopt;
}

// Counts non-finite samples over every channel and keeps the earliest frame. The buffer always has
// two channels, so with mono input each bad sample is counted once per channel: one NaN gives a
// count of 2.
std::optional<juce::String> findNonNumbers (const juce::String& path, const juce::AudioBuffer<float>& audio)
{
    juce::int64 count = 0;
    int first = -1;

    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        const auto* samples = audio.getReadPointer (c);

        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            if (! std::isfinite (samples[i]))
            {
                ++count;
                first = first < 0 ? i : juce::jmin (first, i);
            }
        }
    }

    if (count == 0)
        return std::nullopt;

    return path + " holds " + juce::String (count) + " samples that are not numbers (NaN or infinity), the first at frame "
           + juce::String (first) + ": a damaged file";
}
} // namespace

// Returns a message on any failure, with `result` then left incomplete.
std::optional<juce::String> readInputFile (const juce::File& file, InputAudio& result)
{
    const auto path = file.getFullPathName();
    Source source;

    if (auto failure = openSource (file, source))
        return failure;

    auto& in = *source.stream;
    // Twelve bytes cover a chunk id, a 32-bit size and the form type: `RIFF....WAVE` or
    // `FORM....AIFF`.
    char magic[12] {};
    const auto magicBytes = in.read (magic, sizeof (magic));
    // Rewinds so that each decoder starts at byte 0.
    in.setPosition (0);

    // Compares only within the bytes actually read, so a file shorter than the text cannot match
    // on the zeros `magic` starts with.
    const auto startsWith = [&] (const char* text, int at = 0)
    { return magicBytes >= at + (int) std::strlen (text) && std::memcmp (magic + at, text, std::strlen (text)) == 0; };

    if (magicBytes == 0)
        return path + " is not a " + kindsRead + " file (it is empty)";

    std::optional<juce::String> failure;

    // A leading ID3 tag goes to the FLAC decoder, which passes over such a tag; other kinds behind
    // one fail there with the no-FLAC-header message.
    if (startsWith ("fLaC") || startsWith ("ID3"))
        failure = readFlac (in, path, result);
    else if (startsWith ("OggS"))
        failure = readOggVorbis (in, path, result);
    else if ((startsWith ("RIFF") || startsWith ("RF64") || startsWith ("BW64")) && startsWith ("WAVE", 8))
        failure = readThroughFramework (source, path, true, result);
    else if (startsWith ("FORM") && (startsWith ("AIFF", 8) || startsWith ("AIFC", 8)))
        failure = readThroughFramework (source, path, false, result);
    else
        failure = path + " is not a " + kindsRead + " file";

    if (failure)
        return failure;

    // The FLAC and Ogg paths take a failed read as the end of the data, so the error is checked
    // once more after every decoder.
    if (source.file != nullptr && source.file->firstReadError() != 0)
        return "cannot read " + path + ": " + errorText (source.file->firstReadError());

    return findNonNumbers (path, result.audio);
}

} // namespace vorel::tools
