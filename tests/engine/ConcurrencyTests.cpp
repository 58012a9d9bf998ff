#include "VorelProcessor.h"

#include <gtest/gtest.h>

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

    std::atomic<bool> stop { false };
    std::atomic<int> badReads { 0 };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (4, 128);
        juce::MidiBuffer midi;

        while (! stop.load())
        {
            buffer.clear();
            processor.processBlock (buffer, midi);

            const auto mode = processor.getStereoMode();
            const auto attack = processor.getChannelParameter ("attack", processor.usesSecondChannelSet() ? "B" : "");

            if (mode < 0 || mode > 2 || ! (attack >= 0.0f && attack <= 1.0f))
                ++badReads;

            ++blocks;
        }
    });

    auto* stereoMode = processor.valueTreeState.getParameter ("stereoMode");
    auto* attackB = processor.valueTreeState.getParameter ("attackB");
    juce::Random random (3);

    for (int i = 0; i < 2000 || blocks.load() < 100; ++i)
    {
        stereoMode->setValueNotifyingHost (random.nextFloat());
        attackB->setValueNotifyingHost (random.nextFloat());
        processor.options.osMode.store (i % 4);
        (void) processor.meters.channels[0].gainReductionDb.load();
    }

    stop.store (true);
    audio.join();

    EXPECT_EQ (badReads.load(), 0);
    EXPECT_GE (blocks.load(), 100);
}

} // namespace
} // namespace vorel
