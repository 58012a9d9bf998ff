#include "editor/EditorTestSupport.h"

#include "EditorLibrary.h"
#include "support/AudioThreadRig.h"
#include "support/ProcessorRig.h"

namespace vorel::test
{
namespace
{
// Opening and closing the editor again and again while audio runs: nothing leaks (the sanitizer
// configuration checks) and nothing crashes; the thread-sanitizer configuration runs it too.
TEST (EditorLifetimeConcurrent, OpenAndClose200TimesWhileAudioRuns)
{
    // The plug-in's processor holds the image cache for its whole life, so pictures decode once.
    registerEditorLibrary();
    ProcessorRig rig;
    rig.prepare();
    auto& processor = rig.processor;

    AudioThreadRig audio (processor, 2, rig.blockSize,
                          continuousSine (440.0, rig.sampleRate, juce::Decibels::decibelsToGain (-6.0f)));
    ASSERT_TRUE (audio.waitForBlocks (1));
    const auto blocksBefore = audio.getBlocks();

    // At least 200 opens, and on until the audio thread has run a good number of blocks beside them.
    for (int i = 0; i < 200 || audio.getBlocks() < blocksBefore + 50; ++i)
    {
        auto editor = std::unique_ptr<juce::AudioProcessorEditor> (new VorelEditor (processor));
        auto& e = dynamic_cast<VorelEditor&> (*editor);
        e.timerCallback();
        if (i % 50 == 0)
            e.getStrip (0).attackKnob->getParameter().setValueNotifyingHost ((float) i / 200.0f);
    }

    audio.stop();
    EXPECT_GE (audio.getBlocks(), blocksBefore + 50);
    EXPECT_EQ (audio.getNonFiniteSamples(), 0);

    // A -6 dB sine through the default settings is compressed: the published reduction is a
    // positive figure inside the meter's range.
    const auto gainReduction = processor.meters.channels[0].gainReductionDb.load();
    EXPECT_GT (gainReduction, 0.0f);
    EXPECT_LE (gainReduction, 40.0f);
}

} // namespace
} // namespace vorel::test
