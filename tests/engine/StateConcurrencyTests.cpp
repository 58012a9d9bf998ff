#include "StateFormat.h"
#include "VorelProcessor.h"
#include "support/AudioThreadRig.h"
#include "support/StateSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace vorel
{
namespace
{

std::vector<float> rawParameterValues (VorelProcessor& processor)
{
    std::vector<float> values;

    for (const auto& row : parameterTable())
        values.push_back (processor.valueTreeState.getRawParameterValue (row.id)->load());

    return values;
}

// A host restores and saves states on its own thread while the audio thread runs blocks and the
// message thread runs the tree's timer and writes the preset name, as an open editor does.
// Under ThreadSanitizer any unguarded access shows up here.
TEST (StateConcurrent, RestoreWhileAudioRuns)
{
    VorelProcessor processor;
    processor.prepareToPlay (48000.0, 128);

    juce::Random random (99);
    VorelProcessor first, second;
    test::scrambleSettings (first, random);
    test::scrambleSettings (second, random);
    test::storePresetName (second, "Second");
    const auto firstState = test::saveState (first);
    const auto secondState = test::saveState (second);

    std::atomic<int> restores { 0 }, badOptions { 0 };

    test::AudioThreadRig audio (processor, 4, 128, test::silence(),
                                [&]
                                {
                                    for (const auto& option : processorOptionRows())
                                    {
                                        const auto value = (processor.options.*option.member).load();

                                        if (value < option.minimum || value > option.maximum)
                                            ++badOptions;
                                    }

                                    for (int i = 0; i < numTreeParameters; ++i)
                                        if (! std::isfinite (processor.getRawParameter (i)))
                                            ++badOptions;
                                });

    std::thread host (
        [&]
        {
            for (int i = 0; i < 400; ++i)
            {
                test::restoreState (processor, i % 2 == 0 ? firstState : secondState);
                (void) test::saveState (processor);
                ++restores;
            }
        });

    // The message thread: the tree's flush timer, preset names and option reads.
    int names = 0;

    while (restores.load() < 400)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        test::storePresetName (processor, "Preset " + juce::String (names++));
        (void) processor.options.uiScale.load();
    }

    host.join();

    EXPECT_TRUE (audio.waitForBlocks (100));
    audio.stop();

    EXPECT_EQ (badOptions.load(), 0);
    EXPECT_EQ (audio.getNonFiniteSamples(), 0);

    // Whatever happened in between, the last restore decides.
    test::restoreState (processor, secondState);
    EXPECT_EQ (rawParameterValues (processor), rawParameterValues (second));
    EXPECT_EQ (test::saveState (processor), secondState);
    EXPECT_TRUE (test::settingsAreLegal (processor));
}

} // namespace
} // namespace vorel
