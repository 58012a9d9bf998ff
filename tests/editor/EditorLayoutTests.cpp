/*
 * Checks the editor's geometry and what its controls are bound to. Parameterised cases pin the
 * window size and every widget's rectangle for one or two strips at each UI scale. Fixture tests
 * cover how channel-count, stereo-mode and restored-scale changes reach the layout, either on the
 * next tick() or through a forced updateChannelLayout. Plain tests pin the value texts and display
 * maps the strip knobs use. Each layout case stores the scale option before open(), so the window
 * is built at that scale.
 */
#include "ModelCurves.h"
#include "editor/EditorTestSupport.h"

namespace vorel::test
{
namespace
{
using Rect = juce::Rectangle<int>;

//==============================================================================
// Window size and every widget's rectangle, for one and two strips at several scales.
struct LayoutCase
{
    // Number of main channels the editor is opened with; 1 gives one strip, anything above gives
    // two.
    int channels;
    // UI scale option in percent, stored as is, so values outside 100 to 200 can be tried.
    int uiScale;
    // Expected window size in pixels after scaling.
    int width, height;
};

class EditorLayout : public EditorFixture, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P (EditorLayout, WindowSizeAndEveryWidgetInDesignUnits)
{
    const auto c = GetParam();
    processor().options.uiScale.store (c.uiScale);
    auto& e = open (c.channels);

    EXPECT_EQ (e.getWidth(), c.width);
    EXPECT_EQ (e.getHeight(), c.height);

    // Every expected rectangle below is in design units, in the content's own coordinates before
    // its scale transform.
    const auto two = c.channels > 1;
    // x is the left edge of the column beside the strips: 300 with one strip and 588 with two. The
    // 288 step between them is the same step that separates strip A at 12 from strip B at 300.
    const auto w = two ? 744 : 456;
    const auto x = two ? 588 : 300;
    // Worked example: a scale option of 150 gives 1.25 * 1.5 = 1.875, so one strip is 456 * 1.875
    // = 855 wide and 584 * 1.875 = 1095 high, matching the table. An option of 20 clamps to 100
    // and 900 clamps to 200.
    const auto s = 1.25f * (float) juce::jlimit (100, 200, c.uiScale) / 100.0f;

    EXPECT_EQ (e.getDesignWidth(), w);
    EXPECT_EQ (e.hasTwoStrips(), two);
    // The content keeps its design size; only its transform scales it to the window.
    EXPECT_EQ (e.getContent().getBounds(), Rect (0, 0, w, 584));
    EXPECT_TRUE (e.getContent().getTransform() == juce::AffineTransform::scale (s));
    EXPECT_FLOAT_EQ (e.getAppliedScale(), s);

    // The mode button is shown only with two strips.
    EXPECT_EQ (e.getModeButton().isVisible(), two);
    EXPECT_EQ (e.getModeButton().getBounds(), Rect (x + 12, 468, 120, 24));
    EXPECT_EQ (e.getDisplay()->getBounds(), Rect (x + 10, 126, 124, 104));
    EXPECT_EQ (e.getBarMeters()->getBounds(), Rect (x + 10, 238, 124, 134));
    EXPECT_EQ (e.getInputTrimKnob()->getBounds(), Rect (x + 8, 376, 62, 84));
    EXPECT_EQ (e.getOutputTrimKnob()->getBounds(), Rect (x + 74, 376, 62, 84));
    // The three rail lamps stack downward 19 units apart, from 498.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (e.getRailLamp (i)->getBounds(), Rect (x + 42, 498 + 19 * i, 16, 16)) << "lamp " << i;
    EXPECT_EQ (e.getPowerToggle().getBounds(), Rect (x + 59, 510, 26, 30));
    // The preset buttons are compared after mapping their bounds into the content's coordinates,
    // so the check holds whatever component they sit in. The other widgets are compared with
    // getBounds() directly.
    const auto inContent = [&e] (juce::Component& c) { return e.getContent().getLocalArea (&c, c.getLocalBounds()); };
    // The preset controls are placed from the right edge w, so they move with the design width;
    // the settings button sits to their right.
    EXPECT_EQ (inContent (e.getPreviousPresetButton()), Rect (w - 273, 17, 22, 22));
    EXPECT_EQ (inContent (e.getPresetNameButton()), Rect (w - 247, 17, 170, 22));
    EXPECT_EQ (inContent (e.getNextPresetButton()), Rect (w - 73, 17, 22, 22));
    EXPECT_EQ (e.getSettingsButton().getBounds(), Rect (w - 34, 17, 22, 22));

