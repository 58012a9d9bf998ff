#include "editor/EditorTestSupport.h"

#include "EditorLibrary.h"
#include "support/ProcessorRig.h"

#include <thread>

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

    std::atomic<bool> running { true };
    std::thread audio ([&]
                       {
                           auto input = sine (2, rig.blockSize, rig.sampleRate, 440.0, -6.0);
                           juce::MidiBuffer midi;
                           while (running.load())
                           {
                               auto block = input;
                               processor.processBlock (block, midi);
                           }
                       });

    for (int i = 0; i < 200; ++i)
    {
        auto editor = std::unique_ptr<juce::AudioProcessorEditor> (new VorelEditor (processor));
        auto& e = dynamic_cast<VorelEditor&> (*editor);
        e.timerCallback();
        if (i % 50 == 0)
            e.getStrip (0).attackKnob->getParameter().setValueNotifyingHost ((float) i / 200.0f);
    }

    running = false;
    audio.join();
    EXPECT_GT (processor.meters.channels[0].gainReductionDb.load(), -1.0f);
}

} // namespace
} // namespace vorel::test
