/*
 * Tests how DetentedKnob turns mouse and wheel input into parameter changes: following the
 * parameter, vertical drags, Shift fine drags, stepped knobs, wheel notches, Ctrl detents,
 * double-click reset and the label-row popup timer. KnobFixture builds an 80 x 90 knob on a named
 * parameter of a test processor and sends it events at its centre. Drags carry the centre as their
 * press point, so each dragBy gives a total distance from the press rather than a step, and they
 * act only after press. GestureRecorder logs the host's begin, value and end calls, so the tests
 * check how each interaction groups its changes into gestures.
 */
#include "WidgetTestSupport.h"
#include "widgets/DetentedKnob.h"
#include "widgets/EditorPalette.h"

#include <gtest/gtest.h>

#include <limits>

namespace vorel
{
namespace
{
using test::ctrlLeft;
using test::leftButton;
using test::mouseAt;
using test::rightButton;

/** A strip-style knob on a real parameter of a processor, 80 x 90, with a label row. */
class KnobFixture : public testing::Test
{
protected:
    // numSteps 0 leaves the knob continuous; 5 makes it land on five evenly spaced positions.
    DetentedKnob& makeKnob (const juce::String& id, int numSteps = 0)
    {
        knob = std::make_unique<DetentedKnob> (params.parameter (id), numSteps, juce::StringArray(), EditorPalette::knobBody,
                                               270.0f, juce::StringArray { "-24", "0", "+24" }, EditorPalette::text);
        knob->setBounds (0, 0, 80, 90);
        knob->label = "MIX";
        knob->labelHeight = 14.0f;
        return *knob;
    }

    // Every event keeps the centre as its down position, so the knob measures drag distances from
    // there.
    void press (juce::ModifierKeys mods = leftButton) { knob->mouseDown (mouseAt (*knob, centre, mods, centre)); }
    void dragBy (float dy, juce::ModifierKeys mods = leftButton)
    {
        // dy is the total distance from the press point, not a step since the last drag.
        knob->mouseDrag (mouseAt (*knob, centre.translated (0.0f, dy), mods, centre));
    }
    void release (juce::ModifierKeys mods = leftButton) { knob->mouseUp (mouseAt (*knob, centre, mods, centre)); }
    void wheel (float deltaY, juce::ModifierKeys mods = {}, float deltaX = 0.0f)
    {
        juce::MouseWheelDetails details {};
        details.deltaX = deltaX;
        details.deltaY = deltaY;
        knob->mouseWheelMove (mouseAt (*knob, centre, mods, centre), details);
    }
    void doubleClick (juce::ModifierKeys mods = leftButton)
    {
        // As JUCE delivers it: down, up, down (second click), double-click, up.
        knob->mouseDown (mouseAt (*knob, centre, mods, centre, 1));
        knob->mouseUp (mouseAt (*knob, centre, mods, centre, 1));
        // The last argument is the click count: 2 marks the second click of the pair.
        knob->mouseDown (mouseAt (*knob, centre, mods, centre, 2));
        knob->mouseDoubleClick (mouseAt (*knob, centre, mods, centre, 2));
        knob->mouseUp (mouseAt (*knob, centre, mods, centre, 2));
    }

