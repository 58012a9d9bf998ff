/*
 * Turns the vorel_render command line into a RenderOptions value and supplies the help text.
 * parseRenderOptions walks the arguments once and pairs each value option with the argument after
 * it. It resolves paths against the working directory and sends numeric options through
 * readNumber, which relies on parseWholeNumber's strict reading of text. Checks that need every
 * argument, the clash between --in and the generated-signal options and the frame limit, run after
 * the walk. Each failure comes back as one line of text and stops parsing there.
 */
#include "RenderOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace vorel::tools
{

std::optional<double> parseWholeNumber (const juce::String& text)
{
    // The character filter below runs on the trimmed text, so spaces around the number are
    // accepted but spaces inside it are not.
    const auto trimmed = text.trim().toStdString();

    // strtod also takes "inf", "nan" and hexadecimal, none of which is a value anyone means here.
    if (trimmed.empty() || trimmed.find_first_not_of ("+-.0123456789eE") != std::string::npos)
        return std::nullopt;

    // strtod sets errno only on failure, so it is cleared first; a stale ERANGE left by earlier
    // code would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const auto value = std::strtod (trimmed.c_str(), &end);

    // The filter still lets through text that is not one number. "1e" parses as 1 with "e" left
    // over, and "+-" parses nothing, so both fail the end check; "1e400" overflows and sets
    // ERANGE.
    if (end != trimmed.c_str() + trimmed.size() || errno == ERANGE || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

juce::String renderUsage()
{
    return "Usage: vorel_render [OPTION]...\n"
           "Loads Vorel.vst3 the way a VST3 host does, runs audio through it block by block,\n"
           "writes the result as a WAV file and prints levels, latency and speed.\n"
           "\n"
           "  --plugin PATH.vst3   the bundle to load (default: the one built beside this tool)\n"
           "  --in FILE            audio to process: WAV, AIFF, FLAC or Ogg Vorbis, mono or stereo,\n"
           "                       from a file or a pipe (default: a generated music-like stereo signal)\n"
           "  --out FILE.wav       where to write the result (default: vorel_render_out.wav): 32-bit\n"
           "                       float when the input is float, else 24-bit\n"
           "  --seconds S          length of the generated signal, above 0 and at most 3600 (default 10)\n"
           "  --rate HZ            sample rate of the generated signal, 8000 to 384000 (default 48000)\n"
           "  --block N            samples per block, 1 to 65536 (default 512)\n"
           "  --param \"NAME=TEXT\"  sets a parameter before the audio starts; repeat for more.\n"
           "                       TEXT is one of the choice's names (\"Ratio=All\", \"Look=Ahead 20 ms\"),\n"
           "                       On or Off for a switch (\"Bypass=On\"), or a number within the\n"
           "                       parameter's range, which its own unit may follow (\"Input=-3.5 dB\",\n"
           "                       \"Mix=50 %\", \"SC HPF=80 Hz\"; --list-params names the units)\n"
           "  --list-params        lists every parameter with the value texts it accepts, then exits\n"
           "  --help               prints this text, then exits\n"
           "\n"
           "--seconds and --rate describe the generated signal; with --in the file's own length and\n"
           "rate are used. The printed latency is the delay of the output against the input, in\n"
           "samples; the output runs on by that many samples after the input ends. Exit status: 0\n"
           "when the audio was written, 1 when the plug-in or a file failed, 2 for a mistake on the\n"
           "command line.\n";
}

namespace
{
// Checks text against a range and names the option in the error. On success it writes result and
// returns nullopt; on failure result is left untouched. With minimumExcluded the minimum itself is
// refused: --seconds 0 fails, --seconds 0.001 passes.
std::optional<juce::String> readNumber (const juce::String& option, const juce::String& text, double minimum, double maximum,
                                        bool minimumExcluded, double& result)
{
    const auto value = parseWholeNumber (text);
    const auto below = value && (minimumExcluded ? *value <= minimum : *value < minimum);

    if (! value || below || *value > maximum)
        return option + " takes a number " + (minimumExcluded ? "above " : "from ") + juce::String (minimum)
               + (minimumExcluded ? " and at most " : " to ") + juce::String (maximum) + ", not \"" + text + "\"";

    result = *value;
    return std::nullopt;
}
} // namespace

std::optional<juce::String> parseRenderOptions (const juce::StringArray& arguments, RenderOptions& options)
{
    const auto here = juce::File::getCurrentWorkingDirectory();
    bool secondsGiven = false, rateGiven = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        if (argument == "--help" || argument == "-h")
        {
            options.action = RenderOptions::Action::help;
            return std::nullopt; // whatever else is there, the user asked how to use the tool
        }

        // Unlike --help, this does not end parsing: the remaining arguments are still checked, and
        // a bad one is still reported.
        if (argument == "--list-params")
        {
            options.action = RenderOptions::Action::listParameters;
            continue;
        }

        static const juce::StringArray withValue { "--plugin", "--in", "--out", "--seconds", "--rate", "--block", "--param" };
        static const juce::StringArray alone { "--help", "-h", "--list-params" };

        // Options that stand alone were handled above, so any argument not in withValue at this
        // point is unknown.
        if (! withValue.contains (argument))
            return "unknown argument \"" + argument + "\" (see --help)";

        // "--in --out x.wav": the value was forgotten, and the next option is not a file name.
        if (i + 1 >= arguments.size() || withValue.contains (arguments[i + 1]) || alone.contains (arguments[i + 1]))
            return argument + " needs a value (see --help)";

        // The index is advanced past the value so the loop does not read it as an option. An
        // option given twice keeps its last value, except --param, which collects every value.
        const auto value = arguments[++i];
        std::optional<juce::String> error;

        if (value.isEmpty() && argument != "--param")
            return argument + " needs a value, not an empty text";

        // getChildFile resolves a relative path against the working directory read at the start.
        if (argument == "--plugin")
            options.plugin = here.getChildFile (value);
        else if (argument == "--in")
            options.input = here.getChildFile (value);
        else if (argument == "--out")
        {
            options.output = here.getChildFile (value);

            if (! options.output.getFileExtension().equalsIgnoreCase (".wav"))
                error = "--out writes a WAV file: give it a name that ends in .wav, not \"" + value + "\"";
        }
        else if (argument == "--param")
            options.parameterSettings.add (value);
        else if (argument == "--seconds")
        {
            error = readNumber (argument, value, 0.0, RenderOptions::maximumSeconds, true, options.seconds);
            secondsGiven = true;
        }
        else if (argument == "--rate")
        {
            error =
                readNumber (argument, value, RenderOptions::minimumRate, RenderOptions::maximumRate, false, options.sampleRate);
            rateGiven = true;
        }
        else if (argument == "--block")
        {
            double block = 0.0;
            error = readNumber (argument, value, 1.0, RenderOptions::maximumBlockSize, false, block);

            // A value within range can still be fractional: 512 passes, but 512.5 is refused here.
            if (! error && block != std::floor (block))
                error = argument + " takes a whole number of samples, not \"" + value + "\"";

            options.blockSize = (int) block;
        }

        if (error)
            return error;
    }

    // This can only be checked once every argument is read, because --in may come after --seconds.
    // When both were given, the message names --seconds.
    if (options.input != juce::File() && (secondsGiven || rateGiven))
        return juce::String (secondsGiven ? "--seconds" : "--rate")
               + " describes the generated signal; with --in the file's own length and rate are used";

    // Only the generated signal is limited: seconds times rate must not exceed maximumFrames, 2^27
    // = 134217728. The defaults give 480000 frames. At 48000 Hz the limit is reached near 2796 s,
    // so --seconds 3600 passes readNumber but fails here.
    if (options.input == juce::File() && options.seconds * options.sampleRate > (double) RenderOptions::maximumFrames)
        return "--seconds " + juce::String (options.seconds) + " at " + juce::String (options.sampleRate)
               + " Hz is longer than this tool holds (" + juce::String (RenderOptions::maximumFrames) + " frames)";

    return std::nullopt;
}

} // namespace vorel::tools
