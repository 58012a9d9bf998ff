// vorel_render: loads Vorel.vst3 through JUCE's VST3 hosting, as a host does, and runs audio
// through it block by block. Input is an audio file or a generated music-like signal; the output
// is written as a WAV file (32-bit float when the input is float, else 24-bit), running on by the
// plug-in's latency after the input's end, and what happened is printed. `vorel_render --help`
// tells the options.
//
// Every mistake in the input ends the run with one line on stderr and a non-zero status: 2 for
// the command line, 1 for files and the plug-in.

#include "render/HostedComponent.h"
#include "render/InputFile.h"
#include "render/OutputFile.h"
#include "render/ParameterList.h"
#include "render/RenderOptions.h"
#include "render/TestSignal.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <new>

namespace
{

using namespace vorel::tools;

constexpr int commandLineMistake = 2, runFailure = 1;

// Prints the reason as one line on stderr, with each carriage return or newline turned into a
// space, and returns the status so a caller can write `return fail (...)`.
int fail (const juce::String& reason, int status = runFailure)
{
    std::cerr << "vorel_render: " << reason.replaceCharacters ("\r\n", "  ") << "\n";
    return status;
}

// The binary must sit exactly three folders deep in the bundle; a shallower path gives some other
// ancestor folder, which run then checks for existence.
juce::File bundleOf (const juce::File& binary)
{
    // Vorel.vst3/Contents/x86_64-linux/Vorel.so -> Vorel.vst3
    return binary.getParentDirectory().getParentDirectory().getParentDirectory();
}

// Peak and RMS are each the loudest channel's, so the two figures may come from different
// channels; a buffer with no channels or only zeros reads -120 dBFS, the floor given to
// gainToDecibels.
void printLevels (const char* what, const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f, rms = 0.0f;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        peak = juce::jmax (peak, buffer.getMagnitude (c, 0, buffer.getNumSamples()));
        rms = juce::jmax (rms, buffer.getRMSLevel (c, 0, buffer.getNumSamples()));
    }

    std::cout << what << ": peak " << juce::Decibels::gainToDecibels (peak, -120.0f) << " dBFS, RMS "
              << juce::Decibels::gainToDecibels (rms, -120.0f) << " dBFS\n";
}

// Counts NaN and infinite samples over every channel; run writes no file when this is above zero.
juce::int64 countNonNumbers (const juce::AudioBuffer<float>& buffer)
{
    juce::int64 count = 0;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            count += std::isfinite (buffer.getSample (c, i)) ? 0 : 1;

    return count;
}

// Applies the settings in order and stops at the first refusal, leaving earlier ones set. Each is
// split at its first '=', so "Mode=A=B" sets "Mode" to "A=B". Each accepted setting is echoed with
// the text the parameter then shows.
std::optional<juce::String> applySettings (ParameterList& parameters, const juce::StringArray& settings)
{
    for (const auto& setting : settings)
    {
        if (! setting.containsChar ('='))
            return "--param takes \"NAME=TEXT\", not \"" + setting + "\"";

        const auto name = setting.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto text = setting.fromFirstOccurrenceOf ("=", false, false).trim();
        auto* rule = parameters.find (name);

        if (rule == nullptr)
            return "no parameter named \"" + name + "\" (see --list-params)";

        if (text.isEmpty())
            return "--param \"" + setting + "\" gives no value (see --list-params)";

        if (auto refused = rule->apply (text))
            return refused;

        std::cout << "  " << name << " = " << rule->shownText() << "\n";
    }

    return std::nullopt;
}

