#include "VorelProcessor.h"
#include "support/AudioThreadRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace vorel
{
namespace
{

// The audio thread reads parameters and runs blocks while the message thread changes them, as a
// host and an open editor do. Under ThreadSanitizer any plain shared variable shows up here.
TEST (ProcessorConcurrent, ParameterChangesWhileAudioRuns)
{
    VorelProcessor processor;
    processor.prepareToPlay (48000.0, 128);

    std::atomic<int> badReads { 0 };

    test::AudioThreadRig audio (processor, 4, 128, test::silence(),
                                [&]
                                {
                                    const auto mode = (int) processor.getStereoMode();
                                    const auto attack =
                                        processor.getChannelParameter ("attack", processor.usesSecondChannelSet() ? "B" : "");

                                    if (mode < 0 || mode > 2 || ! (attack >= 0.0f && attack <= 1.0f))
                                        ++badReads;
                                });

    auto* stereoMode = processor.valueTreeState.getParameter ("stereoMode");
    auto* attackB = processor.valueTreeState.getParameter ("attackB");
    juce::Random random (3);

    for (int i = 0; i < 2000 || audio.getBlocks() < 100; ++i)
    {
        stereoMode->setValueNotifyingHost (random.nextFloat());
        attackB->setValueNotifyingHost (random.nextFloat());
        processor.options.osMode.store (i % 4);
        (void) processor.meters.channels[0].gainReductionDb.load();
    }

    audio.stop();

    EXPECT_EQ (badReads.load(), 0);
    EXPECT_GE (audio.getBlocks(), 100);
}

// The editor's side of the shared data while audio runs: meters and the capture ring read, the
// capture and listen flags and the oversampling settings written, the latency re-reported as the
// settings menu does, and look-ahead changes that make the audio thread re-report it too.
TEST (ProcessorConcurrent, EditorTrafficWhileAudioRuns)
{
    VorelProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    test::AudioThreadRig audio (processor, 2, 256, test::noise (5));

    auto* look = processor.valueTreeState.getParameter ("lookMode");
    float sink = 0.0f;

    for (int i = 0; i < 400 || audio.getBlocks() < 200; ++i)
    {
        processor.captureRing.captureEnabled.store (i % 2 == 0);
        processor.sidechainListen.store (i % 5 == 0);
        processor.options.osMode.store (i % 4);
        processor.options.detOs.store ((i / 3) % 2);
        processor.updateLatency();
        look->setValueNotifyingHost (look->convertTo0to1 ((float) (i % 6)));

        const auto index = processor.captureRing.writeIndex.load();
        sink += processor.captureRing.rings[0][(size_t) ((index + 4095) & 4095)].load();

        for (const auto& slot : processor.meters.channels)
            sink += slot.gainReductionDb.load() + slot.outputPeakDb.load();

        std::this_thread::yield();
    }

    audio.stop();

    [[maybe_unused]] volatile float keepReads = sink;
    EXPECT_EQ (audio.getNonFiniteSamples(), 0);
    EXPECT_GE (audio.getBlocks(), 200);

    // Once the traffic stops, the reported latency is the one the last settings give.
    const auto finalLook = (int) std::lround (look->convertFrom0to1 (look->getValue()));
    const int aheadMs[] { 0, 0, 0, 5, 10, 20 };
    processor.updateLookTimes(); // what the next block does first
    processor.updateLatency();
    EXPECT_EQ (processor.getLatencySamples(),
               (int) std::lround (processor.getMainOversamplerLatency (processor.options.osMode.load()))
                   + aheadMs[finalLook] * 48);
}

} // namespace
} // namespace vorel