    test::ProcessorParameters params;
    std::unique_ptr<DetentedKnob> knob;
    // The middle of the 80 x 90 bounds.
    const juce::Point<float> centre { 40.0f, 45.0f };
};

TEST_F (KnobFixture, FollowsItsParameterFromConstructionAndAutomation)
{
    params.set ("mix", 25.0f);
    auto& k = makeKnob ("mix");
    // "mix" runs from 0 to 100, so 25 is the position 0.25.
    EXPECT_FLOAT_EQ (k.getPosition(), 0.25f);

    params.set ("mix", 80.0f); // on the message thread the attachment updates at once
    EXPECT_FLOAT_EQ (k.getPosition(), 0.8f);
}

TEST_F (KnobFixture, AParameterHoldingNanShowsTheDefaultAndDragsFromThere)
{
    auto& k = makeKnob ("attack"); // default 0.5
    // A NaN written straight into the parameter must not reach the knob's position.
    params.parameter ("attack").setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (k.getPosition(), 0.5f);

    press();
    dragBy (-16.0f);
    release();
    // 16 of the 160 pixels that cover the range add 0.1 to the default 0.5.
    EXPECT_NEAR (params.get ("attack"), 0.6f, 1e-6f);
}

struct DragCase
{
    float startValue;
    // Each entry is the total distance from the press point, as JUCE reports it.
    std::vector<float> drags; // successive distances from the press point; up is negative
    float expectedValue;
};

void PrintTo (const DragCase& c, std::ostream* os)
{
    *os << "from " << c.startValue << " to " << c.expectedValue;
}

class KnobDrag : public KnobFixture, public testing::WithParamInterface<DragCase>
{
};

// "attack" is continuous from 0 to 1, so the value is the position.
TEST_P (KnobDrag, VerticalDragsCover160PixelsForTheWholeRange)
{
    const auto& c = GetParam();
    params.set ("attack", c.startValue);
    makeKnob ("attack");

    press();
    for (auto dy : c.drags)
        dragBy (dy);
    release();

    // Cases worked out: -16 is 0.1 of 160 pixels; -40 then 0 goes back to the start value because
    // the total counts, not each step; +400 clamps at 0; -8.4 rounds to 8 pixels, 0.05, so 0.2
    // becomes 0.25.
    EXPECT_NEAR (params.get ("attack"), c.expectedValue, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P (Distances, KnobDrag,
                          testing::Values (DragCase { 0.0f, { -160.0f }, 1.0f },
                                           DragCase { 0.0f, { -160.0f, -240.0f }, 1.0f }, // further up stays at the top
                                           DragCase { 1.0f, { 80.0f }, 0.5f }, DragCase { 0.5f, { -16.0f }, 0.6f },
                                           DragCase { 0.5f, { -40.0f, 0.0f }, 0.5f }, // back to the press point
                                           DragCase { 0.5f, { 400.0f }, 0.0f },
                                           DragCase { 0.2f, { -8.4f }, 0.25f })); // distances round to whole pixels

TEST_F (KnobFixture, ShiftDragIsFourTimesFinerAndSnapsToTheFineStep)
{
    params.set ("mix", 50.0f);
    auto& k = makeKnob ("mix");
    // Finer drags are snapped to multiples of this step, in parameter units.
    k.fineStep = 0.5f;

    press();
    dragBy (-64.0f, test::shiftLeft); // 64 / 640 of the range = 10 %
    // The comments below add 65 / 640 x 100 = 10.156 and 70 / 640 x 100 = 10.9375 to 50, then snap
    // to the nearest 0.5.
    EXPECT_NEAR (params.get ("mix"), 60.0f, 1e-4f);

    dragBy (-65.0f, test::shiftLeft); // 60.156 lands on the fine step 60.0
    EXPECT_NEAR (params.get ("mix"), 60.0f, 1e-4f);
    dragBy (-70.0f, test::shiftLeft); // 60.9375 -> 61.0
    EXPECT_NEAR (params.get ("mix"), 61.0f, 1e-4f);
    release();

    // 16 pixels on the plain 160-pixel scale add 10 %, so 50 becomes 60.
    k.fineStep = 0.0f; // without a fine step Shift changes nothing
    params.set ("mix", 50.0f);
    press();
    dragBy (-16.0f, test::shiftLeft);
    release();
    EXPECT_NEAR (params.get ("mix"), 60.0f, 1e-4f);
}

TEST_F (KnobFixture, ADragIsOneGestureFromPressToRelease)
{
    params.set ("attack", 0.5f);
    auto& k = makeKnob ("attack");
    std::vector<bool> dragStates;
    k.onDragStateChange = [&] (bool active) { dragStates.push_back (active); };
    test::GestureRecorder host (params.parameter ("attack"));

    press();
    EXPECT_TRUE (k.isGestureActive());
    // Twenty drags one pixel further each, each a new value, all inside one begin and end.
    for (int dy = -1; dy >= -20; --dy)
        dragBy ((float) dy);
    release();
    release(); // a stray second release closes nothing

    ASSERT_FALSE (host.calls.empty());
    EXPECT_EQ (host.calls.front(), "begin");
    EXPECT_EQ (host.calls.back(), "end");
    EXPECT_EQ (host.count ("begin"), 1);
    EXPECT_EQ (host.count ("end"), 1);
    EXPECT_EQ (host.count ("value"), 20);
    // The callback reports the press and the first release, not the stray one.
    EXPECT_EQ (dragStates, (std::vector<bool> { true, false }));
    EXPECT_FALSE (k.isGestureActive());
}

TEST_F (KnobFixture, DragsWithoutAPressChangeNothing)
{
    params.set ("attack", 0.5f);
    makeKnob ("attack");
    test::GestureRecorder host (params.parameter ("attack"));

    // No press came first, so neither the drag nor the release may start or end a gesture.
    dragBy (-50.0f);
    release();

    EXPECT_TRUE (host.calls.empty());
    EXPECT_FLOAT_EQ (params.get ("attack"), 0.5f);
}

TEST_F (KnobFixture, DestroyingTheKnobMidDragClosesTheGesture)
{
    params.set ("attack", 0.5f);
    makeKnob ("attack");
    test::GestureRecorder host (params.parameter ("attack"));

    press();
    dragBy (-10.0f);
    // Destroying the knob with the drag still open must send the end.
    knob.reset();

    EXPECT_EQ (host.calls, (std::vector<juce::String> { "begin", "value", "end" }));
}

//==============================================================================
TEST_F (KnobFixture, WheelMovesTwoPercentANotchAsItsOwnGesture)
{
    // "attack" runs from 0 to 1, so 2 % of the range is 0.02.
    params.set ("attack", 0.5f);
    auto& k = makeKnob ("attack");
    int clicks = 0;
    // Counts wheel moves: each reports one drag start, as its own gesture.
    k.onDragStateChange = [&] (bool active) { clicks += active ? 1 : 0; };
    test::GestureRecorder host (params.parameter ("attack"));

    // A small positive delta still makes one full notch.
    wheel (0.1f);
    EXPECT_NEAR (params.get ("attack"), 0.52f, 1e-6f);
    EXPECT_EQ (host.calls, (std::vector<juce::String> { "begin", "value", "end" }));

    wheel (-0.5f);
    wheel (-0.5f);
    // Two negative notches go from 0.52 to 0.48.
    EXPECT_NEAR (params.get ("attack"), 0.48f, 1e-6f);
    EXPECT_EQ (clicks, 3);

    params.set ("attack", 0.99f);
    wheel (1.0f);
    // 0.99 plus 0.02 clamps at the top of the range.
    EXPECT_FLOAT_EQ (params.get ("attack"), 1.0f);

    host.clear();
    // Only the vertical delta counts; a horizontal one moves nothing and opens no gesture.
    wheel (0.0f, {}, 0.7f); // horizontal only
    EXPECT_TRUE (host.calls.empty());
    EXPECT_FLOAT_EQ (params.get ("attack"), 1.0f);
}

TEST_F (KnobFixture, WheelDuringADragJoinsTheOpenGesture)
{
    params.set ("attack", 0.5f);
    makeKnob ("attack");
    test::GestureRecorder host (params.parameter ("attack"));

    press();
    wheel (1.0f);
    release();

    // The wheel's change comes inside the drag's gesture, with no second begin or end.
    EXPECT_EQ (host.calls, (std::vector<juce::String> { "begin", "value", "end" }));
}

TEST_F (KnobFixture, WheelOnASteppedKnobMovesOneStep)
{
    // The ratio choice has five entries; a five-step knob lands on each of them.
    params.set ("ratio", 1.0f);
    auto& k = makeKnob ("ratio", 5);
    // Index 1 of five entries is position 1 / 4 = 0.25.
    EXPECT_FLOAT_EQ (k.getPosition(), 0.25f);

    wheel (0.2f);
    EXPECT_FLOAT_EQ (params.get ("ratio"), 2.0f);
    wheel (-0.2f);
    // Three steps down from 2 would reach -1; the value stops at 0.
    wheel (-0.2f);
    wheel (-0.2f);
    EXPECT_FLOAT_EQ (params.get ("ratio"), 0.0f);
}

TEST_F (KnobFixture, SteppedKnobDragsLandOnSteps)
{
    params.set ("ratio", 0.0f);
    makeKnob ("ratio", 5);

    press();
    // Steps are 0.25 of the range apart: 30 / 160 = 0.1875 is 0.75 step, nearest step 1.
    dragBy (-30.0f); // 0.1875 of the range: nearest step 1 of 4
    EXPECT_FLOAT_EQ (params.get ("ratio"), 1.0f);
    // 100 / 160 = 0.625 is 2.5 steps, and the tie goes to the even step 2.
    dragBy (-100.0f); // 0.625: step 2 (2.5 ties to even)
    EXPECT_FLOAT_EQ (params.get ("ratio"), 2.0f);
    release();
}

//==============================================================================
struct DetentCase
{
    float startValue;
    // Only the sign counts: -0.1 moves a whole detent, as the last case shows.
    float wheelDeltaY;
    float expectedValue;
};

void PrintTo (const DetentCase& c, std::ostream* os)
{
    *os << c.startValue << " by " << c.wheelDeltaY;
}

class KnobDetentWheel : public KnobFixture, public testing::WithParamInterface<DetentCase>
{
};

// "mix" runs from 0 to 100 % in steps of 0.1, with a detent every 1 %.
TEST_P (KnobDetentWheel, CtrlWheelStepsToTheNextDetent)
{
    const auto& c = GetParam();
    params.set ("mix", c.startValue);
    auto& k = makeKnob ("mix");
    // With no display map the detents are every 1 in the parameter's own units.
    k.setDetents (1.0, {}, {});

    wheel (c.wheelDeltaY, juce::ModifierKeys::ctrlModifier);

    // Cases worked out: 37.4 moves up to 38, not 38.4; 38 moves a full detent to 39; 99.5 and 100
    // stop at 100; 0 and 0.3 stop at 0.
    EXPECT_NEAR (params.get ("mix"), c.expectedValue, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P (Percent, KnobDetentWheel,
                          testing::Values (DetentCase { 37.4f, 1.0f, 38.0f }, DetentCase { 38.0f, 1.0f, 39.0f },
                                           DetentCase { 38.0f, -1.0f, 37.0f }, DetentCase { 37.4f, -1.0f, 37.0f },
                                           DetentCase { 99.5f, 1.0f, 100.0f }, DetentCase { 100.0f, 1.0f, 100.0f },
                                           DetentCase { 0.0f, -1.0f, 0.0f }, DetentCase { 0.3f, -0.1f, 0.0f }));

TEST_F (KnobFixture, DetentsFollowADisplayMapThatFallsAsTheValueRises)
{
    auto& k = makeKnob ("mix");
    k.setDetents (1.0, [] (float v) { return 20.0 - v / 5.0; }, {}); // inverse found by bisection

    params.set ("mix", 0.0f);
    // The display falls as the value rises, so the wheel up moves the display from 20 to 19, value
    // 5.
    wheel (1.0f, juce::ModifierKeys::ctrlModifier);
    EXPECT_NEAR (params.get ("mix"), 5.0f, 1e-4f); // display 20 -> 19

    wheel (1.0f, juce::ModifierKeys::ctrlModifier);
    EXPECT_NEAR (params.get ("mix"), 10.0f, 1e-4f); // display 18

    params.set ("mix", 0.0f);
    wheel (-1.0f, juce::ModifierKeys::ctrlModifier);
    // From value 0, the wheel down asks for display 21, past the map's start.
    EXPECT_FLOAT_EQ (params.get ("mix"), 0.0f); // past the display's end: the range's start
}

TEST_F (KnobFixture, AnExplicitInverseMapIsUsedForDetents)
{
    auto& k = makeKnob ("grLimit");
    int inverseCalls = 0;
    k.setDetents (
        1.0, [] (float v) { return 20.0 - juce::jlimit (0.0f, 100.0f, v) / 100.0 * 20.0; },
        [&] (double d)
        {
            ++inverseCalls;
            return (float) ((20.0 - d) / 20.0 * 100.0);
        });

    // Under this map 50 % shows as 20 - 0.5 x 20 = 10.
    params.set ("grLimit", 50.0f); // 10 dB
    wheel (-1.0f, juce::ModifierKeys::ctrlModifier);
    // Display 11 inverts to (20 - 11) / 20 x 100 = 45.
    EXPECT_NEAR (params.get ("grLimit"), 45.0f, 1e-3f); // 11 dB
    // The given inverse must be called rather than a search for it.
    EXPECT_GT (inverseCalls, 0);
}

TEST_F (KnobFixture, CtrlWithoutDetentsIsAPlainWheel)
{
    params.set ("mix", 50.0f);
    makeKnob ("mix");
    // No setDetents call, so Ctrl changes nothing: a notch adds 2 % of 100.
    wheel (1.0f, juce::ModifierKeys::ctrlModifier);
    EXPECT_NEAR (params.get ("mix"), 52.0f, 1e-4f);
}

TEST_F (KnobFixture, CtrlDragStepsDetentsAndKeepsSpareDistance)
{
    params.set ("mix", 40.0f);
    auto& k = makeKnob ("mix");
    k.setDetents (1.0, {}, {});
    // One recorder spans both the Ctrl drag and the plain drag that follows.
    test::GestureRecorder host (params.parameter ("mix"));

    // Distances are from the press point, as JUCE reports them.
    press (ctrlLeft);
    dragBy (-3.0f, ctrlLeft); // one detent is max (0.01 x 320, 4) = 4 pixels
    EXPECT_NEAR (params.get ("mix"), 40.0f, 1e-4f);
    dragBy (-4.0f, ctrlLeft);
    EXPECT_NEAR (params.get ("mix"), 41.0f, 1e-4f);
    dragBy (-12.0f, ctrlLeft); // 8 pixels: two detents
    EXPECT_NEAR (params.get ("mix"), 43.0f, 1e-4f);
    dragBy (-15.0f, ctrlLeft); // 3 pixels are kept...
    EXPECT_NEAR (params.get ("mix"), 43.0f, 1e-4f);
    dragBy (-16.0f, ctrlLeft); // ...and one more makes a detent
    EXPECT_NEAR (params.get ("mix"), 44.0f, 1e-4f);
    dragBy (-8.0f, ctrlLeft); // 8 back down: two detents down
    EXPECT_NEAR (params.get ("mix"), 42.0f, 1e-4f);

    // Letting go of Ctrl continues from 42 rather than from where a plain drag of 8 pixels up
    // from 40 would be (45).
    dragBy (-8.0f, leftButton);
    EXPECT_NEAR (params.get ("mix"), 42.0f, 1e-4f);
    // 16 pixels of the 160 for the whole range add 10.
    dragBy (-24.0f, leftButton); // 16 pixels further up: +10 %
    EXPECT_NEAR (params.get ("mix"), 52.0f, 1e-4f);
    release();

    // Switching Ctrl on and off mid-drag keeps one gesture.
    EXPECT_EQ (host.count ("begin"), 1);
    EXPECT_EQ (host.count ("end"), 1);
}

//==============================================================================
TEST_F (KnobFixture, DoubleClickResetsToTheDefaultInOneCompleteGesture)
{
    params.set ("mix", 30.0f);
    auto& k = makeKnob ("mix");
    test::GestureRecorder host (params.parameter ("mix"));

    doubleClick();

    // "mix" resets to its default of 100.
    EXPECT_FLOAT_EQ (params.get ("mix"), 100.0f);
    EXPECT_FALSE (k.isGestureActive());
    // The first click's gesture, the second click's (closed by the double-click), then the reset.
    EXPECT_EQ (host.calls, (std::vector<juce::String> { "begin", "end", "begin", "end", "begin", "value", "end" }));
}

TEST_F (KnobFixture, RightDoubleClickDoesNotResetTheKnob)
{
    params.set ("mix", 30.0f);
    auto& k = makeKnob ("mix");
    test::GestureRecorder host (params.parameter ("mix"));

    doubleClick (rightButton);

    // A right double-click leaves the value alone.
    EXPECT_FLOAT_EQ (params.get ("mix"), 30.0f);
    EXPECT_FALSE (k.isGestureActive());
    EXPECT_EQ (host.count ("value"), 0);
    // Whatever gestures the right clicks open, each one is closed.
    EXPECT_EQ (host.count ("begin"), host.count ("end"));
}

//==============================================================================
TEST_F (KnobFixture, ValuePopupHoldsThenFadesOutAndTheNameFadesIn)
{
    params.set ("mix", 50.0f);
    auto& k = makeKnob ("mix");
    // The timer runs only while the popup is showing or fading.
    EXPECT_FALSE (k.isTimerRunning());

    wheel (1.0f);
    EXPECT_TRUE (k.isPopupVisible());
    EXPECT_TRUE (k.isTimerRunning());

    // The hold lasts 54 ticks in phase 1.
    for (int tick = 0; tick < 53; ++tick)
        k.timerCallback();
    EXPECT_EQ (k.getPopupPhase(), 1);
    k.timerCallback(); // the 54th tick ends the hold
    // Phase 2 fades the value out over 10 ticks, 0.1 each: five ticks leave 0.5.
    EXPECT_EQ (k.getPopupPhase(), 2);
    EXPECT_FLOAT_EQ (k.getPopupAlpha(), 1.0f);

    for (int tick = 1; tick <= 5; ++tick)
        k.timerCallback();
    EXPECT_NEAR (k.getPopupAlpha(), 0.5f, 1e-5f);
    EXPECT_TRUE (k.isPopupVisible());

    // A change during the fade shows the value again at full opacity.
    wheel (1.0f);
    // A new value during the fade goes back to the hold at full opacity.
    EXPECT_EQ (k.getPopupPhase(), 1);
    EXPECT_FLOAT_EQ (k.getPopupAlpha(), 1.0f);

    for (int tick = 0; tick < 54; ++tick)
        k.timerCallback();
    for (int tick = 0; tick < 10; ++tick)
        k.timerCallback();
    EXPECT_FALSE (k.isPopupVisible());
    // After the hold and the 10 fade ticks the value is gone; phase 3 fades the name in from 0.
    EXPECT_EQ (k.getPopupPhase(), 3);
    EXPECT_FLOAT_EQ (k.getPopupAlpha(), 0.0f);

    for (int tick = 0; tick < 10; ++tick)
        k.timerCallback();
    // 10 ticks later the name is fully shown and the timer stops.
    EXPECT_EQ (k.getPopupPhase(), 0);
    EXPECT_FLOAT_EQ (k.getPopupAlpha(), 1.0f);
    EXPECT_FALSE (k.isTimerRunning());
}

TEST_F (KnobFixture, AKnobWithoutALabelRowNeverStartsItsTimer)
{
    params.set ("mix", 50.0f);
    auto& k = makeKnob ("mix");
    // Without a label row there is nowhere to show the popup.
    k.labelHeight = 0.0f;

    press();
    dragBy (-20.0f);
    release();
    wheel (1.0f);
    doubleClick();

    // No interaction (drag, wheel or double-click) may start the timer.
    EXPECT_FALSE (k.isTimerRunning());
    EXPECT_FALSE (k.isPopupVisible());
}

TEST_F (KnobFixture, PopupShowsTheValueTextOfTheCurrentValue)
{
    params.set ("mix", 50.0f);
    auto& k = makeKnob ("mix");
    std::vector<float> asked;
    k.textFromValue = [&] (float v)
    {
        asked.push_back (v);
        return juce::String (juce::roundToInt (v)) + " %";
    };

    juce::Image image (juce::Image::ARGB, 80, 90, true);
    {
        juce::Graphics g (image);
        // With no popup the row shows the name, so textFromValue is not called.
        k.paint (g); // no popup yet: the name, no value text asked for
    }
    EXPECT_TRUE (asked.empty());

    wheel (1.0f);
    {
        juce::Graphics g (image);
        k.paint (g);
    }
    ASSERT_EQ (asked.size(), 1u);
    // The text is asked for with the value in parameter units: 50 plus 2 % of 100 is 52, not the
    // position 0.52.
    EXPECT_NEAR (asked.front(), 52.0f, 1e-4f);
}

} // namespace
} // namespace vorel