    // Strip A starts at x0 = 12 and strip B at 300. Each strip's widgets keep the same offsets
    // from x0.
    for (int index = 0; index < (two ? 2 : 1); ++index)
    {
        SCOPED_TRACE ("strip " + std::to_string (index));
        const auto x0 = index == 0 ? 12 : 300;
        auto& strip = e.getStrip (index);
        EXPECT_EQ (strip.vuMeter->getBounds(), Rect (x0 + 64, 102, 160, 160));
        EXPECT_EQ (strip.ratioBank->getBounds(), Rect (x0 + 8, 100, 52, 165));
        EXPECT_EQ (strip.revisionBank->getBounds(), Rect (x0 + 228, 100, 52, 165));
        EXPECT_EQ (strip.inputKnob->getBounds(), Rect (x0 + 56, 279, 88, 100));
        EXPECT_EQ (strip.outputKnob->getBounds(), Rect (x0 + 144, 279, 88, 100));
        EXPECT_EQ (strip.attackKnob->getBounds(), Rect (x0 + 12, 364, 88, 100));
        EXPECT_EQ (strip.mixKnob->getBounds(), Rect (x0 + 100, 364, 88, 100));
        EXPECT_EQ (strip.releaseKnob->getBounds(), Rect (x0 + 188, 364, 88, 100));
        EXPECT_EQ (strip.scHpfKnob->getBounds(), Rect (x0 + 12, 449, 88, 100));
        EXPECT_EQ (strip.driveKnob->getBounds(), Rect (x0 + 100, 449, 88, 100));
        EXPECT_EQ (strip.grLimitKnob->getBounds(), Rect (x0 + 188, 449, 88, 100));
        EXPECT_EQ (strip.grLimitLamp->getBounds(), Rect (x0 + 204, 534, 9, 9));
        // The plate covers the two lower knob rows, from y 279 down to 549.
        EXPECT_EQ (e.getPlateBounds (index), Rect (x0 + 12, 279, 264, 270));
        for (auto* component : strip.components())
            EXPECT_TRUE (component->isVisible());
    }

