#include "DetentedKnob.h"

#include <cmath>

namespace vorel
{
namespace
{
constexpr float pixelsPerRange = 160.0f;
constexpr float normalPerPixel = 1.0f / pixelsPerRange;        // 0.00625
constexpr float finePerPixel = 1.0f / (4.0f * pixelsPerRange); // 0.0015625
constexpr float detentPixelsPerRange = 320.0f;
constexpr float wheelStep = 0.02f;
constexpr int popupHoldTickCount = 54; // about 1.8 s at 33 ms
constexpr float popupFadeStep = 0.1f;
constexpr int maxDetentPasses = 100000;

int nearestStep (int numSteps, float position)
{
    // Ties to even, like the host's own rounding of a choice.
    return (int) std::nearbyint ((float) (numSteps - 1) * position);
}
} // namespace

DetentedKnob::DetentedKnob (juce::RangedAudioParameter& parameterToUse, int steps, juce::StringArray labelsOfSteps,
                            juce::Colour body, float sweep, juce::StringArray labelsOfTicks, juce::Colour scale)
    : parameter (parameterToUse), numSteps (steps), stepLabels (std::move (labelsOfSteps)),
      tickLabels (std::move (labelsOfTicks)), bodyColour (body), scaleColour (scale), sweepDegrees (sweep),
      attachment (parameterToUse, [this] (float value) { parameterValueChanged (value); })
{
    // A knob strip holds 150 frames, several times larger than a knob is drawn at 100 %: each
    // frame is decoded when first shown, only as large as the window's scale needs.
    filmstrip.framesOnDemand = true;
    filmstrip.mayReduce = true;
    attachment.sendInitialUpdate();
}

DetentedKnob::~DetentedKnob()
{
    // A knob that goes away in the middle of a drag must not leave the host's gesture open.
    if (gestureActive)
    {
        gestureActive = false;
        parameter.endChangeGesture();
    }
}

void DetentedKnob::setDetents (double step, std::function<double (float)> toDisplayMap,
                               std::function<float (double)> fromDisplayMap)
{
    detents.clear();
    stepDetents = false;
    if (step > 0.0)
        detents.emplace_back (std::numeric_limits<double>::infinity(), step);
    toDisplay = std::move (toDisplayMap);
    fromDisplay = std::move (fromDisplayMap);
}

// A damaged state can leave a parameter holding "nan"; the knob then shows the default and, as
// every drag starts from the shown position, never sends a value that is not a number.
void DetentedKnob::parameterValueChanged (float value)
{
    const auto& range = parameter.getNormalisableRange();
    if (! std::isfinite (value))
        value = range.convertFrom0to1 (parameter.getDefaultValue());
    position = range.convertTo0to1 (range.snapToLegalValue (value));
    repaint();
}

float DetentedKnob::valueAt (float p) const
{
    const auto& range = parameter.getNormalisableRange();
    const auto clamped = std::isfinite (p) ? juce::jlimit (0.0f, 1.0f, p) : 0.0f;
    return range.snapToLegalValue (range.convertFrom0to1 (clamped));
}

double DetentedKnob::toDisplayValue (float value) const
{
    return toDisplay ? toDisplay (value) : (double) value;
}

void DetentedKnob::setValue (float value, bool asCompleteGesture)
{
    if (asCompleteGesture)
        attachment.setValueAsCompleteGesture (value);
    else
        attachment.setValueAsPartOfGesture (value);
}

void DetentedKnob::notifyDragState (bool active)
{
    if (onDragStateChange)
        onDragStateChange (active);
}

void DetentedKnob::notifyClick()
{
    notifyDragState (true);
    notifyDragState (false);
}

//==============================================================================
void DetentedKnob::mouseDown (const juce::MouseEvent&)
{
    dragStartPosition = position;
    lastDragDistance = 0;
    dragAnchorDistance = 0;
    inStepDrag = false;
    stepDragPixels = 0.0f;

    if (! gestureActive)
    {
        attachment.beginGesture();
        gestureActive = true;
    }

    notifyDragState (true);
    showValuePopup();
}

void DetentedKnob::mouseDrag (const juce::MouseEvent& e)
{
    if (! gestureActive)
        return;

    const auto dy = juce::roundToInt (e.position.y - e.mouseDownPosition.y);
    const auto& range = parameter.getNormalisableRange();

    if (detentSteppingAvailable() && e.mods.isCommandDown())
    {
        if (! inStepDrag)
        {
            inStepDrag = true;
            stepDragPixels = 0.0f;
        }

        stepDragPixels += (float) (lastDragDistance - dy);
        lastDragDistance = dy;

        // Pixels that do not yet reach the next detent are kept for the following events, so a
        // slow drag steps as surely as a fast one.
        while (stepDragPixels != 0.0f)
        {
            const auto direction = stepDragPixels > 0.0f ? 1 : -1;
            const auto v = nextDetentValue (direction);
            const auto distance = std::abs (range.convertTo0to1 (range.snapToLegalValue (v)) - position);
            if (distance == 0.0f)
            {
                stepDragPixels = 0.0f;
                break;
            }

            const auto needed = std::max (distance * detentPixelsPerRange, minPixelsPerDetent);
            if (needed > std::abs (stepDragPixels))
                break;

            stepDragPixels -= (float) direction * needed;
            setValue (v, false);
            showValuePopup();
        }
        return;
    }

    if (detentSteppingAvailable())
    {
        // Letting go of Ctrl continues from the stepped value instead of jumping back to where
        // the plain drag would have been.
        if (inStepDrag)
        {
            inStepDrag = false;
            dragStartPosition = position;
            dragAnchorDistance = dy;
        }
        lastDragDistance = dy;
    }

    const auto fine = fineStep > 0.0f && e.mods.isShiftDown();
    const auto perPixel = fine ? finePerPixel : normalPerPixel;
    const auto p = juce::jlimit (0.0f, 1.0f, dragStartPosition - (float) (dy - dragAnchorDistance) * perPixel);
    setNormalisedValue (p, false, fine);
}

void DetentedKnob::mouseUp (const juce::MouseEvent&)
{
    if (! gestureActive)
        return;

    gestureActive = false;
    parameter.endChangeGesture();
    notifyDragState (false);
}

void DetentedKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Only a plain left double-click resets: a double right-click (the popup-menu click) is no
    // request to lose the setting. Its gesture closes at mouse-up like any other click's.
    if (! e.mods.isLeftButtonDown() || e.mods.isPopupMenu())
        return;

