#include "Parameters.h"
#include "VorelProcessor.h"
#include "support/HostedPlugin.h"
#include "support/HostedVst3.h"
#include "support/MessageLoop.h"
#include "support/StateSupport.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <gtest/gtest.h>

namespace vorel
{
namespace
{

constexpr int blockSize = 512;

struct Settings
{
    int osMode;
    int lookMode;
};

std::string describe (const Settings& s)
{
    return "osMode " + std::to_string (s.osMode) + ", Look \"" + lookModeChoices[s.lookMode].toStdString() + "\"";
}

/** Every oversampling factor with every Look mode. */
std::vector<Settings> everySetting()
{
    std::vector<Settings> all;

    for (int os = 0; os < numOversamplingIndices; ++os)
        for (int look = 0; look < lookModeChoices.size(); ++look)
            all.push_back ({ os, look });

    return all;
}

VorelProcessor& applySettings (VorelProcessor& processor, const Settings& s)
{
    processor.options.osMode.store (s.osMode);
    auto* look = processor.valueTreeState.getParameter ("lookMode");
    look->setValueNotifyingHost (look->convertTo0to1 ((float) s.lookMode));
    return processor;
}

/** The latency the engine itself gives for these settings at this rate. */
int engineLatency (double sampleRate, const Settings& s)
{
    VorelProcessor reference;
    applySettings (reference, s).prepareToPlay (sampleRate, blockSize);
    return reference.getWantedLatency();
}

/** A component state carrying these settings, as a session holds it. */
juce::MemoryBlock stateWith (const Settings& s)
{
    VorelProcessor source;
    return test::saveState (applySettings (source, s));
}

// A host inserts the plug-in, activates it on a thread of its own and asks for the latency before
// anything else happens (an offline bounce starts at once): the figure must already be the one the
// settings give, for every factor, Look mode and rate. The plug-in's message thread is never
// waited for.
class HostedActivationLatency : public testing::TestWithParam<double>
{
};

TEST_P (HostedActivationLatency, IsReadyWhenPrepareReturns)
{
    const auto fs = GetParam();

    for (const auto& s : everySetting())
    {
        SCOPED_TRACE (describe (s));
        const auto expected = engineLatency (fs, s);

        auto plugin = test::loadBuiltPlugin (fs, blockSize);
        ASSERT_NE (plugin, nullptr);
        test::restoreComponentState (*plugin, stateWith (s));

        int read = -1;
        test::runOnHostThread (
            [&]
            {
                plugin->prepareToPlay (fs, blockSize);
                read = test::latencyTheHostReads (*plugin);
            });

        EXPECT_EQ (read, expected);
        plugin->releaseResources();
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, HostedActivationLatency, testing::Values (44100.0, 48000.0, 96000.0),
                          [] (const auto& info) { return std::to_string ((int) info.param) + "Hz"; });

// A session reload restores a state into an active plug-in on a host thread; the host reads the
// latency as soon as the restore returns, whichever of oversampling and Look the state changes.
TEST (HostedRestoreLatency, IsReadyWhenTheRestoreReturns)
{
    constexpr double fs = 44100.0;
    auto plugin = test::loadBuiltPlugin (fs, blockSize);
    ASSERT_NE (plugin, nullptr);
    test::runOnHostThread ([&] { plugin->prepareToPlay (fs, blockSize); });

    auto previous = engineLatency (fs, { 1, 0 });
    int changed = 0;

    for (const auto& s : everySetting())
    {
        SCOPED_TRACE (describe (s));
        const auto expected = engineLatency (fs, s);
        const auto state = stateWith (s);

        int read = -1;
        test::runOnHostThread (
            [&]
            {
                test::restoreComponentState (*plugin, state);
                read = test::latencyTheHostReads (*plugin);
            });

        EXPECT_EQ (read, expected);
        changed += expected != previous ? 1 : 0;
        previous = expected;
    }

    // The walk through the table changes the figure often, so a stale one cannot pass unseen.
    EXPECT_GT (changed, 12);
    plugin->releaseResources();
}

} // namespace
} // namespace vorel
