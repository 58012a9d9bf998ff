// The display's mouse: band handles dragged, wheeled and double-clicked, channel tabs, "EXT" and
// "SOLO", what the host records of each, and the input that must be ignored (bypassed, plot not
// yet drawn, wrong button).

#include "MeterTestSupport.h"
#include "display/VorelDisplay.h"
#include "support/Snapshot.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorel
{
namespace
{
/** A parent that notes the wheel events its child passes on. */
struct WheelCatcher : juce::Component
{
    // Wheel events the display passes up land here. Tests expect 0 when a handle consumed the
    // wheel and a higher count when the display let it through.
    int wheelEvents = 0;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheelEvents; }
};

// Each test gets a fresh processor and a display parented to a WheelCatcher. A HostRecorder logs
// host traffic as strings such as "begin scEqGain1", "set scEqGain1" and "end scEqGain1", which
// the tests count.
class DisplayMouse : public testing::Test
{
protected:
    VorelProcessor processor;
    WheelCatcher parent;
    // Members are destroyed in reverse order of declaration, so the display goes before its parent
    // and the processor outlives both the display and the recorder.
    std::unique_ptr<VorelDisplay> display = std::make_unique<VorelDisplay> (processor);
    test::HostRecorder host { processor };

    void SetUp() override
    {
        // With the timer stopped, ticks happen only through explicit timerCallback calls, so page
        // changes and readouts move exactly when a test says.
        display->stopTimer();
        parent.setSize (300, 300);
        parent.addAndMakeVisible (*display);
        // At 124 x 104 the display lays out a plot of (7, 6, 110, 78) and a header of (4, 86, 116,
        // 14), as the page snapshot test in DisplayTests checks.
        display->setBounds (10, 10, 124, 104);
        // Page 2 is the SC EQ page, the only one with band handles and the EXT and SOLO buttons.
        // Handles can be hit only after the page has been painted.
        showPage (2);
        // Clears the events from the setup's own parameter write, so every count in a test starts
        // at zero.
        host.events.clear();
    }

    void showPage (int page)
    {
        // The display reads "dispMode" only at a tick, and the snapshot paints it so that the plot
        // and header areas exist for hit tests.
        test::setValue (processor, "dispMode", (float) page);
        display->timerCallback();
        test::snapshot (*display);
    }

    juce::Point<float> handle (int band) const
    {
        // Uses the same frequency and gain mappings the display draws with, so a press here lands
        // on the centre of the band's handle.
        const auto plot = display->getPlotArea();
        return { frequencyToX (display->getBandFrequency (band), plot), gainToY (display->getBandGain (band), plot) };
    }

    juce::Point<float> headerPoint (float dx, float dy) const
    {
        // An offset of (9, 6) falls inside tab 0, which sits at (6, 87, 15, 12). An offset of (26,
        // 6) lies past it, and the tests use that point as tab 1.
        return display->getHeaderArea().getTopLeft() + juce::Point<float> (dx, dy);
    }
    juce::Point<float> extButton() const
    {
        // With the header's right edge at 120 this is (72, 92), near the top of the header strip.
        return { display->getHeaderArea().getRight() - 48.0f, display->getHeaderArea().getY() + 6.0f };
    }
    juce::Point<float> soloButton() const
    {
        return { display->getHeaderArea().getRight() - 17.0f, display->getHeaderArea().getY() + 6.0f };
    }

    // Defaults to the left button. Tests pass alt, right or middle here to check that those
    // presses are ignored.
    void press (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
    {
        display->mouseDown (test::mouseEventAt (*display, p, mods));
    }

    // A full press, one move and release. It yields one begin, one set and one end for each of the
    // band's two parameters.
    void drag (int band, juce::Point<float> to)
    {
        press (handle (band));
        display->mouseDrag (test::mouseEventAt (*display, to));
        display->mouseUp (test::mouseEventAt (*display, to));
    }

    void doubleClick (juce::Point<float> p, bool alt = false)
    {
        const auto mods =
            juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | (alt ? juce::ModifierKeys::altModifier : 0));
        // The click count of 2 marks the event as a double click. Alt switches the reset from gain
        // to Q.
        display->mouseDoubleClick (test::mouseEventAt (*display, p, mods, 2));
    }

    void wheel (juce::Point<float> p, float delta, bool smooth = false, bool shift = false)
    {
        const auto mods = shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys();
        // Smooth marks trackpad-style deltas, which accumulate across events. Non-smooth deltas
        // make one step per event whatever their size. Shift selects the fine step.
        display->mouseWheelMove (test::mouseEventAt (*display, p, mods), test::wheelDelta (delta, smooth));
    }

    float value (const juce::String& id) { return test::valueOf (processor, id); }
};

//==============================================================================
TEST_F (DisplayMouse, DragSetsFrequencyAndGainInsideOneGesturePair)
{
    const auto plot = display->getPlotArea();
    // The target is 150 Hz at +6 dB, mapped forward so that the drag should land on those values
    // within rounding.
    const juce::Point<float> target { frequencyToX (150.0, plot), gainToY (6.0, plot) };

    press (handle (0));
    // The press alone opens both gestures, for gain and frequency, before any movement.
    EXPECT_EQ (display->getDragBand(), 0);
    EXPECT_EQ (host.count ("begin scEqGain1"), 1);
    EXPECT_EQ (host.count ("begin scEqFreq1"), 1);

    display->mouseDrag (test::mouseEventAt (*display, target));
    EXPECT_NEAR (value ("scEqFreq1"), 150.0f, 1.0f);
    EXPECT_NEAR (value ("scEqGain1"), 6.0f, 0.1f);
    // Below 1 kHz the readout shows whole hertz and a signed gain with one decimal, for example
    // "150Hz +6.0dB".
    EXPECT_EQ (display->getReadoutText(), juce::String (juce::roundToInt (value ("scEqFreq1"))) + "Hz +6.0dB");

    display->mouseUp (test::mouseEventAt (*display, target));
    EXPECT_EQ (display->getDragBand(), -1);
    EXPECT_EQ (host.count ("end scEqGain1"), 1);
    EXPECT_EQ (host.count ("end scEqFreq1"), 1);
    // The last event is an end, so no set arrives after its gesture closed.
    EXPECT_EQ (host.events.back().startsWith ("end "), true);
    // One move writes each of the two parameters once.
    EXPECT_EQ (host.countOf ("set"), 2);
}

struct HandleDragCase
{
    const char* name;
    int band;
    // For example, x = 0.5 lies at the plot's middle column, and y = 0.5 lies on the 0 dB line at
    // 45.
    float x, y; // in plot fractions; beyond 0..1 lies outside the plot
    // The values expected after clamping: frequency within 0.6 Hz and gain exactly.
    float frequency, gain;
};

// Makes test names and failure output show the case name instead of the struct's raw bytes.
void PrintTo (const HandleDragCase& c, std::ostream* os)
{
    *os << c.name;
}

class DisplayDragLimits : public DisplayMouse, public testing::WithParamInterface<HandleDragCase>
{
};

TEST_P (DisplayDragLimits, StayInsideTheBandRanges)
{
    const auto& c = GetParam();
    const auto plot = display->getPlotArea();
    // Turns plot fractions into display coordinates. For plot (7, 6, 110, 78), x = 3.0 gives 337,
    // far right of the plot.
    drag (c.band, { plot.getX() + c.x * plot.getWidth(), plot.getY() + c.y * plot.getHeight() });

    const auto n = juce::String (c.band + 1);
    EXPECT_NEAR (value ("scEqFreq" + n), c.frequency, 0.6f);
    // Clamped gains sit exactly on the limit, so an exact float comparison holds.
    EXPECT_FLOAT_EQ (value ("scEqGain" + n), c.gain);
    // Even a drag pinned at a limit opens and closes both gestures exactly once.
    EXPECT_EQ (host.countOf ("begin"), 2);
    EXPECT_EQ (host.countOf ("end"), 2);
}

// Band 1 is held within 30 to 300 Hz and band 4 within 2 to 18 kHz. Gain is held to plus or minus
// 12 dB. Unclamped positions follow 20 * 1000^x: x = 0.4 gives about 317 Hz and x = 0.6 about 1262
// Hz.
const HandleDragCase dragCases[] = {
    { "lowBandFarRight", 0, 3.0f, 0.5f, 300.0f, 0.0f },   { "lowBandFarLeft", 0, -2.0f, 0.5f, 30.0f, 0.0f },
    { "highBandFarLeft", 3, -1.0f, 0.5f, 2000.0f, 0.0f }, { "highBandFarRight", 3, 5.0f, 0.5f, 18000.0f, 0.0f },
    { "aboveThePlot", 1, 0.4f, -0.5f, 317.0f, 12.0f },    { "belowThePlot", 2, 0.6f, 1.7f, 1262.0f, -12.0f },
};

INSTANTIATE_TEST_SUITE_P (Ranges, DisplayDragLimits, testing::ValuesIn (dragCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (DisplayMouse, ReadoutShowsFrequencyAndGainWhileDragging)
{
    struct Case
    {
        int band;
        float frequency, gain;
        const char* text;
    };
    // From 1000 Hz up the readout shows kHz with two decimals, so 1500 becomes "1.50kHz". 999
    // stays in whole hertz, and zero gain still carries a plus sign.
    const Case cases[] = { { 2, 1500.0f, 3.0f, "1.50kHz +3.0dB" },
                           { 0, 80.0f, -2.5f, "80Hz -2.5dB" },
                           { 1, 1000.0f, 0.0f, "1.00kHz +0.0dB" },
                           { 1, 999.0f, 0.0f, "999Hz +0.0dB" } };

    for (const auto& c : cases)
    {
        const auto n = juce::String (c.band + 1);
        test::setValue (processor, "scEqFreq" + n, c.frequency);
        test::setValue (processor, "scEqGain" + n, c.gain);
        test::snapshot (*display);
        press (handle (c.band));
        EXPECT_EQ (display->getReadoutText(), c.text);
        display->mouseUp (test::mouseEventAt (*display, handle (c.band)));
        // Releasing the handle clears the readout.
        EXPECT_EQ (display->getReadoutText(), "");
    }
}

//==============================================================================
struct WheelCase
{
    const char* name;
    float startQ;
    float delta;
    bool shift;
    float expectedQ;
};

void PrintTo (const WheelCase& c, std::ostream* os)
{
    *os << c.name;
}

// One test per WheelCase. Each case starts Q on band 1 from startQ.
class DisplayWheelSteps : public DisplayMouse, public testing::WithParamInterface<WheelCase>
{
};

// Q moves on a grid of tenths: 0.707 + 0.4 lands on 1.1, not on a whole number.
TEST_P (DisplayWheelSteps, StepQOnAGridOfTenths)
{
    const auto& c = GetParam();
    test::setValue (processor, "scEqQ1", c.startQ);
    // Clears the events from setting the start value, so only the wheel's gesture is counted.
    host.events.clear();

    // A single non-smooth event: the small delta of -0.1 in "downFromTwo" still moves one full
    // step.
    wheel (handle (0), c.delta, false, c.shift);

    EXPECT_NEAR (value ("scEqQ1"), c.expectedQ, 1e-4f);
    // Each wheel step is a separate begin and end pair around its one write.
    EXPECT_EQ (host.count ("begin scEqQ1"), 1);
    EXPECT_EQ (host.count ("end scEqQ1"), 1);
    EXPECT_EQ (display->getQReadoutBand(), 0);
    // A step puts the Q readout on the wheeled band with a tick count of 30. A gain reset by
    // double click sets the count to 0.
    EXPECT_EQ (display->getQReadoutTicks(), 30);
    // Q is shown with one decimal, for example "Q 1.1".
    EXPECT_EQ (display->getReadoutText(), "Q " + juce::String (c.expectedQ, 1));
    // A handle under the pointer keeps the wheel from the parent.
    EXPECT_EQ (parent.wheelEvents, 0);
}

const WheelCase wheelCases[] = {
    { "upFromDefault", 0.707f, 0.5f, false, 1.1f }, { "upFineFromDefault", 0.707f, 0.5f, true, 0.8f },
    { "downToTheFloor", 0.3f, -0.5f, false, 0.1f }, { "upToTheCeiling", 23.9f, 0.5f, false, 24.0f },
    { "downFromTwo", 2.0f, -0.1f, false, 1.6f },
};

INSTANTIATE_TEST_SUITE_P (Notched, DisplayWheelSteps, testing::ValuesIn (wheelCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (DisplayMouse, SmoothWheelCarriesPartStepsUntilTheDirectionTurns)
{
    test::setValue (processor, "scEqQ2", 0.9f);

    // Three smooth deltas of 0.03 sum to 0.09, short of a step, so nothing is written and no
    // gesture opens.
    for (int i = 0; i < 3; ++i)
        wheel (handle (1), 0.03f, true);

    EXPECT_FLOAT_EQ (value ("scEqQ2"), 0.9f);
    EXPECT_EQ (host.countOf ("begin"), 0);

    wheel (handle (1), 0.03f, true);
    // The fourth delta brings the sum to 0.12, which makes one 0.4 step from 0.9 to 1.3. The 0.02
    // left over is carried.
    EXPECT_NEAR (value ("scEqQ2"), 1.3f, 1e-4f);

    wheel (handle (1), 0.09f, true); // 0.02 carried: one more step
    EXPECT_NEAR (value ("scEqQ2"), 1.7f, 1e-4f);

    wheel (handle (1), 0.05f, true);
    wheel (handle (1), -0.07f, true); // turning discards the carried 0.05
    EXPECT_NEAR (value ("scEqQ2"), 1.7f, 1e-4f);
    wheel (handle (1), -0.04f, true);
    // After the turn only the new direction counts: -0.07 - 0.04 = -0.11 makes one step down, from
    // 1.7 to 1.3.
    EXPECT_NEAR (value ("scEqQ2"), 1.3f, 1e-4f);
    // Three steps were taken, so there are three gestures. Events that made no step open none.
    EXPECT_EQ (host.countOf ("begin"), 3);
    EXPECT_EQ (parent.wheelEvents, 0) << "a handle consumes the wheel even when it makes no step";
}

TEST_F (DisplayMouse, WheelAwayFromHandlesScrollsTheParent)
{
    // (60, 20) is on the plot but away from every handle, so the wheel passes to the parent.
    wheel ({ 60.0f, 20.0f }, 0.5f);
    EXPECT_EQ (parent.wheelEvents, 1);

    press (handle (0)); // while dragging the wheel is the parent's too
    // With a drag open the wheel does not touch Q and goes to the parent.
    wheel (handle (0), 0.5f);
    EXPECT_EQ (parent.wheelEvents, 2);
    display->mouseUp (test::mouseEventAt (*display, handle (0)));

    // The curve page has no handles, so band 1's Q keeps its default of 0.707.
    showPage (0);
    wheel (handle (0), 0.5f);
    EXPECT_EQ (parent.wheelEvents, 3);
    EXPECT_FLOAT_EQ (value ("scEqQ1"), 0.707f);
}

//==============================================================================
TEST_F (DisplayMouse, DoubleClickResetsGainAndAltDoubleClickResetsQ)
{
    test::setValue (processor, "scEqGain2", 7.0f);
    test::setValue (processor, "scEqQ2", 5.0f);
    // Painted again after the new values, so the handle of band 2 is hit where it now sits.
    test::snapshot (*display);
    host.events.clear();

    doubleClick (handle (1));
    // A plain double click returns the gain to 0 dB as one gesture.
    EXPECT_EQ (value ("scEqGain2"), 0.0f);
    EXPECT_EQ (host.count ("begin scEqGain2"), 1);
    EXPECT_EQ (host.count ("end scEqGain2"), 1);
    // Resetting the gain puts the Q readout's tick count at 0.
    EXPECT_EQ (display->getQReadoutTicks(), 0);

    test::snapshot (*display);
    doubleClick (handle (1), true);
    // Alt plus double click resets Q. Band 2's default is 0.9, while band 1's default is 0.707.
    EXPECT_FLOAT_EQ (value ("scEqQ2"), 0.9f);
    EXPECT_EQ (host.count ("begin scEqQ2"), 1);
    EXPECT_EQ (display->getReadoutText(), "Q 0.9");

    doubleClick ({ 60.0f, 20.0f });
    // Two begins in all, for gain and Q. The click away from handles added none.
    EXPECT_EQ (host.countOf ("begin"), 2) << "a double click off the handles does nothing";
}

TEST_F (DisplayMouse, AltClickGrabsNothing)
{
    press (handle (0), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
    // An alt press neither starts a drag nor opens a gesture.
    EXPECT_EQ (display->getDragBand(), -1);
    EXPECT_TRUE (host.events.empty());
}

TEST_F (DisplayMouse, RightAndMiddleClicksDoNothing)
{
    // Unlinked channels (stereoMode 1) show tabs, so a tab press could change the set if right or
    // middle clicks were honoured.
    test::setValue (processor, "stereoMode", 1.0f);
    test::snapshot (*display);
    host.events.clear();

    for (const auto button : { juce::ModifierKeys::rightButtonModifier, juce::ModifierKeys::middleButtonModifier })
    {
        const juce::ModifierKeys mods (button);
        press (handle (0), mods);
        press (headerPoint (26.0f, 6.0f), mods);
        press (extButton(), mods);
        press (soloButton(), mods);
    }

    EXPECT_EQ (display->getDragBand(), -1);
    // Set 0 is set A. The tab press was ignored.
    EXPECT_EQ (display->getSelectedSet(), 0);
    EXPECT_FALSE (processor.sidechainListen.load());
    EXPECT_TRUE (host.events.empty());
}

//==============================================================================
TEST_F (DisplayMouse, TabsChooseTheChannelSetWhenUnlinked)
{
    press (headerPoint (26.0f, 6.0f));
    // With stereoMode 0 the header has no tabs, so the press changes nothing.
    EXPECT_EQ (display->getSelectedSet(), 0) << "linked channels have no tabs";

    test::setValue (processor, "stereoMode", 2.0f);
    test::snapshot (*display);
    press (headerPoint (26.0f, 6.0f));
    EXPECT_EQ (display->getSelectedSet(), 1);

    // Set B's handles edit set B.
    test::snapshot (*display);
    host.events.clear();
    // Moves only vertically, keeping the handle's x, so only the gain changes, to +4 dB.
    drag (2, { handle (2).x, gainToY (4.0, display->getPlotArea()) });
    EXPECT_NEAR (value ("scEqGain3B"), 4.0f, 0.1f);
    // Set B's parameters carry a "B" suffix. Set A's band 3 keeps its 0 dB.
    EXPECT_EQ (value ("scEqGain3"), 0.0f);
    EXPECT_EQ (host.count ("begin scEqGain3B"), 1);

    // Tabs work on every page.
    showPage (1);
    // Offset (9, 6) is tab 0, which gives set A.
    press (headerPoint (9.0f, 6.0f));
    EXPECT_EQ (display->getSelectedSet(), 0);
    press (headerPoint (26.0f, 6.0f));
    EXPECT_EQ (display->getSelectedSet(), 1);

    // Relinking returns to set A at the next tick...
    test::setValue (processor, "stereoMode", 0.0f);
    // The return to set A happens only at a tick after the relink.
    display->timerCallback();
    EXPECT_EQ (display->getSelectedSet(), 0);
}

TEST_F (DisplayMouse, OpenDragKeepsItsSetWhenTheChannelsRelink)
{
    test::setValue (processor, "stereoMode", 1.0f);
    test::snapshot (*display);
    press (headerPoint (26.0f, 6.0f));
    ASSERT_EQ (display->getSelectedSet(), 1);

    // Opens a drag on set B's band 2 before the channels are relinked.
    press (handle (1));
    test::setValue (processor, "stereoMode", 0.0f);
    display->timerCallback();
    // While the drag is open the tick does not move the display back to set A.
    EXPECT_EQ (display->getSelectedSet(), 1);

    display->mouseUp (test::mouseEventAt (*display, handle (1)));
    display->timerCallback();
    // After the release, the next tick applies the relink.
    EXPECT_EQ (display->getSelectedSet(), 0);
}

TEST_F (DisplayMouse, ExtTogglesTheSidechainSourceAsOneGesture)
{
    // One press toggles "scSource" from 0 to 1. It is bracketed as begin, set and end, with
    // nothing between.
    press (extButton());
    EXPECT_EQ (value ("scSource"), 1.0f);
    EXPECT_EQ (host.events, (std::vector<juce::String> { "begin scSource", "set scSource", "end scSource" }));

    press (extButton());
    EXPECT_EQ (value ("scSource"), 0.0f);
    EXPECT_EQ (host.countOf ("begin"), 2);
}

TEST_F (DisplayMouse, SoloFlipsTheListenFlagWithoutAGesture)
{
    press (soloButton());
    // SOLO writes the processor's atomic listen flag directly, and each press inverts it.
    EXPECT_TRUE (processor.sidechainListen.load());
    press (soloButton());
    EXPECT_FALSE (processor.sidechainListen.load());
    EXPECT_TRUE (host.events.empty()) << "the flag is no parameter: the host hears nothing";

    showPage (0);
    press (soloButton());
    // On page 0 the press at SOLO's position is ignored.
    EXPECT_FALSE (processor.sidechainListen.load()) << "the buttons live on the SC EQ page only";
}

//==============================================================================
// Until the page has been drawn its plot is empty: a press where a handle would be, then a drag,
// must write nothing (formerly a division by the zero height put inf or NaN into the gain).
TEST_F (DisplayMouse, NothingIsGrabbedBeforeThePlotIsDrawn)
{
    // A new display that is sized but never painted has an empty plot rectangle, as the assertion
    // below confirms.
    display = std::make_unique<VorelDisplay> (processor);
    display->stopTimer();
    display->setSize (124, 104);
    display->timerCallback();
    ASSERT_EQ (display->getPlotArea(), juce::Rectangle<float>());

    // The origin and two points inside where the plot would be. Every kind of input is tried at
    // each.
    for (const auto p : { juce::Point<float> (0.0f, 0.0f), juce::Point<float> (29.0f, 45.0f), juce::Point<float> (60.0f, 45.0f) })
    {
        press (p);
        display->mouseDrag (test::mouseEventAt (*display, p.translated (0.0f, -30.0f)));
        display->mouseUp (test::mouseEventAt (*display, p));
        doubleClick (p);
        doubleClick (p, true);
        wheel (p, 0.5f);
    }

    // No band is hit while the plot is empty.
    EXPECT_EQ (display->hitTestBand ({ 0.0f, 0.0f }), -1);
    EXPECT_TRUE (host.events.empty());

    for (int band = 1; band <= 4; ++band)
        EXPECT_EQ (value ("scEqGain" + juce::String (band)), 0.0f);
}

TEST_F (DisplayMouse, BypassedDisplayTakesNoInput)
{
    // Powering off is enough to block input. The snapshot then paints the bypassed display.
    display->setPowered (false);
    test::snapshot (*display);

    press (handle (0));
    display->mouseDrag (test::mouseEventAt (*display, { 100.0f, 10.0f }));
    display->mouseUp (test::mouseEventAt (*display, { 100.0f, 10.0f }));
    doubleClick (handle (0), true);
    press (extButton());
    press (soloButton());
    wheel (handle (0), 0.5f);

    EXPECT_EQ (display->getDragBand(), -1);
    EXPECT_TRUE (host.events.empty());
    EXPECT_FALSE (processor.sidechainListen.load());
    // The one wheel event goes to the parent, because a bypassed display consumes none.
    EXPECT_EQ (parent.wheelEvents, 1);
}

TEST_F (DisplayMouse, PowerGoingOffEndsADragInProgress)
{
    press (handle (3));
    // Band 4's press opened two gestures, for gain and frequency.
    ASSERT_EQ (host.countOf ("begin"), 2);

    display->setPowered (false);
    EXPECT_EQ (display->getDragBand(), -1);
    // Power going off closes both gestures itself, with no mouseUp.
    EXPECT_EQ (host.countOf ("end"), 2);

    display->mouseDrag (test::mouseEventAt (*display, { 10.0f, 10.0f }));
    // The drag that arrives after the power-off writes nothing.
    EXPECT_EQ (host.countOf ("set"), 0);
}

TEST_F (DisplayMouse, DestroyingTheDisplayMidDragEndsBothGestures)
{
    press (handle (2));
    display->mouseDrag (test::mouseEventAt (*display, handle (2).translated (5.0f, -5.0f)));
    ASSERT_EQ (host.countOf ("end"), 0);

    // The display's destructor closes the gestures that were still open.
    display.reset();
    EXPECT_EQ (host.count ("end scEqGain3"), 1);
    EXPECT_EQ (host.count ("end scEqFreq3"), 1);
}

TEST (DisplayMappings, StayFiniteForAnEmptyPlot)
{
    // A default rectangle has zero width and height, which a mapping that divides by them would
    // turn into inf or NaN.
    const juce::Rectangle<float> empty;

    for (const auto p : { -50.0f, 0.0f, 1e6f })
    {
        EXPECT_TRUE (std::isfinite (xToFrequency (p, empty)));
        // The frequency stays positive, so a logarithm taken of it later remains finite.
        EXPECT_GT (xToFrequency (p, empty), 0.0);
        EXPECT_TRUE (std::isfinite (yToGain (p, empty)));
        EXPECT_TRUE (std::isfinite (frequencyToX (0.0, empty)));
        EXPECT_TRUE (std::isfinite (gainToY (p, empty)));
    }

    const juce::Rectangle<float> plot { 7.0f, 6.0f, 110.0f, 78.0f };
    // The plot spans 20 Hz to 20 kHz logarithmically across x = 7 to 117. Its middle column, 62,
    // maps to sqrt(20 * 20000), about 632 Hz.
    EXPECT_FLOAT_EQ (frequencyToX (20.0, plot), 7.0f);
    EXPECT_FLOAT_EQ (frequencyToX (20000.0, plot), 117.0f);
    EXPECT_NEAR (xToFrequency (62.0f, plot), std::sqrt (20.0 * 20000.0), 1e-6);
    // 0 dB lies at the plot's vertical centre, 6 + 78 / 2 = 45. +12 dB lies 0.42 of the height
    // above it: 45 - 32.76 = 12.24.
    EXPECT_FLOAT_EQ (gainToY (0.0, plot), 45.0f);
    EXPECT_FLOAT_EQ (gainToY (12.0, plot), 45.0f - 0.42f * 78.0f);
    EXPECT_NEAR (yToGain (gainToY (-7.5, plot), plot), -7.5, 1e-5);
}

} // namespace
} // namespace vorel
