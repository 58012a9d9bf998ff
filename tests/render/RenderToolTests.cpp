// The render tool run as a user runs it: a separate process given a command line, judged by its
// exit status, what it prints and the audio it writes.

#include "render/ToolProcess.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace vorel::test
{
namespace
{

// Path of the tool under test, given as a compile-time definition.
constexpr const char* tool = VOREL_RENDER_TOOL;

/** A folder of input files the cases refer to by name, made once for the whole suite. */
class RenderFiles
{
public:
    // The files are built on the first call only, once per process, and the static's destructor
    // removes them when the process exits.
    static const juce::File& folder()
    {
        static RenderFiles files;
        return files.root;
    }

    /** An impulse in silence, stereo, 16-bit WAV: the delay of its echo is the output's latency. */
    static void writeImpulse (const juce::File& file, double sampleRate, int length, int impulseAt)
    {
        juce::AudioBuffer<float> audio (2, length);
        audio.clear();

        // Both channels get the impulse at the same frame, so either channel shows the delay.
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, impulseAt, 0.1f); // well below where the compressor acts

        writeWav (file, audio, sampleRate, 16);
    }

    static void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bits)
    {
        juce::WavAudioFormat wav;
        writeAs (wav, file, audio, sampleRate, bits);
    }

    static void writeAs (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& audio,
                         double sampleRate, int bits, int quality = 0)
    {
        // A JUCE FileOutputStream on an existing file writes after its old content, so the file is
        // removed first.
        file.deleteFile();
        auto stream = file.createOutputStream();
        ASSERT_NE (stream, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bits, {}, quality));
        ASSERT_NE (writer, nullptr);
        // Once the writer exists it owns the stream, so the unique_ptr lets go of it only then. If
        // creation failed, the assertion returns first and the unique_ptr still frees the stream.
        stream.release();
        // The writer is destroyed on return, which finishes the file.
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    }

    /** A sine in both channels, at the given peak, to the file's last sample. */
    static juce::AudioBuffer<float> sine (int channels, int length, float peak)
    {
        juce::AudioBuffer<float> audio (channels, length);

        for (int c = 0; c < channels; ++c)
            for (int n = 0; n < length; ++n)
                audio.setSample (c, n, peak * (float) std::sin (0.0575 * n + c));

        return audio;
    }

    /** A RIFF WAVE header and data chunk the framework's writer cannot make. */
    static void writeRawWav (const juce::File& file, int formatTag, int channels, int bits, int blockAlign,
                             const juce::MemoryBlock& data)
    {
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        // The RIFF size is 36 plus the data: 4 bytes of "WAVE", the 24-byte fmt chunk and the
        // 8-byte data chunk header.
        out.writeInt ((int) (36 + data.getSize()));
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        // The format tag comes from the caller: 1 is integer PCM and 3 is IEEE float in the WAV
        // format.
        out.writeShort ((short) formatTag);
        out.writeShort ((short) channels);
        out.writeInt (48000);
        // The rate is fixed at 48000, and the byte rate follows as rate times blockAlign.
        out.writeInt (48000 * blockAlign);
        out.writeShort ((short) blockAlign);
        out.writeShort ((short) bits);
        out.write ("data", 4);
        out.writeInt ((int) data.getSize());
        out << data;
        file.replaceWithData (out.getData(), out.getDataSize());
    }

