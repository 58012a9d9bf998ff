// How a DetentedKnob is drawn: body (a filmstrip frame or a drawn body), tint, tick ring, step
// marks, scale labels, pointer and the label row. Angles run clockwise from straight up.

#include "DetentedKnob.h"
#include "EditorFonts.h"
#include "EditorPalette.h"

#include <cmath>
#include <tuple>

namespace vorel
{
namespace
{
// Each fallback below tests this, so a fully transparent option colour gives way to the palette or
// white default.
bool isSet (juce::Colour c) noexcept
{
    return c.getAlpha() > 0;
}

// Centres a width-by-height rectangle on a point. For example, centre (50, 40) with a 26 by 14 box
// gives x 37, y 33.
juce::Rectangle<float> boxAround (juce::Point<float> centre, float width, float height)
{
    return { centre.x - width * 0.5f, centre.y - height * 0.5f, width, height };
}

void drawRadialLine (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, float thickness)
{
    g.drawLine ({ from, to }, thickness);
}
} // namespace

// Angle 0 points straight up and angles grow clockwise, because screen y grows downward: x uses
// sin and y subtracts cos. For example, angle π/2 at distance 10 lands at (cx + 10, cy). The
// centre is always the component's centre.
juce::Point<float> DetentedKnob::pointAt (float angle, float distance) const noexcept
{
    const auto cx = (float) getWidth() * 0.5f, cy = (float) getHeight() * 0.5f;
    return { cx + distance * std::sin (angle), cy - distance * std::cos (angle) };
}

// Layers are painted in order and each overdraws the one before: body, tint, ticks and marks,
// scale labels, pointer, then the label row. The pointer therefore stays visible above the tint.
void DetentedKnob::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto cx = w * 0.5f, cy = h * 0.5f;
    const juce::Point<float> centre (cx, cy);

    // A NaN start angle means the sweep is centred on straight up. With a sweep of 270 degrees it
    // runs from -135 to +135.
    const auto start = juce::degreesToRadians (std::isnan (startAngleDegrees) ? -sweepDegrees * 0.5f : startAngleDegrees);
    const auto sweep = juce::degreesToRadians (sweepDegrees);
    const auto pointerAngle = start + position * sweep;

    const auto stepLabelsMode = numSteps >= 2 && stepLabels.size() == numSteps;
    const auto threeLabelsMode = numSteps == 0 && tickLabels.size() == 3;
    const auto customLabelsMode = numSteps == 0 && ! customTickLabels.empty();
    // The margin keeps room outside the body for ticks and labels. It is 24 px with plus and minus
    // signs, 17 px with any label mode and 10 px otherwise.
    const auto margin = showPlusMinus ? 24.0f : (stepLabelsMode || threeLabelsMode || customLabelsMode ? 17.0f : 10.0f);
    // For example, a 100 by 80 component with a 10 px margin and no inset gives r = 40 - 10 = 30.
    // fixedRadius, when positive, ignores the size.
    const auto r = fixedRadius > 0.0f ? fixedRadius : std::min (w, h) * 0.5f - (margin + radiusInset);
    // The position is rounded to the nearest step. With 5 steps and position 0.6, 4 × 0.6 = 2.4
    // gives step 2. An unstepped knob gets -1, so no index ever matches.
    const auto currentStep = numSteps >= 2 ? (int) std::nearbyint ((float) (numSteps - 1) * position) : -1;
    const auto& range = parameter.getNormalisableRange();

