#pragma once

#include "Filmstrip.h"
#include "PolledParameterAttachment.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace vorel
{

/** The editor's rotary control, bound to one parameter. Vertical drags turn it (160 pixels for
    the whole range), the wheel moves it by 2 % a notch, Ctrl (Command) steps from detent to
    detent, a double-click returns it to the default. Every change reaches the host inside a
    change gesture. After each change the label row shows the value text for a while, then fades
    the name back in.

    The options are plain members: the strip builder sets them right after construction. A colour
    whose alpha is 0 counts as not set and selects a default. */
class DetentedKnob : public juce::Component, public juce::Timer
{
public:
    DetentedKnob (juce::RangedAudioParameter& parameter, int numSteps, juce::StringArray stepLabels, juce::Colour bodyColour,
                  float sweepDegrees, juce::StringArray tickLabels, juce::Colour scaleColour);
    ~DetentedKnob() override;

    /** Detents every `step` display units (none when step <= 0), with the maps between the
        parameter's value and the display units the user thinks in. An empty toDisplay means the
        display value is the parameter value; an empty fromDisplay is found by bisection. */
    void setDetents (double step, std::function<double (float)> toDisplay, std::function<float (double)> fromDisplay);

    /** Sets the parameter to the value at position p (0..1), snapped to the knob's steps, or to
        fineStep when fine. Does not write the position: that follows the parameter. */
    void setNormalisedValue (float p, bool asCompleteGesture, bool fine);

    /** The parameter value of the next detent up (+1) or down (-1) from the current position. */
    float nextDetentValue (int direction) const;

    /** The parameter value whose display value is x. */
    float displayToValue (double x) const;

    /** Shows the value text in the label row, restarting the hold at full opacity. */
    void showValuePopup();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void timerCallback() override;

    // What the knob shows and does; the builder sets these.
    std::function<void (bool)> onDragStateChange;
    std::vector<std::pair<double, juce::String>> customTickLabels;
    juce::String label;
    std::function<juce::String (float)> textFromValue;
    float labelHeight = 0.0f;
    float radiusInset = 0.0f;
    float labelGap = 5.0f;
    float fixedRadius = 0.0f;
    int knobStyle = 0; // drawn body without a filmstrip: 0 disc, 1 fluted, 2 pointer
    juce::Colour labelColour, valueColour, overlayColour;
    bool showCentreLabel = false;
    bool showScaleTicks = false;
    bool showTicks = false;
    int tickCount = 11;
    bool skipEndTicks = true;
    bool tickLines = false;
    float minorTickLength = 4.0f;
    float majorTickLength = 6.0f;
    float filmstripSweepDegrees = 0.0f;
    float startAngleDegrees = std::numeric_limits<float>::quiet_NaN();
    bool hideEndStepMarks = false;
    bool showStepMarks = false;
    float tickLabelHeight = 0.0f;
    float stepLabelRadiusOffset = 0.0f;
    float stepLabelHeight = 0.0f;
    juce::Colour tickColour, tickLabelColour;
    bool tuckInnerLabels = false;
    float fineStep = 0.0f;
    float minPixelsPerDetent = 4.0f;
    bool showStepTickLabels = false;
    bool fitTickLabels = false;
    float tickLabelRadiusOffset = 0.0f;
    float centreLabelRadiusOffset = 0.0f;
    float endLabelScale = 1.0f;
    bool showPlusMinus = false;
    bool stepDetents = false; // step by the knob's positions or the range's interval, not the table

    Filmstrip filmstrip;
    float filmstripScale = 1.0f;

    // What the knob is doing, for the editor and for tests.
    float getPosition() const noexcept { return position; }
    bool isGestureActive() const noexcept { return gestureActive; }
    bool isPopupVisible() const noexcept { return popupVisible; }
    float getPopupAlpha() const noexcept { return popupAlpha; }
    int getPopupPhase() const noexcept { return popupPhase; }
    juce::RangedAudioParameter& getParameter() const noexcept { return parameter; }

private:
    void parameterValueChanged (float value);
    bool detentSteppingAvailable() const noexcept { return stepDetents || ! detents.empty(); }
    float valueAt (float p) const;
    double toDisplayValue (float value) const;
    void setValue (float value, bool asCompleteGesture);
    void notifyDragState (bool active);
    void notifyClick();

    void drawTickLabel (juce::Graphics&, int index, float angle, float distance, float baseHeight);
    void drawStepTickLabel (juce::Graphics&, int index, float angle, float distance, float baseHeight);
    juce::Point<float> pointAt (float angle, float distance) const noexcept;

    juce::RangedAudioParameter& parameter;
    int numSteps;
    juce::StringArray stepLabels, tickLabels;
    juce::Colour bodyColour, scaleColour;
    float sweepDegrees;

    float position = 0.0f;
    float dragStartPosition = 0.0f;
    std::vector<std::pair<double, double>> detents; // (upTo, step) in display units
    std::function<double (float)> toDisplay;
    std::function<float (double)> fromDisplay;
    bool inStepDrag = false;
    float stepDragPixels = 0.0f;
    int lastDragDistance = 0;
    int dragAnchorDistance = 0;
    int popupPhase = 0; // 0 idle, 1 holding, 2 fading out the value, 3 fading in the name
    bool popupVisible = false;
    int popupHoldTicks = 0;
    float popupAlpha = 1.0f;
    bool gestureActive = false;

    // Last, so it stops listening before anything it calls back into goes away.
    PolledParameterAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DetentedKnob)
};

} // namespace vorel
