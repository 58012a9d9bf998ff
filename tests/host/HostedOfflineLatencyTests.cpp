#include "Parameters.h"
#include "VorelProcessor.h"
#include "support/HostedPlugin.h"
#include "support/HostedVst3.h"
#include "support/MessageLoop.h"
#include "support/StateSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorel
{
namespace
{

constexpr double offlineTestRate = 48000.0;
constexpr int offlineTestBlock = 512;

struct OfflineCase
{
    int osMode;    // realtime oversampling index
    int osOffline; // 0 "Same as Realtime", else index + 1
    int lookMode;
};

std::string describe (const OfflineCase& c)
{
    return "osMode " + std::to_string (c.osMode) + ", osOffline " + std::to_string (c.osOffline) + ", Look \""
           + lookModeChoices[c.lookMode].toStdString() + "\"";
}

/** Every realtime factor with every offline setting, without look-ahead and with some. */
std::vector<OfflineCase> everyPair()
{
    std::vector<OfflineCase> all;

    for (const auto look : { 0, 3 })
        for (int os = 0; os < numOversamplingIndices; ++os)
            for (int offline = 0; offline <= numOversamplingIndices; ++offline)
                all.push_back ({ os, offline, look });

    return all;
}

/** A session's component state with these settings. */
juce::MemoryBlock sessionState (const OfflineCase& c)
{
    VorelProcessor source;
    source.options.osMode.store (c.osMode);
    source.options.osOffline.store (c.osOffline);
    auto* look = source.valueTreeState.getParameter ("lookMode");
    look->setValueNotifyingHost (look->convertTo0to1 ((float) c.lookMode));
    return test::saveState (source);
}

/** Runs a quiet impulse through the hosted plug-in (no gain reduction) after enough blocks for the
    oversampling switch to have settled, and returns how many samples after its input the output
    peaks. The host's processing mode is whatever the plug-in was last set to. */
int impulseDelay (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> buffer (plugin.getTotalNumInputChannels(), offlineTestBlock);
    juce::MidiBuffer midi;
    constexpr int leadBlocks = 8; // the switch fades out and in within 10 ms
    constexpr int at = leadBlocks * offlineTestBlock + 100;
    int peakAt = -1;
    float peak = 0.0f;

    for (int b = 0; b < leadBlocks + 4; ++b)
    {
        buffer.clear();

        if (b == leadBlocks)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, 100, 0.01f);

        plugin.processBlock (buffer, midi);

        for (int i = 0; i < offlineTestBlock; ++i)
        {
            if (std::abs (buffer.getSample (0, i)) > peak)
            {
                peak = std::abs (buffer.getSample (0, i));
                peakAt = b * offlineTestBlock + i;
            }
        }
    }

    return peakAt < 0 ? -1 : peakAt - at;
}

class HostedOfflineLatency : public testing::TestWithParam<bool>
{
};

// A host that exports switches to offline processing, where "Offline Oversampling" may pick
// another factor. Whether the switch comes with a new preparation (setupProcessing on a host
// thread) or only with the first offline block (the process data's mode, on the audio thread),
// the latency the host read in realtime, the one it reads once offline and the one it reads after
// the first offline blocks are one figure, and the impulse leaves at it in both modes.
TEST_P (HostedOfflineLatency, IsTheFigureTheImpulseLeavesAtInBothModes)
{
    const auto withNewPreparation = GetParam();

    for (const auto& c : everyPair())
    {
        SCOPED_TRACE (describe (c));
        auto plugin = test::loadBuiltPlugin (offlineTestRate, offlineTestBlock);
        ASSERT_NE (plugin, nullptr);
        test::restoreComponentState (*plugin, sessionState (c));

        int realtimeLatency = -1;
        test::runOnHostThread (
            [&]
            {
                plugin->prepareToPlay (offlineTestRate, offlineTestBlock);
                realtimeLatency = test::latencyTheHostReads (*plugin);
            });
        EXPECT_NEAR (impulseDelay (*plugin), realtimeLatency, 1) << "realtime";

        int offlineAtOnce = -1;
        plugin->setNonRealtime (true);

        if (withNewPreparation)
            test::runOnHostThread (
                [&]
                {
                    plugin->prepareToPlay (offlineTestRate, offlineTestBlock);
                    offlineAtOnce = test::latencyTheHostReads (*plugin);
                });
        else
            offlineAtOnce = test::latencyTheHostReads (*plugin);

        const auto offlineDelay = impulseDelay (*plugin);
        const auto offlineAfterBlocks = test::latencyTheHostReads (*plugin);

        EXPECT_EQ (offlineAtOnce, realtimeLatency);
        EXPECT_EQ (offlineAfterBlocks, realtimeLatency);
        EXPECT_NEAR (offlineDelay, realtimeLatency, 1) << "offline";

        plugin->releaseResources();
    }
}

INSTANTIATE_TEST_SUITE_P (Switch, HostedOfflineLatency, testing::Bool(),
                          [] (const auto& info) { return info.param ? "WithPreparation" : "InTheProcessData"; });

} // namespace
} // namespace vorel
