#include "PresetTestSupport.h"
#include "support/AudioThreadRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace vorel
{
namespace
{

// Presets are applied on the message thread while the audio thread runs blocks and a host thread
// saves the state, as happens when a user browses presets during playback. Under ThreadSanitizer
// any unguarded access to the tree or a parameter shows up here.
using PresetConcurrent = test::PresetFixture;

TEST_F (PresetConcurrent, EveryPresetAppliedWhileAudioRunsAndTheHostSaves)
{
    constexpr int blockSize = 128;
    processor.prepareToPlay (48000.0, blockSize);

    // Two user presets, so that whole-tree replacement runs too.
    test::setPlainValue (tree, "mix", 35.0f);
    ASSERT_EQ (manager->savePreset ("User A"), PresetFileResult::done);
    test::setPlainValue (tree, "grLimit", 80.0f);
    ASSERT_EQ (manager->savePreset ("User B"), PresetFileResult::done);

    std::atomic<bool> stopHost { false };
    std::atomic<int> badReads { 0 }, hostSaves { 0 };

    test::AudioThreadRig audio (processor, 2, blockSize, test::continuousSine (440.0, 48000.0, 0.5f), [&]
    {
        for (int p = 0; p < numTreeParameters; ++p)
            if (! std::isfinite (processor.getRawParameter (p)))
                ++badReads;
    });

    std::thread host ([&]
    {
        while (! stopHost.load())
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            ++hostSaves;
        }
    });

    const auto numEntries = (int) manager->presets.size();

    for (int round = 0; round < 3 || audio.getBlocks() < 200 || hostSaves.load() < 20; ++round)
    {
        for (int i = 0; i < numEntries; ++i)
            manager->loadPreset (i);

        manager->handleMenuResult (PresetManager::menuIdResetToInit);
    }

    audio.stop();
    stopHost.store (true);
    host.join();

    EXPECT_EQ (audio.getNonFiniteSamples(), 0);
    EXPECT_EQ (badReads.load(), 0);
    EXPECT_GE (audio.getBlocks(), 200);

    // What the last save holds is what the tree holds: the name and every value.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    VorelProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.valueTreeState.state.getProperty ("olvanPresetName").toString(), "Init");
    EXPECT_EQ (test::parameterValues (restored), test::parameterValues (processor));
}

} // namespace
} // namespace vorel
