// vorel_render: loads Vorel.vst3 through JUCE's VST3 hosting, as a host does, and runs audio
// through it block by block. Input is a WAV file or a generated music-like signal; the output is
// written as a WAV file, and what happened is printed.
//
//   vorel_render [--plugin PATH.vst3] [--in IN.wav] [--out OUT.wav] [--seconds S] [--rate HZ]
//                [--block N] [--param "NAME=TEXT"]...

#include "render/TestSignal.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <iostream>

namespace
{

struct Options
{
    juce::File plugin;
    juce::File input, output { juce::File::getCurrentWorkingDirectory().getChildFile ("vorel_render_out.wav") };
    double seconds = 10.0, sampleRate = 48000.0;
    int blockSize = 512;
    juce::StringArray parameterSettings;
};

juce::File bundleOf (const juce::File& binary)
{
    // Vorel.vst3/Contents/x86_64-linux/Vorel.so -> Vorel.vst3
    return binary.getParentDirectory().getParentDirectory().getParentDirectory();
}

bool parse (int argc, char** argv, Options& options)
{
    options.plugin = bundleOf (juce::File (VOREL_DEFAULT_VST3_BINARY));

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const auto next = [&]() -> juce::String { return i + 1 < argc ? juce::String (argv[++i]) : juce::String(); };

        if (arg == "--plugin")        options.plugin = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (arg == "--in")       options.input = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (arg == "--out")      options.output = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (arg == "--seconds")  options.seconds = next().getDoubleValue();
        else if (arg == "--rate")     options.sampleRate = next().getDoubleValue();
        else if (arg == "--block")    options.blockSize = next().getIntValue();
        else if (arg == "--param")    options.parameterSettings.add (next());
        else
        {
            std::cerr << "unknown argument: " << arg << "\n";
            return false;
        }
    }

    if (options.seconds <= 0.0 || options.sampleRate < 8000.0 || options.blockSize < 1)
    {
        std::cerr << "seconds, rate and block must be positive (rate at least 8000)\n";
        return false;
    }

    return true;
}

bool readWav (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->lengthInSamples > (1 << 30))
        return false;

    buffer.setSize (2, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);

    if (reader->numChannels == 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());

    sampleRate = reader->sampleRate;
    return true;
}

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

int run (const Options& options)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, options.plugin.getFullPathName());

    if (types.isEmpty())
    {
        std::cerr << "no VST3 plug-in found in " << options.plugin.getFullPathName() << "\n";
        return 1;
    }

    juce::AudioBuffer<float> input;
    double sampleRate = options.sampleRate;

    if (options.input != juce::File())
    {
        if (! readWav (options.input, input, sampleRate))
        {
            std::cerr << "cannot read " << options.input.getFullPathName() << " as WAV\n";
            return 1;
        }
    }
    else
    {
        input = vorel::tools::makeMusicLikeSignal (sampleRate, options.seconds);
    }

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types[0], sampleRate, options.blockSize, error);

    if (plugin == nullptr)
    {
        std::cerr << "cannot load the plug-in: " << error << "\n";
        return 1;
    }

    std::cout << "Loaded " << plugin->getName() << " " << types[0]->version << " by " << types[0]->manufacturerName
              << " from " << options.plugin.getFullPathName() << "\n";

    for (const auto& setting : options.parameterSettings)
    {
        const auto name = setting.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto text = setting.fromFirstOccurrenceOf ("=", false, false).trim();
        bool found = false;

        for (auto* parameter : plugin->getParameters())
        {
            if (parameter->getName (100) == name)
            {
                parameter->setValueNotifyingHost (parameter->getValueForText (text));
                std::cout << "  " << name << " = " << parameter->getCurrentValueAsText() << "\n";
                found = true;
            }
        }

        if (! found)
        {
            std::cerr << "no parameter named \"" << name << "\"\n";
            return 1;
        }
    }

    plugin->prepareToPlay (sampleRate, options.blockSize);
    std::cout << "Parameters: " << plugin->getParameters().size() << ", latency: " << plugin->getLatencySamples()
              << " samples at " << sampleRate << " Hz, block " << options.blockSize << "\n";

    const auto numSamples = input.getNumSamples();
    juce::AudioBuffer<float> output (2, numSamples);
    juce::AudioBuffer<float> block (juce::jmax (2, plugin->getTotalNumInputChannels()), options.blockSize);
    juce::MidiBuffer midi;
    double processSeconds = 0.0;

    for (int start = 0; start < numSamples; start += options.blockSize)
    {
        const auto length = juce::jmin (options.blockSize, numSamples - start);
        block.setSize (block.getNumChannels(), length, false, false, true);
        block.clear();

        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, input, c, start, length);

        const auto t0 = std::chrono::steady_clock::now();
        plugin->processBlock (block, midi);
        processSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();

        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, start, block, c, 0, length);
    }

    plugin->releaseResources();

    if (! vorel::tools::writeWavFile (options.output, output, sampleRate, 24))
    {
        std::cerr << "cannot write " << options.output.getFullPathName() << "\n";
        return 1;
    }

    const auto audioSeconds = numSamples / sampleRate;
    std::cout << "Rendered " << audioSeconds << " s of stereo audio in " << processSeconds * 1000.0 << " ms of processing ("
              << (processSeconds > 0.0 ? audioSeconds / processSeconds : 0.0) << "x realtime)\n";
    printLevels ("Input ", input);
    printLevels ("Output", output);
    std::cout << "Wrote " << options.output.getFullPathName() << "\n";
    return 0;
}

} // namespace

int main (int argc, char** argv)
{
    Options options;

    if (! parse (argc, argv, options))
        return 2;

    const juce::ScopedJuceInitialiser_GUI juce;
    return run (options);
}