private:
    RenderFiles()
    {
        // A folder of its own for each process: tests run as parallel processes, and one that
        // shared another's folder would see its files go when that process ends.
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("vorel-render-tests-XXXXXX")
                           .getFullPathName()
                           .toStdString();

        // mkdtemp replaces the XXXXXX in place with a unique suffix and creates the folder, so it
        // needs the string's writable buffer.
        if (mkdtemp (pattern.data()) == nullptr)
            ADD_FAILURE() << "cannot make a folder for the test files";

        root = juce::File (pattern);

        // A text file given a .wav name.
        root.getChildFile ("notes.wav").replaceWithText ("not audio at all\n");
        // A file of zero bytes.
        root.getChildFile ("empty.wav").create();

        // A header that promises a format chunk and ends.
        juce::MemoryOutputStream header;
        header.write ("RIFF", 4);
        // The RIFF size of 36 promises a whole header, but the file stops after the fmt chunk's
        // size field, at 20 bytes.
        header.writeInt (36);
        header.write ("WAVEfmt ", 8);
        header.writeInt (16);
        root.getChildFile ("truncated.wav").replaceWithData (header.getData(), header.getDataSize());

        // A whole header whose data chunk claims 100 million frames; ten are there.
        juce::MemoryOutputStream liar;
        liar.write ("RIFF", 4);
        liar.writeInt (36 + 40);
        liar.write ("WAVEfmt ", 8);
        liar.writeInt (16);
        liar.writeShort (1); // PCM
        liar.writeShort (2);
        liar.writeInt (48000);
        liar.writeInt (48000 * 4);
        liar.writeShort (4);
        liar.writeShort (16);
        liar.write ("data", 4);
        // 400000000 bytes at a blockAlign of 4 are 100 million frames, while only 40 bytes follow.
        // The whole file is the 44-byte header plus 40, which is the 84 bytes in the expected
        // error.
        liar.writeInt (400000000);
        liar.writeRepeatedByte (0, 40);
        root.getChildFile ("liar.wav").replaceWithData (liar.getData(), liar.getDataSize());

        // A tenth of a second at 48 kHz with the impulse at frame 100.
        writeImpulse (root.getChildFile ("short.wav"), 48000.0, 4800, 100);
        // A buffer of no frames gives a file that is a header alone.
        writeWav (root.getChildFile ("no-frames.wav"), juce::AudioBuffer<float> (2, 0), 48000.0, 16);
        // A rate of 1000 Hz, the value named in the expected error.
        writeImpulse (root.getChildFile ("slow-rate.wav"), 1000.0, 1000, 10);

        writeWav (root.getChildFile ("eight-channels.wav"), sine (8, 4800, 0.5f), 48000.0, 16);
        // A peak of 1.62 is +4.19 dB. A 32-bit file stores floats, so the sine keeps its peak
        // above full scale.
        writeWav (root.getChildFile ("hot-float.wav"), sine (2, 9600, 1.62f), 48000.0, 32); // +4.2 dBFS
        writeWav (root.getChildFile ("sine.wav"), sine (2, 9600, 0.5f), 48000.0, 16);

        auto withNaN = sine (2, 4800, 0.5f);
        // One NaN, in channel 1 at frame 1000, which is the count and frame the expected error
        // names.
        withNaN.setSample (1, 1000, std::numeric_limits<float>::quiet_NaN());
        writeWav (root.getChildFile ("nan.wav"), withNaN, 48000.0, 32);

        // 64-bit float, which the framework's reader refuses, and 12-bit samples in 16-bit
        // frames, which it reads as silence.
        juce::MemoryOutputStream doubles, twelveBits;

        for (int n = 0; n < 9600; ++n)
        {
            for (int c = 0; c < 2; ++c)
            {
                // Frames are interleaved, channel 0 then channel 1.
                const auto value = 0.5 * std::sin (0.0575 * n + c);
                juce::int64 bits;
                // The double's bit pattern is copied into an int64 and written as raw IEEE bits.
                std::memcpy (&bits, &value, sizeof (bits));
                doubles.writeInt64 (bits);
                // Scaling by 2047 gives a 12-bit value, and multiplying by 16 moves it into the
                // top 12 bits of a 16-bit word. For example, 0.5 rounds to 1024, which becomes
                // 16384.
                twelveBits.writeShort ((short) (std::lround (value * 2047.0) * 16));
            }
        }

        // Float tag 3 with 64-bit samples: blockAlign is 16 because each of the 2 channels takes 8
        // bytes.
        writeRawWav (root.getChildFile ("doubles.wav"), 3, 2, 64, 16, doubles.getMemoryBlock());
        // PCM tag 1 declaring 12 bits: blockAlign is 4 because each of the 2 channels takes a
        // 16-bit word.
        writeRawWav (root.getChildFile ("twelve-bits.wav"), 1, 2, 12, 4, twelveBits.getMemoryBlock());

        juce::FlacAudioFormat flac;
        juce::OggVorbisAudioFormat ogg;
        juce::AiffAudioFormat aiff;
        writeAs (flac, root.getChildFile ("sine.flac"), sine (2, 9600, 0.5f), 48000.0, 16);
        // Vorbis is written at quality option 5.
        writeAs (ogg, root.getChildFile ("sine.ogg"), sine (2, 9600, 0.5f), 48000.0, 16, 5);
        // Mono, at 24 bits.
        writeAs (aiff, root.getChildFile ("sine.aiff"), sine (1, 9600, 0.5f), 48000.0, 24);

        // A whole FLAC stream of 4800 frames whose header claims 100 million, and one cut off
        // part of the way through its frames.
        juce::MemoryBlock stream;
        const auto flacFile = root.getChildFile ("claims-more.flac");
        writeAs (flac, flacFile, sine (2, 4800, 0.5f), 48000.0, 16);
        flacFile.loadFileAsData (stream);
        // The 8 bytes read from offset 18 follow the 4-byte "fLaC" marker, the 4-byte metadata
        // block header and 10 bytes of block and frame sizes in the stream info.
        auto* info = static_cast<juce::uint8*> (stream.getData()) + 18; // rate, channels, bits, length
        // Clears the low 36 bits, where the sample count sits, and puts 100000000 there, which
        // fits in 36 bits.
        const auto packed = (juce::ByteOrder::bigEndianInt64 (info) & ~((juce::uint64 { 1 } << 36) - 1)) | 100000000u;

        // Writes the packed value back in big-endian byte order.
        for (int i = 0; i < 8; ++i)
            info[i] = (juce::uint8) (packed >> (56 - 8 * i));

        flacFile.replaceWithData (stream.getData(), stream.getSize());

        // A sine with a peak of 0 gives a silent stereo second, which is then filled with noise
        // from -0.5 to 0.5. The fixed seed makes the same noise on every run.
        auto noise = sine (2, 48000, 0.0f);
        juce::Random random (7);

        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < noise.getNumSamples(); ++n)
                noise.setSample (c, n, random.nextFloat() - 0.5f);

        const auto cutFile = root.getChildFile ("cut.flac");
        writeAs (flac, cutFile, noise, 48000.0, 16);
        juce::MemoryBlock whole;
        cutFile.loadFileAsData (whole);
        // Keeps the first 40% of the bytes, so the stream ends part of the way through its frames.
        cutFile.replaceWithData (whole.getData(), whole.getSize() * 4 / 10);

        // An Ogg Vorbis file cut off part of the way through, and one cut at a page boundary
        // (a whole page that does not close the stream).
        const auto longOgg = root.getChildFile ("long.ogg");
        writeAs (ogg, longOgg, noise, 48000.0, 16, 5);
        juce::MemoryBlock wholeOgg;
        longOgg.loadFileAsData (wholeOgg);
        // Keeps the first 60% of the bytes.
        root.getChildFile ("cut.ogg").replaceWithData (wholeOgg.getData(), wholeOgg.getSize() * 6 / 10);
        const auto* oggBytes = static_cast<const char*> (wholeOgg.getData());
        // The search starts at the last offset where four bytes still fit.
        auto lastPage = (int) wholeOgg.getSize() - 4;

        // Scans backwards for "OggS", which starts every Ogg page. Cutting just before the last
        // page keeps every page before it.
        while (lastPage > 0 && std::memcmp (oggBytes + lastPage, "OggS", 4) != 0)
            --lastPage;

        root.getChildFile ("cut-at-page.ogg").replaceWithData (oggBytes, (size_t) lastPage);

        // A folder with a .wav name.
        root.getChildFile ("folder.wav").createDirectory();
        // Named pipes: one that is never written, and one used as an output path.
        mkfifo (root.getChildFile ("silent-pipe").getFullPathName().toRawUTF8(), 0600);
        mkfifo (root.getChildFile ("pipe.wav").getFullPathName().toRawUTF8(), 0600);

        const auto lockedFolder = root.getChildFile ("locked-folder");
        lockedFolder.createDirectory();
        // Mode 0555 removes write permission, so nothing can be created inside.
        chmod (lockedFolder.getFullPathName().toRawUTF8(), 0555);

        const auto locked = root.getChildFile ("locked.wav");
        writeImpulse (locked, 48000.0, 4800, 100);
        locked.setReadOnly (true);
        // Mode 0 leaves no read permission, which only a non-root user is refused by.
        chmod (locked.getFullPathName().toRawUTF8(), 0);
    }

    ~RenderFiles()
    {
        // Write permission is restored before the tree is removed.
        chmod (root.getChildFile ("locked-folder").getFullPathName().toRawUTF8(), 0755);
        root.deleteRecursively();
    }

    juce::File root;
};

