#include "VorelProcessor.h"
#include "support/AllocationCounter.h"
#include "support/HostAutomation.h"
#include "support/HostedPlugin.h"
#include "support/HostedVst3.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorel
{
namespace
{

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;

    return nullptr;
}

/** The latency the processor itself gives for the same settings, prepared the same way. */
int referenceLatency (double sampleRate, float lookValue, int osMode)
{
    VorelProcessor reference;
    reference.options.osMode.store (osMode);
    reference.valueTreeState.getParameter ("lookMode")->setValueNotifyingHost (lookValue);
    reference.prepareToPlay (sampleRate, 512);
    return reference.getLatencySamples();
}

// A host's audio thread runs blocks while its automation moves every parameter, Look among them:
// the plug-in's whole process call (the client's parameter handling and our block) allocates
// nothing, and the latency changes still reach the host.
TEST (HostedRealtime, AutomatingEveryParameterAllocatesNothingInProcess)
{
    auto plugin = test::loadBuiltPlugin (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);

    auto* look = findParameter (*plugin, "Look");
    ASSERT_NE (look, nullptr);

    size_t allocations = 0;
    int blocks = 0;

    test::runOnHostThread (
        [&]
        {
            juce::AudioBuffer<float> buffer (plugin->getTotalNumInputChannels(), 512);
            juce::MidiBuffer midi;

            // A new audio thread's first blocks allocate once: the host's own channel mapping and the
            // module's thread-local storage. What follows is what every block costs.
            constexpr int warmUp = 8;

            for (int block = 0; block < warmUp + 300; ++block)
            {
                test::automateEveryParameter (*plugin, block);

                for (int c = 0; c < buffer.getNumChannels(); ++c)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        buffer.setSample (c, i, 0.5f * std::sin (0.05f * (float) (i + 512 * block)));

                const test::AllocationCounter counter;
                plugin->processBlock (buffer, midi);

                if (block >= warmUp)
                {
                    allocations += counter.count();
                    ++blocks;
                }
            }

            // The last Look value the host sets holds; one more block reads it.
            look->setValue (look->getValueForText ("20 ms"));
            plugin->processBlock (buffer, midi);
        });

    EXPECT_EQ (blocks, 300);

    if (test::allocationCountingAvailable)
    {
        EXPECT_EQ (allocations, 0u) << "over " << blocks << " automated blocks";
    }

    const auto expected = referenceLatency (48000.0, look->getValue(), 1);
    EXPECT_TRUE (test::pumpUntil ([&] { return plugin->getLatencySamples() == expected; }))
        << plugin->getLatencySamples() << " instead of " << expected;

    plugin->releaseResources();
}

// Whichever thread a host prepares on, the figure the host reads once the plug-in's message
// thread has spoken is the one the settings give, also after a state with another oversampling
// factor and a prepare at another rate.
TEST (HostedRealtime, LatencyReachesTheHostAfterPrepareLookAndOversampling)
{
    auto plugin = test::loadBuiltPlugin (48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    auto* look = findParameter (*plugin, "Look");
    ASSERT_NE (look, nullptr);
    look->setValueNotifyingHost (look->getValueForText ("10 ms"));

    const auto settlesAt = [&] (int expected)
    {
        const auto reached = test::pumpUntil ([&] { return plugin->getLatencySamples() == expected; });
        EXPECT_TRUE (reached) << plugin->getLatencySamples() << " instead of " << expected;
    };

    // Hosts run a block after preparing; it carries the queued Look value to the plug-in.
    const auto runBlock = [&]
    {
        juce::AudioBuffer<float> buffer (plugin->getTotalNumInputChannels(), 512);
        buffer.clear();
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);
    };

    plugin->prepareToPlay (44100.0, 512);
    runBlock();
    settlesAt (referenceLatency (44100.0, look->getValue(), 1));

    // 8x through a state, as a session reload brings it.
    juce::MemoryBlock state;
    {
        VorelProcessor source;
        source.options.osMode.store (3);
        source.valueTreeState.getParameter ("lookMode")->setValueNotifyingHost (look->getValue());
        source.getStateInformation (state);
    }

    test::restoreComponentState (*plugin, state);
    settlesAt (referenceLatency (44100.0, look->getValue(), 3));

    // Prepared again from a host thread at another rate.
    plugin->releaseResources();
    test::runOnHostThread ([&] { plugin->prepareToPlay (96000.0, 512); });
    runBlock();
    settlesAt (referenceLatency (96000.0, look->getValue(), 3));

    plugin->releaseResources();
}

} // namespace
} // namespace vorel