    // 1-2: the body.
    const auto fromFilmstrip = filmstrip.isUsable();
    if (fromFilmstrip)
    {
        auto v = position;
        // This maps the pointer angle into the filmstrip's own sweep, which is centred on straight
        // up, then clamps it to 0..1. For example, a 300-degree strip with the pointer at -135
        // degrees gives (150 - 135) / 300 = 0.05.
        if (filmstripSweepDegrees > 0.0f)
            v = juce::jlimit (0.0f, 1.0f,
                              (filmstripSweepDegrees * 0.5f + juce::radiansToDegrees (pointerAngle)) / filmstripSweepDegrees);
        // The frame box is 2.2 r wide, so the filmstrip spans more than the drawn body's radius.
        filmstrip.draw (g, boxAround (centre, 2.2f * r, 2.2f * r), v, filmstripScale);
    }
    else if (knobStyle == 1)
    {
        juce::Path flutes;
        // There are 85 points for 84 segments, and the last point returns to angle 2π. The cos(7θ)
        // term swings the radius between 0.955 r and r, giving seven lobes.
        for (int i = 0; i <= 84; ++i)
        {
            const auto theta = juce::MathConstants<float>::twoPi * (float) i / 84.0f;
            const auto point = pointAt (theta, r * (0.955f + 0.045f * std::cos (7.0f * theta)));
            if (i == 0)
                flutes.startNewSubPath (point);
            else
                flutes.lineTo (point);
        }
        flutes.closeSubPath();
        g.setGradientFill ({ juce::Colour (0xff2c2f35), cx, cy - r, juce::Colour (0xff121418), cx, cy + r, false });
        g.fillPath (flutes);
        g.setColour (juce::Colour (0xff0b0c0f));
        g.strokePath (flutes, juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered));