/** A case's argument with "@" standing for the test folder. */
std::vector<std::string> expand (const std::vector<std::string>& arguments)
{
    std::vector<std::string> expanded;

    for (auto argument : arguments)
    {
        // Only the first "@" is replaced. For example, "@/short.wav" becomes the folder's path
        // followed by "/short.wav", and a lone "@" names the folder itself.
        if (const auto at = argument.find ('@'); at != std::string::npos)
            argument.replace (at, 1, RenderFiles::folder().getFullPathName().toStdString());

        expanded.push_back (argument);
    }

    return expanded;
}

/** The entries of the test folder, folders marked with a slash: a refused run adds none (no
    partial output, no temporary file) and removes none. */
std::set<std::string> entriesOfTestFolder()
{
    std::set<std::string> names;

    // Only the folder's own entries are listed, not those of its subfolders.
    for (const auto& entry :
         juce::RangedDirectoryIterator (RenderFiles::folder(), false, "*", juce::File::findFilesAndDirectories))
        names.insert ((entry.getFile().getFileName() + (entry.isDirectory() ? "/" : "")).toStdString());

    return names;
}

/** The number after a label in the tool's report ("latency: 3 samples"), or nullopt. */
std::optional<double> printedNumber (const std::string& out, const std::string& label)
{
    // Only the first occurrence of the label counts.
    const auto at = out.find (label);

    if (at == std::string::npos)
        return std::nullopt;

    const auto* start = out.c_str() + at + label.size();
    char* end = nullptr;
    const auto value = std::strtod (start, &end);
    // strtod skips leading spaces; if no number follows the label, end stays at start and the
    // result is nullopt.
    return end != start ? std::optional<double> (value) : std::nullopt;
}

std::vector<std::string> withQuickRender (std::vector<std::string> arguments)
{
    // The shortest render that still runs the plug-in, written where it harms nothing.
    for (const auto* extra : { "--seconds", "0.05", "--out", "@/quick.wav" })
        arguments.push_back (extra);

    return arguments;
}

//==============================================================================
struct BadInput
{
    // Also used as the test's name.
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    const char* reason;            // found in the one line on stderr
    bool needsPermissions = false; // root reads any file
};

// GoogleTest prints a parameter with PrintTo, so failure messages show the case's name.
void PrintTo (const BadInput& bad, std::ostream* os)
{
    *os << bad.name;
}

class RenderToolBadInput : public ::testing::TestWithParam<BadInput>
{
};

TEST_P (RenderToolBadInput, EndsWithOneLineAndAFailingStatus)
{
    const auto& bad = GetParam();

    // Cases that depend on a missing permission cannot fail as expected when running as root.
    if (bad.needsPermissions && geteuid() == 0)
        GTEST_SKIP() << "root reads a file without read permission";

    // Taken before the run, so any file the run adds or removes is caught.
    const auto before = entriesOfTestFolder();
    const auto run = runTool (tool, expand (bad.arguments), 60);

    // A crash or kill shows up as a signal rather than an exit.
    ASSERT_TRUE (run.exited) << "ended by signal " << run.signal << "; stderr: " << run.err;
    EXPECT_EQ (run.exitCode, bad.exitCode) << run.err;

    const auto lines = run.errorLines();
    ASSERT_EQ (lines.size(), 1u) << run.err;
    // rfind at position 0 checks that the line starts with the tool's prefix.
    EXPECT_EQ (lines[0].rfind ("vorel_render: ", 0), 0u) << lines[0];
    EXPECT_NE (lines[0].find (bad.reason), std::string::npos) << lines[0];
    EXPECT_EQ (entriesOfTestFolder(), before) << "a refused run changed the folder";
}