    // With one strip, strip B's components still exist but must all be hidden.
    if (! two)
    {
        for (auto* component : e.getStrip (1).components())
            EXPECT_FALSE (component->isVisible());
    }
}

// Expected sizes match 456, 744 or 584 times the scale, with halves rounded to the even integer.
// At 125 %, 712.5 gives 712, while at 175 %, 997.5 gives 998.
INSTANTIATE_TEST_SUITE_P (ScalesAndStrips, EditorLayout,
                          ::testing::Values (LayoutCase { 1, 100, 570, 730 }, LayoutCase { 2, 100, 930, 730 },
                                             LayoutCase { 1, 125, 712, 912 }, LayoutCase { 2, 125, 1162, 912 },
                                             LayoutCase { 1, 150, 855, 1095 }, LayoutCase { 2, 150, 1395, 1095 },
                                             LayoutCase { 1, 175, 998, 1278 }, LayoutCase { 2, 175, 1628, 1278 },
                                             LayoutCase { 1, 200, 1140, 1460 }, LayoutCase { 2, 200, 1860, 1460 },
                                             // A value outside the range (a damaged setting) is held at its end.
                                             LayoutCase { 2, 20, 930, 730 }, LayoutCase { 1, 900, 1140, 1460 }),
                          [] (const auto& info) {
                              // Case names read like "twoStrips_scale150"; the index is not used,
                              // so each channel and scale pair must appear only once.
                              return std::string (info.param.channels == 1 ? "oneStrip" : "twoStrips") + "_scale"
                                     + std::to_string (info.param.uiScale);
                          });

//==============================================================================
using EditorChannelLayout = EditorFixture;

// A processor that was never prepared reports no channel count; the editor defaults to two strips
// at 744 * 1.25 = 930.
TEST_F (EditorChannelLayout, BeforeTheFirstPreparationTheEditorOpensWithTwoStrips)
{
    VorelProcessor fresh;
    VorelEditor e (fresh);
    EXPECT_TRUE (e.hasTwoStrips());
    EXPECT_EQ (e.getWidth(), 930);
}

// The channel count is read from the processor's meters on tick(). Going to one channel shrinks
// the window to 570 and hides the mode button and strip B; going back restores 930 and strip B.
TEST_F (EditorChannelLayout, AChannelCountChangeShowsWithinOneTick)
{
    auto& e = open (2);
    processor().meters.numMainChannels.store (1);
    tick();
    EXPECT_FALSE (e.hasTwoStrips());
    EXPECT_EQ (e.getWidth(), 570);
    EXPECT_FALSE (e.getModeButton().isVisible());
    for (auto* component : e.getStrip (1).components())
        EXPECT_FALSE (component->isVisible());

    processor().meters.numMainChannels.store (2);
    tick();
    EXPECT_EQ (e.getWidth(), 930);
    for (auto* component : e.getStrip (1).components())
        EXPECT_TRUE (component->isVisible());
}

// Stereo mode and sumSc combine into one button text. Switching between any of them keeps the
// two-strip width of 930.
TEST_F (EditorChannelLayout, ModeButtonFollowsStereoModeAndSummedSidechain)
{
    auto& e = open (2);
    EXPECT_EQ (e.getModeButton().getButtonText(), "Stereo");

    struct Step
    {
        float stereoMode, sumSc;
        const char* text;
    };
    // Step order is chosen so that each step changes at least one of the two parameters from the
    // step before.
    for (const auto& step : { Step { 2.0f, 0.0f, "Mid-Side" }, Step { 0.0f, 1.0f, "Summed S/C" },
                              Step { 1.0f, 1.0f, "Dual Mono" }, Step { 0.0f, 0.0f, "Stereo" } })
    {
        parameters.set ("stereoMode", step.stereoMode);
        parameters.set ("sumSc", step.sumSc);
        tick();
        EXPECT_EQ (e.getModeButton().getButtonText(), step.text);
        EXPECT_EQ (e.getWidth(), 930) << "the window keeps its size";
    }
}

// The window is shrunk to 10 by 10 and the mode button's bounds are cleared by hand. An unforced
// update sees no channel or mode change and leaves both alone, while a forced one lays out again:
// 930 wide, with the mode button at 588 + 12 = 600.
TEST_F (EditorChannelLayout, ForcedLayoutResizesEvenWhenNothingChanged)
{
    auto& e = open (2);
    e.setSize (10, 10);
    e.getModeButton().setBounds ({});
    e.updateChannelLayout (false);
    EXPECT_EQ (e.getWidth(), 10) << "an unforced layout with nothing changed does nothing";
    e.updateChannelLayout (true);
    EXPECT_EQ (e.getWidth(), 930);
    EXPECT_EQ (e.getModeButton().getBounds(), Rect (600, 468, 120, 24));
}

// The state is saved with a scale of 150, and the live option and window are then put back to 100
// (930 wide). Restoring the state only sets the option. Until the next tick, the applied scale
// stays 1.25, the one the window was sized for. After the tick it becomes 1.25 * 1.5 = 1.875,
// giving 1395 by 1095.
TEST_F (EditorChannelLayout, AScaleRestoredFromAStateIsAppliedOnTheNextTick)
{
    auto& e = open (2);
    juce::MemoryBlock state;
    processor().options.uiScale.store (150);
    processor().getStateInformation (state);
    processor().options.uiScale.store (100);
    e.applyUiScale();
    ASSERT_EQ (e.getWidth(), 930);

    processor().setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_EQ (processor().options.uiScale.load(), 150);
    EXPECT_FLOAT_EQ (e.getAppliedScale(), 1.25f) << "paint keeps the scale the window was sized for";

    tick();
    EXPECT_EQ (e.getWidth(), 1395);
    EXPECT_EQ (e.getHeight(), 1095);
    EXPECT_FLOAT_EQ (e.getAppliedScale(), 1.875f);
    EXPECT_TRUE (e.getContent().getTransform() == juce::AffineTransform::scale (1.875f));
}

//==============================================================================
// What the strips are bound to.
using EditorStrips = EditorFixture;

// Strip B's knobs use the same ids with a "B" suffix, but drive is bound to the single
// "saturation" id in both strips. The trims belong to the editor, not to a strip. knobs() lists
// input first and drive eighth.
TEST_F (EditorStrips, StripBEditsSetBWhileDriveAndRevisionAreShared)
{
    auto& e = open (2);
    auto& a = e.getStrip (0);
    auto& b = e.getStrip (1);
    EXPECT_EQ (a.inputKnob->getParameter().paramID, "input");
    EXPECT_EQ (b.inputKnob->getParameter().paramID, "inputB");
    EXPECT_EQ (b.grLimitKnob->getParameter().paramID, "grLimitB");
    EXPECT_EQ (a.driveKnob->getParameter().paramID, "saturation");
    EXPECT_EQ (b.driveKnob->getParameter().paramID, "saturation");
    EXPECT_EQ (e.getInputTrimKnob()->getParameter().paramID, "inputTrim");
    EXPECT_EQ (e.getOutputTrimKnob()->getParameter().paramID, "outputTrim");
    EXPECT_EQ (b.knobs()[0]->label, "INPUT");
    EXPECT_EQ (b.knobs()[7]->label, "DRIVE");
}

// stereoMode 1 unlinks the sets before the editor opens, so clicking strip B's bank changes only
// ratioB.
TEST_F (EditorStrips, BanksSetTheirChoiceInOneGestureEvenWhenUnchanged)
{
    parameters.set ("stereoMode", 1.0f); // unlinked, so ratioB changes alone
    auto& e = open (2);
    auto& ratioB = parameters.parameter ("ratioB");
    GestureRecorder recorder (ratioB);

    // Rows top to bottom: "ALL" is index 4, "4" index 0. Click the top row of strip B's bank twice.
    auto& bank = *e.getStrip (1).ratioBank;
    const auto geometry = bank.geometry();
    // The click point is half a row below the title, which is the middle of the top row.
    const auto topRowY = (float) geometry.titleHeight + geometry.rowHeight * 0.5f;
    const auto ratioA = dynamic_cast<vorel::ChoiceParameter&> (parameters.parameter ("ratio")).getIndex();
    bank.mouseDown (mouseAt (bank, { (float) bank.getWidth() / 2.0f, topRowY }));
    EXPECT_EQ (dynamic_cast<vorel::ChoiceParameter&> (ratioB).getIndex(), 4);
    // The second click picks the choice already set. It must still write it, inside its own begin,
    // value and end gesture, giving two full gestures.
    bank.mouseDown (mouseAt (bank, { (float) bank.getWidth() / 2.0f, topRowY }));
    EXPECT_EQ ((std::vector<juce::String> { "begin", "value", "end", "begin", "value", "end" }), recorder.calls);
    EXPECT_EQ (dynamic_cast<vorel::ChoiceParameter&> (parameters.parameter ("ratio")).getIndex(), ratioA)
        << "set A untouched while unlinked";

    // The bottom row of the revision bank is Rev H, the top row Rev A.
    auto& revisionBank = *e.getStrip (1).revisionBank;
    // The revision bank is clicked using the ratio bank's geometry, so both banks are taken to
    // share title and row heights.
    revisionBank.mouseDown (mouseAt (
        revisionBank, { (float) revisionBank.getWidth() / 2.0f, (float) geometry.titleHeight + geometry.rowHeight * 0.5f }));
    EXPECT_EQ (e.getRevisionIndex(), 0) << "the top row is Rev A";
}

//==============================================================================
// Value texts and display maps of the strip knobs.
struct TextCase
{
    // Formatter under test, which takes the knob's value.
    juce::String (*text) (float);
    float value;
    const char* expected;
};

class StripValueTexts : public ::testing::TestWithParam<TextCase>
{
};

TEST_P (StripValueTexts, ReadAsTheUserExpects)
{
    // Each case compares one formatter's text for one value with the expected string exactly.
    EXPECT_EQ (GetParam().text (GetParam().value), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (
    Table, StripValueTexts,
    ::testing::Values (
        TextCase { VorelEditor::gainValueText, 0.04f, "+0.0 dB" }, TextCase { VorelEditor::gainValueText, 0.0f, "0.0 dB" },
        TextCase { VorelEditor::gainValueText, -3.0f, "-3.0 dB" }, TextCase { VorelEditor::gainValueText, 3.5f, "+3.5 dB" },
        TextCase { VorelEditor::trimValueText, 18.0f, "+18.0 dB" }, TextCase { VorelEditor::scHpfValueText, 20.0f, "OFF" },
        TextCase { VorelEditor::scHpfValueText, 21.0f, "21 Hz" }, TextCase { VorelEditor::scHpfValueText, 250.0f, "250 Hz" },
        TextCase { VorelEditor::grLimitValueText, 0.0f, "OFF" }, TextCase { VorelEditor::grLimitValueText, 0.5f, "OFF" },
        TextCase { VorelEditor::grLimitValueText, 50.0f, "10 dB" }, TextCase { VorelEditor::grLimitValueText, 99.0f, "AMP" },
        TextCase { VorelEditor::grLimitValueText, 100.0f, "AMP" }, TextCase { VorelEditor::driveValueText, 0.5f, "50 %" },
        TextCase { VorelEditor::driveValueText, 0.004f, "0 %" }, TextCase { VorelEditor::driveValueText, 1.0f, "100 %" },
        TextCase { VorelEditor::mixValueText, 100.0f, "100 %" }, TextCase { VorelEditor::mixValueText, 42.5f, "42 %" }),
    [] (const auto& info) { return "case" + std::to_string (info.index); });

// Attack times under a millisecond read in microseconds and longer ones in milliseconds with one
// decimal; the display maps match the model's time functions.
TEST (StripValueTextsTimes, AttackAndReleaseFollowTheModelsTimes)
{
    // The attack map falls from SLOW to FAST; find the position of 0.5 ms by bisection.
    double lo = 0.0, hi = 1.0;
    // 100 halvings of [0, 1] leave lo just on the slow side of the position whose attack time is
    // 0.5 ms.
    for (int i = 0; i < 100; ++i)
    {
        const auto mid = 0.5 * (lo + hi);
        (attackTimeMs (mid) > 0.5 ? lo : hi) = mid;
    }
    EXPECT_EQ (VorelEditor::attackValueText ((float) lo), "500 us");
    EXPECT_EQ (VorelEditor::attackValueText (0.0f), juce::String (attackTimeMs (0.0), 1) + " ms");
    EXPECT_EQ (VorelEditor::attackValueText (1.0f), juce::String (juce::roundToInt (attackTimeMs (1.0) * 1000.0)) + " us");
    EXPECT_DOUBLE_EQ (VorelEditor::attackToDisplay (0.3f), attackTimeMs (0.3f));

    EXPECT_EQ (VorelEditor::releaseValueText (0.0f),
               juce::String (juce::roundToInt (VorelEditor::releaseDisplayMs (0.0))) + " ms");
    // Release runs the other way from its label: the minimum position is the slowest.
    EXPECT_GT (VorelEditor::releaseDisplayMs (0.0), VorelEditor::releaseDisplayMs (1.0)) << "SLOW at the minimum";
    EXPECT_DOUBLE_EQ (VorelEditor::releaseToDisplay (0.3f), VorelEditor::releaseDisplayMs (0.3f));
}

TEST (StripDisplayMaps, DriveAndLimitMapsInvertEachOther)
{
    for (float v : { 0.0f, 0.25f, 1.0f })
        EXPECT_NEAR (VorelEditor::driveFromDisplay (VorelEditor::saturationToDisplay (v)), v, 1.0e-6f);
    // The limit's display runs from 20 at value 0 down to 0 at value 100, and stays at 0 above
    // 100, as 150 shows.
    EXPECT_DOUBLE_EQ (VorelEditor::grLimitToDisplay (0.0f), 20.0);
    EXPECT_DOUBLE_EQ (VorelEditor::grLimitToDisplay (100.0f), 0.0);
    EXPECT_DOUBLE_EQ (VorelEditor::grLimitToDisplay (150.0f), 0.0);
    for (float v : { 0.0f, 30.0f, 100.0f })
        EXPECT_NEAR (VorelEditor::grLimitFromDisplay (VorelEditor::grLimitToDisplay (v)), v, 1.0e-4f);
}

} // namespace
} // namespace vorel::test
