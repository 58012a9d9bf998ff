#include "PresetTestSupport.h"
#include "support/AudioThreadRig.h"
#include "support/StateSupport.h"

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

    test::AudioThreadRig audio (processor, 2, blockSize, test::continuousSine (440.0, 48000.0, 0.5f),
                                [&]
                                {
                                    for (int p = 0; p < numTreeParameters; ++p)
                                        if (! std::isfinite (processor.getRawParameter (p)))
                                            ++badReads;
                                });

    std::thread host (
        [&]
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

// A host restores states on a thread of its own, not the message thread, while the user steps
// through user presets. Every whole-tree read and write on either side takes the processor's state
// lock; under ThreadSanitizer an unguarded one shows up here.
TEST_F (PresetConcurrent, UserPresetsLoadWhileAHostThreadRestoresStates)
{
    processor.prepareToPlay (48000.0, 128);

    test::setPlainValue (tree, "mix", 35.0f);
    ASSERT_EQ (manager->savePreset ("User A"), PresetFileResult::done);
    test::setPlainValue (tree, "grLimit", 80.0f);
    ASSERT_EQ (manager->savePreset ("User B"), PresetFileResult::done);
    const int userPresets[] { indexOf ("User A"), indexOf ("User B") };

    juce::Random random (77);
    VorelProcessor first, second;
    test::scrambleSettings (first, random);
    test::scrambleSettings (second, random);
    const juce::MemoryBlock states[] { test::saveState (first), test::saveState (second) };

    std::atomic<bool> stop { false };
    std::atomic<int> restores { 0 };

    std::thread host (
        [&]
        {
            for (int i = 0; ! stop.load(); ++i)
            {
                test::restoreState (processor, states[i % 2]);
                ++restores;
            }
        });

    for (int round = 0; round < 200 || restores.load() < 200; ++round)
    {
        manager->loadPreset (userPresets[round % 2]);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1); // the tree's flush timer
    }

    stop.store (true);
    host.join();

    // The tree came out whole: a state saved now restores to the same values in a fresh instance.
    {
        const juce::ScopedLock lock (processor.getStateLock());
        EXPECT_EQ (tree.state.getType().toString(), "PARAMETERS");
    }

    const auto saved = test::saveState (processor);
    VorelProcessor restored;
    test::restoreState (restored, saved);
    EXPECT_EQ (test::parameterValues (restored), test::parameterValues (processor));
}

} // namespace
} // namespace vorel
