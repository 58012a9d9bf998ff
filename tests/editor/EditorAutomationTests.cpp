#include "EditorLibrary.h"
#include "VorelEditor.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorel
{
namespace
{

float sweepValue (int block, int index)
{
    return (float) std::fmod (0.137 * (double) (block + 1) + 0.071 * (double) index, 1.0);
}

// A host automates every parameter from its audio thread while the editor is open, as a client
// hands its parameter queue to the processor before each block. Neither the parameter changes
// nor the block allocate (the editor's controls and linking only note what changed), and the
// controls follow on the message thread: each knob ends showing its parameter's last value.
TEST (EditorAutomationConcurrent, EveryParameterAutomatedWithTheEditorOpen)
{
    registerEditorLibrary();
    VorelProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    VorelEditor editor (processor);

    const auto& parameters = processor.getParameters();
    size_t allocations = 0;
    constexpr int numBlocks = 400;

    test::runOnHostThread (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;

            for (int block = 0; block < numBlocks; ++block)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 256; ++i)
                        buffer.setSample (c, i, 0.5f * std::sin (0.05f * (float) (i + 256 * block)));

                const test::AllocationCounter counter;

                for (int i = 0; i < parameters.size(); ++i)
                    if (parameters[i]->isAutomatable())
                        parameters[i]->setValueNotifyingHost (sweepValue (block, i));

                processor.processBlock (buffer, midi);
                allocations += counter.count();
            }
        });

    if (test::allocationCountingAvailable)
    {
        EXPECT_EQ (allocations, 0u) << "over " << numBlocks << " automated blocks";
    }

    // The knobs of set A and the trims show where the automation left their parameters.
    std::vector<DetentedKnob*> knobs { editor.getInputTrimKnob(), editor.getOutputTrimKnob() };

    for (auto* knob : editor.getStrip (0).knobs())
        if (knob != nullptr) // a revision without Drive has no Drive knob
            knobs.push_back (knob);

    ASSERT_GE (knobs.size(), 9u);

    for (auto* knob : knobs)
    {
        ASSERT_NE (knob, nullptr);
        auto& parameter = knob->getParameter();
        const auto& range = parameter.getNormalisableRange();
        const auto shown = [&]
        { return range.convertTo0to1 (range.snapToLegalValue (parameter.convertFrom0to1 (parameter.getValue()))); };

        EXPECT_TRUE (test::pumpUntil ([&] { return std::abs (knob->getPosition() - shown()) < 1.0e-5f; }))
            << parameter.getName (100) << ": knob at " << knob->getPosition() << ", parameter at " << shown();
    }
}

} // namespace
} // namespace vorel