// Errors in the command line end with status 2, and each reason must appear within the one error
// line.
INSTANTIATE_TEST_SUITE_P (
    CommandLine, RenderToolBadInput,
    ::testing::Values (
        BadInput { "UnknownArgument", { "--bogus" }, 2, "unknown argument \"--bogus\"" },
        BadInput { "OptionWithoutValue", { "--in" }, 2, "--in needs a value" },
        BadInput { "OptionInPlaceOfValue", { "--in", "--out", "@/out.wav" }, 2, "--in needs a value" },
        BadInput { "OutputNotWav", { "--seconds", "0.05", "--out", "@/out.flac" }, 2, "--out writes a WAV file" },
        BadInput { "RateNotANumber", { "--rate", "fast" }, 2, "--rate takes a number from 8000 to 384000" },
        BadInput { "RateTooLow", { "--rate", "1000" }, 2, "--rate takes a number" },
        BadInput { "RateTooHigh", { "--rate", "1e9" }, 2, "--rate takes a number" },
        BadInput { "BlockZero", { "--block", "0" }, 2, "--block takes a number from 1 to 65536" },
        BadInput { "BlockHuge", { "--block", "2000000000" }, 2, "--block takes a number from 1 to 65536" },
        BadInput { "BlockNegative", { "--block", "-5" }, 2, "--block takes a number" },
        BadInput { "BlockFraction", { "--block", "1.5" }, 2, "--block takes a whole number" },
        BadInput { "SecondsZero", { "--seconds", "0" }, 2, "--seconds takes a number above 0" },
        BadInput { "SecondsNaN", { "--seconds", "nan" }, 2, "--seconds takes a number" },
        BadInput { "SecondsWithInput", { "--in", "@/short.wav", "--seconds", "2" }, 2, "describes the generated signal" },
        BadInput { "TooLongToHold", { "--seconds", "3600", "--rate", "384000" }, 2, "longer than this tool holds" }),
    [] (const auto& info) { return std::string (info.param.name); });

// Problems with the files named end with status 1. For liar.wav the tool reports the 84 bytes that
// are actually there.
INSTANTIATE_TEST_SUITE_P (
    Files, RenderToolBadInput,
    ::testing::Values (
        BadInput { "MissingInput", { "--in", "@/missing.wav" }, 1, "missing.wav does not exist" },
        BadInput { "InputIsAFolder", { "--in", "@" }, 1, "is a folder" },
        BadInput { "UnreadableInput", { "--in", "@/locked.wav" }, 1, "cannot open", true },
        BadInput { "TextAsAudio", { "--in", "@/notes.wav" }, 1, "is not a WAV, AIFF, FLAC or Ogg Vorbis file" },
        BadInput { "EmptyFile", { "--in", "@/empty.wav" }, 1, "is not a WAV" },
        BadInput { "TruncatedHeader", { "--in", "@/truncated.wav" }, 1, "is not a WAV" },
        BadInput { "NoFrames", { "--in", "@/no-frames.wav" }, 1, "holds no audio" },
        BadInput {
            "HeaderClaimsMoreThanTheFileHolds", { "--in", "@/liar.wav" }, 1, "claims 100000000 frames but holds only 84 bytes" },
        BadInput { "InputRateOutOfRange", { "--in", "@/slow-rate.wav" }, 1, "is at 1000 Hz" },
        BadInput { "MissingPlugin", { "--plugin", "@/none.vst3" }, 1, "no plug-in at" },
        BadInput { "FolderWithoutPlugin", { "--plugin", "@" }, 1, "no VST3 plug-in found" },
        BadInput { "InputWithMoreThanTwoChannels",
                   { "--in", "@/eight-channels.wav" },
                   1,
                   "has 8 channels; this tool takes mono or stereo" },
        BadInput { "InputOfTwelveBitSamples", { "--in", "@/twelve-bits.wav" }, 1, "holds 12-bit samples" },
        BadInput { "InputWithNaN",
                   { "--in", "@/nan.wav" },
                   1,
                   "holds 1 samples that are not numbers (NaN or infinity), the first at frame 1000" },
        BadInput { "FlacClaimsMoreThanItHolds", { "--in", "@/claims-more.flac" }, 1, "claims 100000000 frames but holds 4800" },
        BadInput { "FlacEndsEarly", { "--in", "@/cut.flac" }, 1, "claims 48000 frames but holds" },
        BadInput { "OggEndsWithinAPage", { "--in", "@/cut.ogg" }, 1, "(a damaged or unfinished file)" },
        BadInput { "OggEndsAtAPage", { "--in", "@/cut-at-page.ogg" }, 1, "(a damaged or unfinished file)" },
        BadInput { "NamedPipeThatNobodyWrites", { "--in", "@/silent-pipe" }, 1, "nothing came through" },
        BadInput {
            "OutputInFileNotFolder", { "--seconds", "0.05", "--out", "@/notes.wav/out.wav" }, 1, "notes.wav is not a folder" },
        BadInput { "OutputInMissingFolder", { "--seconds", "0.05", "--out", "@/missing/out.wav" }, 1, "missing does not exist" },
        BadInput { "OutputIsAFolder", { "--seconds", "0.05", "--out", "@/folder.wav" }, 1, "folder.wav: it is a folder" },
        BadInput {
            "OutputIsAPipe", { "--seconds", "0.05", "--out", "@/pipe.wav" }, 1, "pipe.wav: it is a device, pipe or socket" },
        BadInput { "OutputFolderDeniesWriting",
                   { "--seconds", "0.05", "--out", "@/locked-folder/out.wav" },
                   1,
                   "Permission denied",
                   true }),
    [] (const auto& info) { return std::string (info.param.name); });