        // The inner cap is 0.66 r. Its radial gradient is centred up and to the left of the knob
        // centre.
        const auto q = 0.66f * r;
        g.setGradientFill ({ juce::Colour (0xff383c44), cx - 0.35f * q, cy - 0.55f * q, juce::Colour (0xff16181c), cx + 0.45f * q,
                             cy + 0.75f * q, true });
        g.fillEllipse (boxAround (centre, 2.0f * q, 2.0f * q));
        g.setColour (juce::Colour (0xff0b0c0f));
        g.drawEllipse (boxAround (centre, 2.0f * q, 2.0f * q), 1.0f);
    }
    else if (knobStyle == 2)
    {
        // The body is a teardrop whose tip sits at 1.04 r above the centre. It is built pointing
        // up and then rotated by the pointer angle, so the whole shape turns with the value.
        const auto s = 0.62f * r;
        juce::Path body;
        body.startNewSubPath (cx, cy - 1.04f * r);
        body.quadraticTo (cx + 0.8f * s, cy - 0.85f * s, cx + s, cy);
        body.cubicTo (cx + s, cy + 0.88f * s, cx + 0.55f * s, cy + s, cx, cy + s);
        body.cubicTo (cx - 0.55f * s, cy + s, cx - s, cy + 0.88f * s, cx - s, cy);
        body.quadraticTo (cx - 0.8f * s, cy - 0.85f * s, cx, cy - 1.04f * r);
        body.closeSubPath();
        body.applyTransform (juce::AffineTransform::rotation (pointerAngle, cx, cy));
        g.setGradientFill ({ juce::Colour (0xff32363d), cx, cy - r, juce::Colour (0xff111317), cx, cy + r, false });
        g.fillPath (body);
        g.setColour (juce::Colour (0xff0b0c0f));
        g.strokePath (body, juce::PathStrokeType (1.2f));

        const auto q = 0.3f * r;
        g.setGradientFill ({ juce::Colour (0xff3a3e46), cx - 0.4f * q, cy - 0.6f * q, juce::Colour (0xff17191d), cx + 0.5f * q,
                             cy + 0.8f * q, true });
        g.fillEllipse (boxAround (centre, 2.0f * q, 2.0f * q));
    }
    else
    {
        g.setColour (bodyColour);
        g.fillEllipse (boxAround (centre, 2.0f * r, 2.0f * r));
        g.setColour (EditorPalette::knobRim);
        g.drawEllipse (boxAround (centre, 2.0f * r, 2.0f * r), 1.0f);
    }

    // 3: the tint.
    if (isSet (overlayColour))
    {
        // Over a filmstrip the tint disc is 1.05 r. Over a drawn body it is exactly r.
        const auto tintRadius = fromFilmstrip ? 1.05f * r : r;
        g.setColour (overlayColour);
        g.fillEllipse (boxAround (centre, 2.0f * tintRadius, 2.0f * tintRadius));
    }

    // 4: the tick ring.
    if (showTicks && ! showStepMarks && tickCount >= 2)
    {
        // Without a tick colour the ring uses white at alpha 209.
        g.setColour (isSet (tickColour) ? tickColour : juce::Colours::white.withAlpha ((juce::uint8) 209));
        const auto last = tickCount - 1;
        for (int i = 0; i <= last; ++i)
        {
            if (skipEndTicks && (i == 0 || i == last))
                continue;

            // The ticks divide the sweep evenly. With 11 ticks, last is 10, so i = 5 falls at
            // start + sweep / 2.
            const auto angle = start + (float) i * sweep / (float) last;
            if (! tickLines)
            {
                // Each dot sits 6 px outside the rim, with a radius of 5 % of r but never under
                // 1.1 px.
                const auto dot = std::max (0.05f * r, 1.1f);
                g.fillEllipse (boxAround (pointAt (angle, r + 6.0f), 2.0f * dot, 2.0f * dot));
            }
            else
            {
                // The middle tick is major only when the count is odd, because only then does a
                // tick land exactly mid-sweep. With skipEndTicks on, the end majors are never
                // drawn.
                const auto major = i == 0 || i == last || (tickCount % 2 == 1 && i == last / 2);
                const auto length = major ? majorTickLength : minorTickLength;
                drawRadialLine (g, pointAt (angle, r + 3.0f), pointAt (angle, r + 3.0f + length), 1.0f);
            }
        }
    }

    // 5: step marks.
    if (showStepMarks)
    {
        // An unstepped knob still gets 7 marks. None of them is current, so none is highlighted.
        const auto n = numSteps >= 2 ? numSteps : 7;
        const auto current = numSteps >= 2 ? currentStep : -1;
        const auto base = isSet (tickLabelColour) ? tickLabelColour : juce::Colours::white;

        for (int i = 0; i < n; ++i)
        {
            const auto isEnd = i == 0 || i == n - 1;
            const auto major = isEnd || (showCentreLabel && n % 2 == 1 && i == n / 2);
            const auto isCurrent = i == current;
            // With hideEndStepMarks set, an end mark is skipped unless it is the current step.
            if (isEnd && hideEndStepMarks && ! isCurrent)
                continue;

            const auto angle = start + (float) i * sweep / (float) (n - 1);
            // The current step uses the accent colour. Other marks use alpha 217 when major and
            // 128 when minor.
            g.setColour (isCurrent ? EditorPalette::accent : base.withAlpha ((juce::uint8) (major ? 217 : 128)));
            drawRadialLine (g, pointAt (angle, r + 3.0f), pointAt (angle, major ? r + 9.0f : r + 6.0f),
                            isCurrent ? 1.6f : (major ? 1.3f : 0.9f));
        }
    }

    // 6: scale labels, the first kind that applies.
    const auto autoTickHeight = tickLabelHeight > 0.0f ? tickLabelHeight : juce::jlimit (7.0f, 9.0f, 0.34f * r);
    // This is an else-if chain: step labels win, then plain step ticks, then custom labels, then
    // the three-label scale.
    if (stepLabelsMode)
    {
        // The colour is chosen in order: an explicit tick-label colour, then brighter shades of
        // the scale colour, then the palette. The selected step is always drawn brighter or in the
        // accent colour.
        juce::Colour selected, normal;
        if (isSet (tickLabelColour))
        {
            selected = EditorPalette::accent;
            normal = tickLabelColour;
        }
        else if (isSet (scaleColour))
        {
            selected = scaleColour.brighter (0.55f);
            normal = scaleColour.brighter (0.15f);
        }
        else
        {
            selected = EditorPalette::accentBright;
            normal = EditorPalette::scaleLabel;
        }

        const auto distance = r + 14.0f + stepLabelRadiusOffset;
        const auto height = stepLabelHeight > 0.0f ? stepLabelHeight : juce::jlimit (7.5f, 10.5f, 0.3f * r);
        for (int i = 0; i < numSteps; ++i)
        {
            const auto angle = start + (float) i * sweep / (float) (numSteps - 1);
            g.setColour (i == currentStep ? selected : normal);
            // fitFont shrinks any label wider than 25 px so it fits the 26 px box, never below 6
            // px high.
            g.setFont (fitFont (stepLabels[i], 25.0f, height));
            g.drawText (stepLabels[i], boxAround (pointAt (angle, distance), 26.0f, 14.0f), juce::Justification::centred, false);
        }

        if (showPlusMinus)
        {
            g.setFont (makeFont (juce::jlimit (9.0f, 13.0f, 0.42f * r), true));
            g.setColour (normal);
            // The signs sit one step either side of the middle and 9 px further out. For example,
            // 5 steps puts "-" at step 1 and "+" at step 3.
            const auto stepAngle = [&] (int i) { return start + (float) i * sweep / (float) (numSteps - 1); };
            g.drawText ("-", boxAround (pointAt (stepAngle (numSteps / 2 - 1), distance + 9.0f), 16.0f, 16.0f),
                        juce::Justification::centred, false);
            g.drawText ("+", boxAround (pointAt (stepAngle (numSteps / 2 + 1), distance + 9.0f), 16.0f, 16.0f),
                        juce::Justification::centred, false);
        }
    }
    else if (numSteps >= 2 && ! showStepMarks)
    {
        // A stepped knob without its own labels gets a 5 px tick for each step. The current step
        // is thicker and in the accent colour.
        for (int i = 0; i < numSteps; ++i)
        {
            const auto angle = start + (float) i * sweep / (float) (numSteps - 1);
            const auto isCurrent = i == currentStep;
            g.setColour (isCurrent ? EditorPalette::accent : EditorPalette::scaleTick);
            drawRadialLine (g, pointAt (angle, r + 3.0f), pointAt (angle, r + 8.0f), isCurrent ? 2.2f : 1.3f);
        }
    }
    else if (customLabelsMode)
    {
        g.setFont (makeFont (juce::jlimit (6.5f, 8.5f, 0.3f * r), false));
        g.setColour (isSet (tickLabelColour) ? tickLabelColour
                                             : (isSet (scaleColour) ? scaleColour.brighter (0.35f) : EditorPalette::scaleLabel));
        for (const auto& [value, text] : customTickLabels)
        {
            // Each label's value is snapped to a legal value, normalised and clamped, so a value
            // outside the range sits at an end. For example, 5 on a linear 0..10 range gives f =
            // 0.5, mid-sweep.
            const auto f = juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (range.snapToLegalValue ((float) value)));
            // Tucking pulls labels 3 px closer to the body, except those within 2 % of either end.
            const auto distance = tuckInnerLabels && f > 0.02f && f < 0.98f ? r + 11.0f : r + 14.0f;
            g.drawText (text, boxAround (pointAt (start + f * sweep, distance), 26.0f, 14.0f), juce::Justification::centred,
                        false);
        }
    }
    else if (threeLabelsMode)
    {
        if (showScaleTicks && ! showStepMarks)
        {
            g.setColour (isSet (tickLabelColour)
                             ? tickLabelColour
                             : (isSet (scaleColour) ? scaleColour.brighter (0.1f) : EditorPalette::scaleTick));
            // The optional scale adds seven ticks, at the ends and at every sixth of the sweep.
            for (int i = 0; i <= 6; ++i)
            {
                const auto angle = start + (float) i * sweep / 6.0f;
                drawRadialLine (g, pointAt (angle, r + 3.0f), pointAt (angle, r + 7.0f), 1.2f);
            }
        }

        g.setColour (isSet (tickLabelColour) ? tickLabelColour
                                             : (isSet (scaleColour) ? scaleColour.brighter (0.25f) : EditorPalette::scaleLabel));
        g.setFont (makeFont (autoTickHeight, false));
        // Labels go at the start, the middle and the end. The middle one appears only with
        // showCentreLabel and may be tucked and offset on its own.
        drawTickLabel (g, 0, start, r + 14.0f + tickLabelRadiusOffset, autoTickHeight);
        if (showCentreLabel)
            drawTickLabel (g, 1, start + sweep * 0.5f,
                           (tuckInnerLabels ? r + 11.0f : r + 14.0f) + tickLabelRadiusOffset + centreLabelRadiusOffset,
                           autoTickHeight);
        drawTickLabel (g, 2, start + sweep, r + 14.0f + tickLabelRadiusOffset, autoTickHeight);
    }

    // 7: the three tick labels on a stepped knob.
    if (showStepTickLabels && numSteps >= 2 && ! stepLabelsMode && tickLabels.size() == 3)
    {
        g.setColour (isSet (tickLabelColour) ? tickLabelColour
                                             : (isSet (scaleColour) ? scaleColour.brighter (0.25f) : EditorPalette::scaleLabel));
        g.setFont (makeFont (autoTickHeight, false));
        // Unlike the three-label scale above, these stepped-knob labels ignore
        // tickLabelRadiusOffset and endLabelScale.
        drawStepTickLabel (g, 0, start, r + 14.0f, autoTickHeight);
        if (showCentreLabel)
            drawStepTickLabel (g, 1, start + sweep * 0.5f, (tuckInnerLabels ? r + 11.0f : r + 14.0f) + centreLabelRadiusOffset,
                               autoTickHeight);
        drawStepTickLabel (g, 2, start + sweep, r + 14.0f, autoTickHeight);
    }

    // 8: the pointer of a drawn body.
    if (! fromFilmstrip)
    {
        if (knobStyle == 1 || knobStyle == 2)
        {
            // Each style has its own pointer, given as fractions of r. The fluted body runs from
            // 0.16 to 0.88 at 2.6 px wide, the teardrop from 0.38 to 0.94 at 2.4 px.
            const auto [from, to, width] = knobStyle == 1 ? std::tuple (0.16f, 0.88f, 2.6f) : std::tuple (0.38f, 0.94f, 2.4f);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 235));
            drawRadialLine (g, pointAt (pointerAngle, from * r), pointAt (pointerAngle, to * r), width);
        }
        else
        {
            // The plain disc's pointer takes a colour contrasting with the body. It runs from the
            // centre to 4 px inside the rim.
            g.setColour (bodyColour.contrasting (0.65f));
            drawRadialLine (g, centre, pointAt (pointerAngle, r - 4.0f), 2.0f);
        }
    }

    // 9: the label row: the value text while the popup shows, the name otherwise.
    if (labelHeight > 0.0f)
    {
        // The value text needs both a visible popup and a formatter. Otherwise the row shows the
        // name, which fades back in as popupAlpha rises.
        const auto showValue = popupVisible && textFromValue != nullptr;
        const auto text = showValue ? textFromValue (valueAt (position)) : label;
        const auto colour = showValue ? (isSet (valueColour) ? valueColour : EditorPalette::text)
                                      : (isSet (labelColour) ? labelColour : EditorPalette::textDim);
        // popupAlpha scales the colour's own alpha, floored at 0 and capped at 255. For example,
        // an opaque colour at popupAlpha 0.5 gets 128.
        const auto alpha = std::min (255, juce::roundToInt ((float) colour.getAlpha() * std::max (popupAlpha, 0.0f)));
        g.setColour (colour.withAlpha ((juce::uint8) alpha));
        // The font height is labelHeight - 6, kept within 8..10. For example, a labelHeight of 14
        // gives 8.
        g.setFont (makeFont (juce::jlimit (8.0f, 10.0f, labelHeight - 6.0f), false));
        // The row is full width and starts labelGap below the body's lowest point, cy + r.
        g.drawText (text, juce::Rectangle<float> (0.0f, cy + r + labelGap, w, labelHeight), juce::Justification::centred, false);
    }
}

// Only the end labels are scaled by endLabelScale. Afterwards the base font is set again, leaving
// the Graphics at baseHeight for the labels that follow.
void DetentedKnob::drawTickLabel (juce::Graphics& g, int index, float angle, float distance, float baseHeight)
{
    const auto height = index == 1 ? baseHeight : baseHeight * endLabelScale;
    const auto& text = tickLabels[index];
    g.setFont (fitTickLabels ? fitFont (text, 27.0f, height) : makeFont (height, false));
    g.drawText (text, boxAround (pointAt (angle, distance), 28.0f, 14.0f), juce::Justification::centred, false);
    g.setFont (makeFont (baseHeight, false));
}

// This changes the font only when fitting. Otherwise it draws with the font the caller already
// set.
void DetentedKnob::drawStepTickLabel (juce::Graphics& g, int index, float angle, float distance, float baseHeight)
{
    const auto& text = tickLabels[index];
    if (fitTickLabels)
        g.setFont (fitFont (text, 27.0f, baseHeight));
    g.drawText (text, boxAround (pointAt (angle, distance), 28.0f, 14.0f), juce::Justification::centred, false);
    if (fitTickLabels)
        g.setFont (makeFont (baseHeight, false));
}

} // namespace vorel