int run (const RenderOptions& options)
{
    // Without --plugin, the bundle is the one holding the binary path built into the tool.
    const auto bundle = options.plugin != juce::File() ? options.plugin : bundleOf (juce::File (VOREL_DEFAULT_VST3_BINARY));

    if (! bundle.exists())
        return fail ("no plug-in at " + bundle.getFullPathName());

    InputAudio input;

    if (options.action == RenderOptions::Action::render)
    {
        // Before anything is read or rendered: a long render should not end in a refusal.
        if (auto refused = refuseOutputPath (options.output))
            return fail (*refused);

        if (options.input != juce::File())
        {
            if (auto failure = readInputFile (options.input, input))
                return fail (*failure);
        }
        else
        {
            // The generated signal takes the rate and length from the options, since there is no
            // file to give them.
            input.sampleRate = options.sampleRate;
            input.audio = makeMusicLikeSignal (options.sampleRate, options.seconds);
        }
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
        return fail ("no VST3 plug-in found in " + bundle.getFullPathName());

    // A read file's own rate wins; when listing parameters or generating, the input rate is still
    // 0, so the options' rate is used.
    const auto sampleRate = input.sampleRate > 0.0 ? input.sampleRate : options.sampleRate;
    juce::String error;
    // Only the first plug-in type the bundle reports is loaded.
    auto plugin = format.createInstanceFromDescription (*types[0], sampleRate, options.blockSize, error);

    if (plugin == nullptr)
        return fail ("cannot load the plug-in: " + error);

    HostedComponent component (*plugin, bundle);
    juce::String failure;
    const auto readOnlyIds = component.readOnlyParameterIds (failure);

    if (! readOnlyIds)
        return fail ("cannot ask the plug-in which parameters are read-only: " + failure);

    ParameterList parameters (*plugin, *readOnlyIds);

    if (options.action == RenderOptions::Action::listParameters)
    {
        std::cout << plugin->getName() << " " << types[0]->version << " by " << types[0]->manufacturerName << "\n";
        parameters.print (std::cout);
        return 0;
    }

    std::cout << "Loaded " << plugin->getName() << " " << types[0]->version << " by " << types[0]->manufacturerName << " from "
              << bundle.getFullPathName() << "\n";

    // Set before activation: the plug-in takes them at once while it does not play, so it is
    // prepared, and reports its latency, with these settings.
    if (auto refused = applySettings (parameters, options.parameterSettings))
        return fail (*refused, commandLineMistake);

    plugin->prepareToPlay (sampleRate, options.blockSize);
    // Read after prepareToPlay, so it is the latency for these settings, rate and block size.
    const auto latency = component.settledLatency();
    std::cout << "Parameters: " << plugin->getParameters().size() << ", latency: " << latency << " samples at " << sampleRate
              << " Hz, block " << options.blockSize << "\n";

    // The input runs on by the latency in silence, so its end reaches the output.
    const auto numSamples = input.audio.getNumSamples();
    // A negative reported latency adds no tail.
    const auto tail = juce::jmax (0, latency);
    // Always two output channels, the input's length plus the tail: 48000 input samples and a
    // latency of 512 give 48512.
    juce::AudioBuffer<float> output (2, numSamples + tail);
    // At least two channels, more when the plug-in has more inputs; the channels beyond the first
    // two get silence.
    juce::AudioBuffer<float> block (juce::jmax (2, plugin->getTotalNumInputChannels()), options.blockSize);
    juce::MidiBuffer midi;
    double processSeconds = 0.0;

    for (int start = 0; start < output.getNumSamples(); start += options.blockSize)
    {
        // Example with block 512, input 1000 and tail 100 (1100 in all): starts 0, 512, 1024; at
        // 512 the length is 512 and fromInput 488, the rest silence; at 1024 the length is 76 and
        // fromInput is clamped from -24 to 0, a block of pure silence.
        const auto length = juce::jmin (options.blockSize, output.getNumSamples() - start);
        const auto fromInput = juce::jlimit (0, length, numSamples - start);
        // Avoids reallocating, so the shorter last block reuses the same storage; the clear wipes
        // the plug-in's output from the previous block.
        block.setSize (block.getNumChannels(), length, false, false, true);
        block.clear();

        // Reads channels 0 and 1 of the input, so the input must hold two channels.
        for (int c = 0; c < 2 && fromInput > 0; ++c)
            block.copyFrom (c, 0, input.audio, c, start, fromInput);

        // Only processBlock is timed, so the realtime figure leaves out the copying and file work.
        const auto t0 = std::chrono::steady_clock::now();
        plugin->processBlock (block, midi);
        processSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();

        // Only the first two channels of the block are kept.
        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, start, block, c, 0, length);
    }

    plugin->releaseResources();

    // Checked before anything is written, so this failure leaves no output file.
    if (auto nonNumbers = countNonNumbers (output); nonNumbers > 0)
        return fail ("the plug-in put out " + juce::String (nonNumbers) + " samples that are not numbers (NaN or infinity)");

    WrittenOutput written;

    // A float input file gives a 32-bit float WAV; a generated signal leaves isFloat false and
    // gives 24-bit.
    if (auto failure = writeOutputFile (options.output, output, sampleRate, input.isFloat, written))
        return fail (*failure);

    // Counts the input only, not the tail. The ratio prints 0 when the measured processing time is
    // zero.
    const auto audioSeconds = numSamples / sampleRate;
    std::cout << "Rendered " << audioSeconds << " s of stereo audio and a tail of " << tail << " samples in "
              << processSeconds * 1000.0 << " ms of processing (" << (processSeconds > 0.0 ? audioSeconds / processSeconds : 0.0)
              << "x realtime)\n";
    printLevels ("Input ", input.audio);
    printLevels ("Output", output);
    std::cout << "Wrote " << options.output.getFullPathName() << " (" << written.bitsPerSample
              << (written.bitsPerSample == 32 ? "-bit float" : "-bit");

    if (written.clippedSamples > 0)
        std::cout << "; " << written.clippedSamples << " samples above 0 dBFS were clipped to full scale";

    std::cout << ")\n";
    return 0;
}

} // namespace

int main (int argc, char** argv)
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    RenderOptions options;

    if (auto mistake = parseRenderOptions (arguments, options))
        return fail (*mistake, commandLineMistake);

    if (options.action == RenderOptions::Action::help)
    {
        std::cout << renderUsage();
        return 0;
    }

    try
    {
        // Keeps JUCE initialised, its message manager included, for the whole of run, and shuts it
        // down afterwards; any std::bad_alloc escaping run becomes a one-line failure with status
        // 1.
        const juce::ScopedJuceInitialiser_GUI juce;
        return run (options);
    }
    catch (const std::bad_alloc&)
    {
        return fail ("out of memory");
    }
}
