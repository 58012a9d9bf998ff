#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vorel::test
{

/** The built Vorel.vst3 bundle, as a host finds it on disk. */
juce::File builtVst3Bundle();

/** Loads the built bundle through JUCE's VST3 hosting, as a host does. Fails the calling test
    (and returns null) when the bundle cannot be found or instantiated. */
std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (double sampleRate = 48000.0, int blockSize = 512);

/** The description the VST3 format reports for the built bundle. */
juce::PluginDescription describeBuiltPlugin();

} // namespace vorel::test