    // Close the gesture the second click opened, so the reset is one complete gesture of its
    // own and the following mouse-up does nothing.
    if (gestureActive)
    {
        gestureActive = false;
        parameter.endChangeGesture();
    }

    setValue (valueAt (parameter.getDefaultValue()), true);
    notifyClick();
    showValuePopup();
}

void DetentedKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto dY = wheel.deltaY;
    if (dY == 0.0f)
        return;

    const auto direction = dY > 0.0f ? 1 : -1;

    if (detentSteppingAvailable() && e.mods.isCommandDown())
    {
        setValue (nextDetentValue (direction), ! gestureActive);
        showValuePopup();
        notifyClick();
        return;
    }

    float p;
    if (numSteps < 2)
    {
        p = juce::jlimit (0.0f, 1.0f, position + (float) direction * wheelStep);
    }
    else
    {
        const auto index = juce::jlimit (0, numSteps - 1, nearestStep (numSteps, position) + direction);
        p = (float) index / (float) (numSteps - 1);
    }

    setNormalisedValue (p, ! gestureActive, false);
    notifyClick();
}

//==============================================================================
void DetentedKnob::setNormalisedValue (float p, bool asCompleteGesture, bool fine)
{
    const auto& range = parameter.getNormalisableRange();

    if (fine && fineStep > 0.0f)
    {
        auto v = range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p));
        v = juce::jlimit (range.start, range.end, std::round (v / fineStep) * fineStep);
        p = range.convertTo0to1 (range.snapToLegalValue (v));
    }
    else if (numSteps >= 2)
    {
        p = (float) nearestStep (numSteps, p) / (float) (numSteps - 1);
    }

    setValue (valueAt (p), asCompleteGesture);
    showValuePopup();
}

