#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vorel::tools
{

/** What vorel_render was asked to do, read from its command line. */
struct RenderOptions
{
    enum class Action
    {
        render,
        help,
        listParameters
    };

    Action action = Action::render;
    juce::File plugin; // empty: the bundle built beside the tool
    juce::File input;  // empty: the generated signal
    juce::File output { juce::File::getCurrentWorkingDirectory().getChildFile ("vorel_render_out.wav") };
    double seconds = 10.0, sampleRate = 48000.0;
    int blockSize = 512;
    juce::StringArray parameterSettings; // "NAME=TEXT", in command-line order

    // Rates the plug-in is built for; a block longer than the plug-in's buffers would only be
    // cut into slices again, and a huge one cannot be allocated by the host.
    static constexpr double minimumRate = 8000.0, maximumRate = 384000.0;
    static constexpr int maximumBlockSize = 65536;
    static constexpr double maximumSeconds = 3600.0;
    // Input and output are held in memory whole: 2^27 frames of stereo float is 1 GiB a buffer.
    static constexpr juce::int64 maximumFrames = juce::int64 { 1 } << 27;
};

/** Reads the arguments (without the program name). On a mistake returns the one-line reason and
    leaves the options as far as they were read. */
std::optional<juce::String> parseRenderOptions (const juce::StringArray& arguments, RenderOptions& options);

/** The text --help prints. */
juce::String renderUsage();

/** A whole decimal number ("12", "-3.5", ".5", "2e3"), nothing before or after it; nullopt for
    anything else, for text that only starts with a number and for infinities and NaN. */
std::optional<double> parseWholeNumber (const juce::String& text);

} // namespace vorel::tools
