/*
 * Locates the built VST3 bundle from a build-time path and loads it through JUCE's VST3 format.
 * Each helper rescans the bundle with a fresh format object and uses the first class it reports.
 */
#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace vorel::test
{

juce::File builtVst3Bundle()
{
    // VOREL_VST3_BINARY is Vorel.vst3/Contents/x86_64-linux/Vorel.so; the bundle is three up.
    return juce::File (VOREL_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

static bool findDescription (juce::PluginDescription& result)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, builtVst3Bundle().getFullPathName());

    if (types.isEmpty())
        return false;

    result = *types[0];
    return true;
}

juce::PluginDescription describeBuiltPlugin()
{
    juce::PluginDescription description;
    // This check is non-fatal: the test goes on and receives a default description on failure.
    EXPECT_TRUE (findDescription (description)) << "no VST3 class found in " << builtVst3Bundle().getFullPathName();
    return description;
}

std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (double sampleRate, int blockSize)
{
    juce::PluginDescription description;

    if (! findDescription (description))
    {
        ADD_FAILURE() << "no VST3 class found in " << builtVst3Bundle().getFullPathName();
        return {};
    }

    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
    // Also non-fatal, so a failed instantiation returns null with the error text in the failure
    // message.
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

} // namespace vorel::test