// Each case has a valid quick render appended, so the --param text is the only fault.
// LaterSettingBad shows that a bad setting is refused even after a good one.
INSTANTIATE_TEST_SUITE_P (
    ParameterTexts, RenderToolBadInput,
    ::testing::Values (
        BadInput { "UnknownName", withQuickRender ({ "--param", "Loudness=3" }), 2, "no parameter named \"Loudness\"" },
        BadInput { "NameAlone", withQuickRender ({ "--param", "Input" }), 2, "takes \"NAME=TEXT\"" },
        BadInput { "EmptyValue", withQuickRender ({ "--param", "Input=" }), 2, "gives no value" },
        BadInput { "ChoiceNotAName", withQuickRender ({ "--param", "Ratio=banana" }), 2,
                   "\"Ratio\" takes one of: 4 | 8 | 12 | 20 | All" },
        BadInput { "ChoiceInOtherCase", withQuickRender ({ "--param", "Look=ahead 20 ms" }), 2, "\"Look\" takes one of" },
        BadInput { "NumberNotANumber", withQuickRender ({ "--param", "Input=loud" }), 2,
                   "\"Input\" takes a number from -24 to 24" },
        BadInput { "NumberWithTrailingText", withQuickRender ({ "--param", "Input=12 dBx" }), 2, "\"Input\" takes a number" },
        BadInput { "DecibelsForHertz", withQuickRender ({ "--param", "SC HPF=100 dB" }), 2,
                   "\"SC HPF\" takes a number from 20 to 250 Hz (the unit Hz may follow the number, no other)" },
        BadInput { "HertzForDecibels", withQuickRender ({ "--param", "Input=6 Hz" }), 2,
                   "\"Input\" takes a number from -24 to 24 dB" },
        BadInput { "PercentForDecibels", withQuickRender ({ "--param", "InputB=6 %" }), 2, "\"InputB\" takes a number" },
        BadInput { "UnitForAKnobPosition", withQuickRender ({ "--param", "GR Limit=10 dB" }), 2,
                   "(a bare number: it has no unit)" },
        BadInput { "NumberAboveRange", withQuickRender ({ "--param", "Input=24.1" }), 2, "\"Input\" takes a number" },
        BadInput { "NumberBelowRange", withQuickRender ({ "--param", "SC HPF=19" }), 2,
                   "\"SC HPF\" takes a number from 20 to 250" },
        BadInput { "WordThatReadsAsAnother", withQuickRender ({ "--param", "GR Limit=AMP" }), 2,
                   "\"GR Limit\" takes a number from 0 to 100, or Off" },
        BadInput { "NumberNaN", withQuickRender ({ "--param", "Mix=nan" }), 2, "\"Mix\" takes a number" },
        BadInput { "SwitchWord", withQuickRender ({ "--param", "Bypass=maybe" }), 2, "\"Bypass\" takes On or Off" },
        BadInput { "SwitchNumber", withQuickRender ({ "--param", "Bypass=2" }), 2, "\"Bypass\" takes On or Off" },
        BadInput { "ReadOnlyMeter", withQuickRender ({ "--param", "Comp GR=3" }), 2, "\"Comp GR\" is read-only" },
        BadInput { "LaterSettingBad", withQuickRender ({ "--param", "Ratio=All", "--param", "Input=loud" }), 2,
                   "\"Input\" takes" }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
struct GoodText
{
    const char* name;
    const char* setting;
    const char* shown; // the line the tool prints for it
};

void PrintTo (const GoodText& good, std::ostream* os)
{
    *os << good.setting;
}

class RenderToolValueText : public ::testing::TestWithParam<GoodText>
{
};

TEST_P (RenderToolValueText, SetsWhatTheTextMeans)
{
    // Each text is given together with a valid quick render.
    const auto run = runTool (tool, expand (withQuickRender ({ "--param", GetParam().setting })));

    ASSERT_TRUE (run.exited) << "ended by signal " << run.signal;
    EXPECT_EQ (run.exitCode, 0) << run.err;
    EXPECT_TRUE (run.err.empty()) << run.err;
    // The shown text must be a whole line of the report, indented by two spaces.
    EXPECT_NE (run.out.find (std::string ("\n  ") + GetParam().shown + "\n"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P (ParameterTexts, RenderToolValueText,
                          ::testing::Values (GoodText { "Choice", "Ratio=All", "Ratio = All" },
                                             GoodText { "ChoiceWithSpaces", "Look=Ahead 20 ms", "Look = Ahead 20 ms" },
                                             GoodText { "ChoiceOfSetB", "RatioB=12", "RatioB = 12" },
                                             GoodText { "Number", "Input=12", "Input = 12.0" },
                                             GoodText { "NumberWithUnit", "Input=-3.5 dB", "Input = -3.5" },
                                             GoodText { "NumberAtRangeEnd", "Input=-24", "Input = -24.0" },
                                             GoodText { "Percent", "Mix=50%", "Mix = 50.0" },
                                             GoodText { "Hertz", "SC EQ 4 FreqB=18000 Hz", "SC EQ 4 FreqB = 18000" },
                                             GoodText { "SwitchOn", "Bypass=On", "Bypass = On" },
                                             GoodText { "SwitchOne", "Bypass=1", "Bypass = On" },
                                             GoodText { "SwitchTrue", "Summed S/C=TRUE", "Summed S/C = On" },
                                             GoodText { "SwitchOff", "Bypass=off", "Bypass = Off" },
                                             GoodText { "KnobNumberShownInDecibels", "GR Limit=10", "GR Limit = 18 dB" },
                                             GoodText { "HertzOfSetB", "SC HPFB=100 Hz", "SC HPFB = 100" },
                                             GoodText { "KnobAtItsEnd", "GR Limit=100", "GR Limit = AMP" },
                                             GoodText { "WordOfANumber", "GR Limit=Off", "GR Limit = Off" }),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST (RenderToolHelp, PrintsUsageAndSucceeds)
{
    const auto run = runTool (tool, { "--help" });

    ASSERT_TRUE (run.exited);
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_TRUE (run.err.empty()) << run.err;

    // The usage text must name the tool and every option.
    for (const auto* option : { "Usage: vorel_render", "--plugin", "--in", "--out", "--seconds", "--rate", "--block", "--param",
                                "--list-params", "--help" })
        EXPECT_NE (run.out.find (option), std::string::npos) << option;
}

TEST (RenderToolListParameters, ListsEveryParameterWithItsTexts)
{
    // Every parameter is listed with the texts it accepts.
    const auto run = runTool (tool, { "--list-params" });

    ASSERT_TRUE (run.exited);
    EXPECT_EQ (run.exitCode, 0) << run.err;

    for (const auto* line : { "  Input: a number from -24 to 24 dB [0.0]", "  Ratio: one of: 4 | 8 | 12 | 20 | All [4]",
                              "  GR Limit: a number from 0 to 100, or Off [Off]", "  SC EQ 1 Q: a number from 0.1 to 24 [0.7]",
                              "  SC EQ 4 FreqB: a number from 2000 to 18000 Hz [6000]", "  Mix: a number from 0 to 100 % [100.0]",
                              "  Revision: one of: Rev A | Rev AE | LN | Rev F | Rev H [Rev H]",
                              "  Look: one of: Off | Behind 5 ms | Behind 10 ms | Ahead 5 ms | Ahead 10 ms | Ahead 20 ms [Off]",
                              "  Bypass: On or Off", "  Comp GR: read-only" })
        EXPECT_NE (run.out.find (line), std::string::npos) << line << "\n" << run.out;

    // 50 host parameters and the meter, one line each.
    EXPECT_EQ (std::count (run.out.begin(), run.out.end(), '['), 51);
}

//==============================================================================
// The printed latency is the delay the output has. The impulse's echo is spread by the
// oversampler's filters, so the delay is read where a host aligns audio: from the slope of the
// echo's phase in the mid band, at a fiftieth of the rate (960 Hz at 48 kHz). The filters delay by
// a fraction of a sample that varies with frequency (about 2.9 samples there, 3.3 to 3.5 at a
// hundredth of the rate), which a whole-sample latency rounds; at the same fraction of every
// rate the rounding is the same.
struct LatencyCase
{
    const char* name;
    double sampleRate;
    int blockSize;
    const char* look; // a "Look" text, or nullptr for the default
};

void PrintTo (const LatencyCase& c, std::ostream* os)
{
    *os << c.name;
}

class RenderToolLatency : public ::testing::TestWithParam<LatencyCase>
{
};

double measuredDelay (const juce::AudioBuffer<float>& echo, double sampleRate)
{
    // One point of the echo's discrete Fourier transform, from channel 0 only, at the given
    // frequency.
    const auto transfer = [&] (double frequency)
    {
        std::complex<double> sum;
        const auto w = juce::MathConstants<double>::twoPi * frequency / sampleRate;

        for (int n = 0; n < echo.getNumSamples(); ++n)
            sum += (double) echo.getSample (0, n) * std::polar (1.0, -w * n);

        return sum;
    };

    // The delay is minus the phase change divided by the change in angular frequency between two
    // close frequencies. At 48 kHz, f1 is 960 Hz and f2 is 969.6 Hz, so a 3-sample delay gives a
    // phase step of about -3 × 2π × 9.6 / 48000 ≈ -0.0038 rad.
    const auto f1 = sampleRate / 50.0, f2 = f1 * 1.01;
    const auto phaseStep = std::arg (transfer (f2) / transfer (f1));
    return -phaseStep / (juce::MathConstants<double>::twoPi * (f2 - f1) / sampleRate);
}

TEST_P (RenderToolLatency, PrintedLatencyIsTheOutputsDelay)
{
    const auto& c = GetParam();
    const auto input = RenderFiles::folder().getChildFile (juce::String ("impulse-") + c.name + ".wav");
    const auto output = RenderFiles::folder().getChildFile (juce::String ("echo-") + c.name + ".wav");
    // The impulse is placed a tenth of a second into a one-second file, at frame 4800 when the
    // rate is 48 kHz.
    const auto impulseAt = (int) (0.1 * c.sampleRate);
    RenderFiles::writeImpulse (input, c.sampleRate, (int) c.sampleRate, impulseAt);

    std::vector<std::string> arguments { "--in",    input.getFullPathName().toStdString(),
                                         "--out",   output.getFullPathName().toStdString(),
                                         "--block", std::to_string (c.blockSize) };

    // Without a Look text, the tool's default setting is rendered.
    if (c.look != nullptr)
        arguments.insert (arguments.end(), { "--param", std::string ("Look=") + c.look });

    const auto run = runTool (tool, arguments);
    ASSERT_TRUE (run.exited && run.exitCode == 0) << run.err;

    const auto latency = printedNumber (run.out, "latency: ");
    ASSERT_TRUE (latency) << run.out;
    // The printed latency is used as a whole number of samples.
    const auto printed = (int) *latency;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (output.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    const auto window = (int) (0.1 * c.sampleRate); // holds the echo of every Look setting
    juce::AudioBuffer<float> echo (1, window);
    // Reading starts at the impulse's frame, so the echo's frame n is a delay of n samples. Only
    // the left channel is read into the one-channel buffer.
    reader->read (&echo, 0, window, impulseAt, true, false);

    const auto delay = measuredDelay (echo, c.sampleRate);
    // The printed latency must lie within half a sample of the measured delay.
    EXPECT_NEAR (printed, delay, 0.5) << "printed " << printed << ", measured " << delay;

    // The echo's largest sample sits within a sample of it, whichever way the delay is read.
    int peakAt = 0;

    // The strict comparison keeps the first of equal peaks.
    for (int n = 0; n < window; ++n)
        if (std::abs (echo.getSample (0, n)) > std::abs (echo.getSample (0, peakAt)))
            peakAt = n;

    EXPECT_NEAR (peakAt, printed, 1) << "echo peak at " << peakAt;
}

INSTANTIATE_TEST_SUITE_P (Settings, RenderToolLatency,
                          ::testing::Values (LatencyCase { "Default", 48000.0, 512, nullptr },
                                             LatencyCase { "Ahead20ms", 48000.0, 512, "Ahead 20 ms" },
                                             LatencyCase { "Ahead5msAt44k1", 44100.0, 512, "Ahead 5 ms" },
                                             LatencyCase { "Ahead10msAt96kSmallBlocks", 96000.0, 64, "Ahead 10 ms" },
                                             LatencyCase { "Behind10ms", 48000.0, 512, "Behind 10 ms" }),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// Each kind of file the tool reads, rendered bypassed: the bypassed plug-in passes its input on,
// delayed by its latency, so the output is the input, its last samples included, at a depth that
// holds it.
struct ReadCase
{
    const char* name;
    const char* file;
    int outputBits;     // 32: float, which keeps what lies above full scale
    double inputPeakDb; // of the sine in the file
    double toleranceDb; // Vorbis is lossy
};

void PrintTo (const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class RenderToolReads : public ::testing::TestWithParam<ReadCase>
{
};

std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // Returns null when the file cannot be read as WAV.
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
}

float peakOf (juce::AudioFormatReader& reader, juce::int64 start, int length)
{
    juce::AudioBuffer<float> audio (2, length);
    // Both channels are read, and the larger of their peaks is returned.
    reader.read (&audio, 0, length, start, true, true);
    return juce::jmax (audio.getMagnitude (0, 0, length), audio.getMagnitude (1, 0, length));
}

TEST_P (RenderToolReads, RendersTheWholeFileAtADepthThatHoldsIt)
{
    const auto& c = GetParam();
    const auto output = RenderFiles::folder().getChildFile (juce::String ("read-") + c.name + ".wav");
    // Rendered with Bypass on, so the output should be the input delayed by the latency.
    const auto run = runTool (tool, expand ({ "--in", std::string ("@/") + c.file, "--out",
                                              output.getFullPathName().toStdString(), "--param", "Bypass=On" }));

    ASSERT_TRUE (run.exited && run.exitCode == 0) << run.err;
    EXPECT_TRUE (run.err.empty()) << run.err;
    // No clipping may be reported when the depth holds the input.
    EXPECT_EQ (run.out.find ("were clipped"), std::string::npos) << run.out;

    const auto latency = printedNumber (run.out, "latency: ");
    const auto inputPeak = printedNumber (run.out, "Input : peak ");
    ASSERT_TRUE (latency && inputPeak) << run.out;
    EXPECT_NEAR (*inputPeak, c.inputPeakDb, c.toleranceDb) << run.out;

    const auto reader = openWav (output);
    ASSERT_NE (reader, nullptr);
    // 32 means float output, and other depths mean integer output.
    EXPECT_EQ ((int) reader->bitsPerSample, c.outputBits);
    EXPECT_EQ (reader->usesFloatingPointData, c.outputBits == 32);

    // 9600 frames in, and the latency's worth after them; the sine runs to the input's last
    // sample, so the tail carries it.
    const auto tail = (int) *latency;
    ASSERT_EQ (reader->lengthInSamples, 9600 + tail);
    const auto expectedPeak = (float) juce::Decibels::decibelsToGain (c.inputPeakDb);
    // The overall peak must be within 6% of the input's, whose level is given in decibels.
    EXPECT_NEAR (peakOf (*reader, 0, (int) reader->lengthInSamples), expectedPeak, 0.06f * expectedPeak);
    // The last 64 frames must still carry the sine; a render that stopped at the input's length
    // would have dropped the delayed end.
    EXPECT_GT (peakOf (*reader, reader->lengthInSamples - 64, 64), 0.5f * expectedPeak) << "the input's end is missing";
}

// Float and Vorbis inputs are rendered as 32-bit float, while 16-bit WAV, FLAC and 24-bit AIFF
// come out at 24 bits. -6.02 dB is a peak of 0.5.
INSTANTIATE_TEST_SUITE_P (Files, RenderToolReads,
                          ::testing::Values (ReadCase { "FloatAboveFullScale", "hot-float.wav", 32, 4.19, 0.05 },
                                             ReadCase { "Float64", "doubles.wav", 32, -6.02, 0.05 },
                                             ReadCase { "Pcm16", "sine.wav", 24, -6.02, 0.05 },
                                             ReadCase { "Flac", "sine.flac", 24, -6.02, 0.05 },
                                             ReadCase { "OggVorbis", "sine.ogg", 32, -6.02, 0.5 },
                                             ReadCase { "MonoAiff", "sine.aiff", 24, -6.02, 0.05 }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (RenderToolOutput, SaysWhenAFixedPointFileClips)
{
    // 42 dB of gain after the compressor drives a -6 dBFS input far beyond full scale.
    const auto output = RenderFiles::folder().getChildFile ("loud.wav");
    const auto run = runTool (tool, expand ({ "--in", "@/sine.wav", "--out", output.getFullPathName().toStdString(), "--param",
                                              "Output=24", "--param", "Output Trim=18" }));

    ASSERT_TRUE (run.exited && run.exitCode == 0) << run.err;
    const auto outputPeak = printedNumber (run.out, "Output: peak ");
    ASSERT_TRUE (outputPeak) << run.out;
    // The printed output peak must exceed 1.0, so the clipping case is really reached.
    ASSERT_GT (*outputPeak, 1.0) << run.out;
    EXPECT_NE (run.out.find ("(24-bit; "), std::string::npos) << run.out;
    EXPECT_NE (run.out.find ("samples above 0 dBFS were clipped to full scale)"), std::string::npos) << run.out;

    const auto reader = openWav (output);
    ASSERT_NE (reader, nullptr);
    // In the 24-bit file the samples are clipped to full scale, so the peak reads 1.0.
    EXPECT_NEAR (peakOf (*reader, 0, (int) reader->lengthInSamples), 1.0f, 1.0e-3f);
}

//==============================================================================
// Audio that comes through a pipe: the shell's process substitution (/dev/fd/N) and a named pipe
// that a program writes into.
TEST (RenderToolPipes, ReadsAWavThatComesThroughAPipe)
{
    const auto input = RenderFiles::folder().getChildFile ("sine.wav").getFullPathName().toStdString();
    const auto namedPipe = RenderFiles::folder().getChildFile ("feed-pipe");
    // A pipe left over from an earlier run would make mkfifo fail.
    namedPipe.deleteFile();
    ASSERT_EQ (mkfifo (namedPipe.getFullPathName().toRawUTF8(), 0600), 0);

    // Arguments are numbered from $0: $0 is the tool, $1 the input, $2 the output and $3 the named
    // pipe. The second script feeds the pipe from a background cat, then kills it, since a cat
    // still blocked on a pipe the tool never opened would be left running.
    for (const auto* script : { R"("$0" --in <(cat "$1") --out "$2")",
                                R"(cat "$1" > "$3" & "$0" --in "$3" --out "$2"; status=$?; kill $! 2>/dev/null; exit $status)" })
    {
        SCOPED_TRACE (script);
        const auto output = RenderFiles::folder().getChildFile ("piped.wav");
        output.deleteFile();
        const auto run = runTool ("/bin/bash", { "-c", script, tool, input, output.getFullPathName().toStdString(),
                                                 namedPipe.getFullPathName().toStdString() });

        ASSERT_TRUE (run.exited && run.exitCode == 0) << run.err;
        const auto latency = printedNumber (run.out, "latency: ");
        ASSERT_TRUE (latency) << run.out;
        const auto reader = openWav (output);
        ASSERT_NE (reader, nullptr);
        // The whole input arrived through the pipe: 9600 frames plus the latency.
        EXPECT_EQ (reader->lengthInSamples, 9600 + (juce::int64) *latency);
    }
}

//==============================================================================
// A disk that fills up or is read-only, made for the run: a small memory disk mounted in a mount
// namespace of the tool's own, so nothing outside sees it. Where that cannot be made the test is
// skipped.
struct DiskCase
{
    const char* name;
    const char* mountOptions;
    bool remountReadOnly;
    const char* reason;
};

void PrintTo (const DiskCase& c, std::ostream* os)
{
    *os << c.name;
}

class RenderToolDisk : public ::testing::TestWithParam<DiskCase>
{
};

TEST_P (RenderToolDisk, FailureSaysWhyAndLeavesTheOldFileWhole)
{
    const auto& c = GetParam();

    // Without user or mount namespaces (a container that denies them) there is no disk to make.
    if (const auto probe = runTool ("/usr/bin/unshare", { "--mount", "--map-root-user", "/bin/true" });
        ! probe.exited || probe.exitCode != 0)
        GTEST_SKIP() << "cannot make a mount namespace here: " << probe.err;

    const auto mountPoint = RenderFiles::folder().getChildFile (juce::String ("disk-") + c.name);
    ASSERT_TRUE (mountPoint.createDirectory());

    // Mounts, puts an old file there, runs the tool, then tells what the disk holds.
    const auto* script = R"sh(mount -t tmpfs -o "$1" vorel-test "$2" || exit 77
printf old > "$2/out.wav"
if [ "$3" = ro ]; then mount -o remount,ro "$2" || exit 77; fi
disk=$2
shift 3
"$@"
status=$?
echo "left: $(ls -A "$disk" | tr '\n' ' ')"
echo "old: $(cat "$disk/out.wav")"
exit $status)sh";

    const auto disk = mountPoint.getFullPathName().toStdString();
    // "sh" becomes the script's $0, followed by the mount options, the mount point and ro or rw.
    // After shift 3, "$@" is the tool with its arguments.
    const auto run =
        runTool ("/usr/bin/unshare", { "--mount", "--map-root-user", "/bin/sh", "-c", script, "sh", c.mountOptions, disk,
                                       c.remountReadOnly ? "ro" : "rw", tool, "--seconds", "1", "--out", disk + "/out.wav" });

    // The script exits with 77 only when mounting or remounting failed.
    if (run.exited && run.exitCode == 77)
        GTEST_SKIP() << "cannot mount a memory disk here: " << run.err;

    ASSERT_TRUE (run.exited) << run.err;
    EXPECT_EQ (run.exitCode, 1) << run.err;
    const auto lines = run.errorLines();
    ASSERT_EQ (lines.size(), 1u) << run.err;
    // The one error line names the output path and the system's reason.
    EXPECT_NE (lines[0].find ("cannot write " + disk + "/out.wav: " + c.reason), std::string::npos) << lines[0];
    const auto lastLines = "\n" + run.out; // the tool may be refused before it prints a line
    // out.wav is the only entry left, so no temporary file remains. The trailing space comes from
    // tr turning each newline into a space.
    EXPECT_NE (lastLines.find ("\nleft: out.wav \n"), std::string::npos) << run.out;
    // The old file's content is unchanged.
    EXPECT_NE (lastLines.find ("\nold: old\n"), std::string::npos) << run.out;
}

// Both cases use a 64k memory disk. ReadOnly remounts it after the old file is written, so that
// file is still there to be checked.
INSTANTIATE_TEST_SUITE_P (Failures, RenderToolDisk,
                          ::testing::Values (DiskCase { "Full", "size=64k", false, "No space left on device" },
                                             DiskCase { "ReadOnly", "size=64k", true, "Read-only file system" }),
                          [] (const auto& info) { return std::string (info.param.name); });

} // namespace
} // namespace vorel::test