float DetentedKnob::nextDetentValue (int direction) const
{
    const auto& range = parameter.getNormalisableRange();

    if (stepDetents)
    {
        if (numSteps >= 2)
        {
            const auto k = juce::jlimit (0, numSteps - 1, nearestStep (numSteps, position) + direction);
            return range.convertFrom0to1 ((float) k / (float) (numSteps - 1));
        }

        const auto span = range.end - range.start;
        const auto step = range.interval > 0.0f && span > 0.0f ? range.interval / span : 0.01f;
        return valueAt (position + (float) direction * step);
    }

    const auto dStart = toDisplayValue (range.start);
    const auto dEnd = toDisplayValue (range.end);
    const auto fallback = direction > 0 ? range.end : range.start;
    const auto f = dEnd >= dStart ? direction : -direction; // the direction in display units
    const auto t = toDisplayValue (valueAt (position));
    const auto hi = std::max (dStart, dEnd);
    const auto lo = std::min (dStart, dEnd);
    auto o = t;

    for (int pass = 0; pass < maxDetentPasses; ++pass)
    {
        auto previousUpTo = -std::numeric_limits<double>::infinity();

        for (const auto& [upTo, step] : detents)
        {
            const auto tolerance = std::isinf (upTo) ? 0.0 : std::max (std::abs (upTo), 1.0) * 1e-9;

            if (f > 0 && upTo - tolerance > o)
            {
                o = std::min ((std::floor (o / step + 1e-4) + 1.0) * step, upTo);
                break;
            }
            if (f < 0 && upTo + tolerance >= o)
            {
                o = std::max ((std::ceil (o / step - 1e-4) - 1.0) * step, previousUpTo);
                break;
            }
            previousUpTo = upTo;
        }

        const auto continuing = f > 0 ? o < hi : o > lo;
        if (! continuing)
            return fallback;

        const auto v = juce::jlimit (range.start, range.end, displayToValue (o));
        const auto result = valueAt (range.convertTo0to1 (range.snapToLegalValue (v)));

        // Only a step that moves the snapped value the wanted way counts; a coarse interval may
        // need several detents to move at all.
        if ((toDisplayValue (result) - t) * f > std::max (std::abs (t), 1.0) * 1e-9)
            return result;
    }

    return fallback;
}

float DetentedKnob::displayToValue (double x) const
{
    if (fromDisplay)
        return fromDisplay (x);
    if (! toDisplay)
        return (float) x;

    const auto& range = parameter.getNormalisableRange();
    const auto a = toDisplayValue (range.end);
    const auto b = toDisplayValue (range.start);
    double lo = 0.0, hi = 1.0;

    for (int i = 0; i < 60; ++i)
    {
        const auto mid = (lo + hi) / 2.0;
        const auto l = toDisplayValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, (float) mid)));
        if ((a >= b) == (x > l))
            lo = mid;
        else
            hi = mid;
    }

    return range.convertFrom0to1 ((float) ((lo + hi) / 2.0));
}

//==============================================================================
void DetentedKnob::showValuePopup()
{
    if (labelHeight <= 0.0f)
        return;

    popupVisible = true;
    popupAlpha = 1.0f;
    popupHoldTicks = popupHoldTickCount;
    popupPhase = 1;
    if (! isTimerRunning())
        startTimer (33);
    repaint();
}

void DetentedKnob::timerCallback()
{
    switch (popupPhase)
    {
        case 1:
            if (--popupHoldTicks <= 0)
                popupPhase = 2;
            break;

        case 2:
            // Half a step of slack: ten float steps of 0.1 need not land exactly on 0 or 1, and
            // each fade must take exactly ten ticks.
            popupAlpha -= popupFadeStep;
            if (popupAlpha <= popupFadeStep * 0.5f)
            {
                popupAlpha = 0.0f;
                popupVisible = false;
                popupPhase = 3;
            }
            break;

        case 3:
            popupAlpha += popupFadeStep;
            if (popupAlpha >= 1.0f - popupFadeStep * 0.5f)
            {
                popupAlpha = 1.0f;
                popupPhase = 0;
                stopTimer();
            }
            break;

        default: stopTimer(); break;
    }

    repaint();
}

} // namespace vorel
