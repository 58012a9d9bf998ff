// The scale a meter draws itself when its face picture carries none: highlight, arc with its red
// zone, the VU marks from -20 to +3 dB (or the marks of a custom gain-reduction or linear scale),
// legends, caption, then the needle and its shadow.

#include "MorvaneVU.h"

#include "EditorFonts.h"

#include <cmath>

namespace vorel
{
namespace
{
constexpr float drawnFaceCorner = 5.0f;

// Uses the meter's angle convention, clockwise from straight up: from pivot (50, 100) at distance
// 10, angle 0 gives (50, 90) and angle pi/2 gives (60, 100).
juce::Point<float> pointOnScale (juce::Point<float> pivot, float angle, float distance)
{
    return { pivot.x + distance * std::sin (angle), pivot.y - distance * std::cos (angle) };
}

void strokeArc (juce::Graphics& g, juce::Point<float> pivot, float radius, float from, float to, float thickness)
{
    juce::Path arc;
    // JUCE's addCentredArc also measures angles clockwise from the top, so the angles from
    // dbToAngle pass straight through; the final true starts the arc as a new subpath.
    arc.addCentredArc (pivot.x, pivot.y, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (thickness));
}

// The tick runs 5 units outward from the arc, and the numeral is centred in an 18 x 12 box 11
// units from the pivot, so it sits just beyond its tick.
void drawMark (juce::Graphics& g, juce::Point<float> pivot, float radius, float angle, float thickness,
               const juce::String& number, float numberHeight)
{
    g.drawLine ({ pointOnScale (pivot, angle, radius), pointOnScale (pivot, angle, radius + 5.0f) }, thickness);
    g.setFont (makeFont (numberHeight, true));
    g.drawText (number, juce::Rectangle<float> (18.0f, 12.0f).withCentre (pointOnScale (pivot, angle, radius + 11.0f)),
                juce::Justification::centred, true);
}
} // namespace

void MorvaneVU::renderDrawnScale (juce::Graphics& g, juce::Rectangle<float> area, float value)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    juce::Path clip;
    // The same rounded clip bounds both the highlight and everything drawn after it, so the arc,
    // numerals and needle stay inside the face's corners.
    clip.addRoundedRectangle (area, drawnFaceCorner);

    {
        // The highlight has its own saved state, so its gradient fill is dropped before the second
        // save applies the clip again for the scale.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (clip);
        // A faint white (alpha 13 of 255) fading to transparent over the top 26 % of the face.
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha ((juce::uint8) 13), y,
                                                           juce::Colours::transparentWhite, y + 0.26f * h));
        g.fillRect (area);
    }

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (clip);

    const auto h0 = juce::degreesToRadians (style.halfSweepDegrees);
    // An outside pivot sits below the face at 1.22 times its height, so only the top of the
    // needle's circle shows; an inside pivot sits at pivotHeight of the height.
    const auto pivot = style.pivotInside ? juce::Point<float> (x + w * 0.5f, y + style.pivotHeight * h)
                                         : juce::Point<float> (x + w * 0.5f, y + 1.22f * h);
    // An inside pivot reaches half the width; an outside one reaches to needleInset below the top,
    // e.g. h = 50 and inset 0.21 give (1.22 - 0.21) * 50 = 50.5. The 0.001 floor keeps the radius
    // positive.
    const auto radius = std::max (style.pivotInside ? w * 0.5f * style.needleLengthScale
                                                    : (1.22f - style.needleInset) * h * style.needleLengthScale,
                                  0.001f);
    // 13 % of the height, clamped to 7 to 9.5, then scaled: h = 59 gives about 7.7.
    const auto numberHeight = juce::jlimit (7.0f, 9.5f, 0.13f * h) * style.numeralScale;

    if (! style.customScale)
    {
        // The arc splits at 0 dB: a thin arc-coloured stroke below it, and a thicker red band from
        // there to the end of the sweep.
        const auto zeroAngle = dbToAngle (0.0f);
        g.setColour (style.arcColour);
        strokeArc (g, pivot, radius, -h0, zeroAngle, 1.2f);
        g.setColour (style.redColour);
        strokeArc (g, pivot, radius, zeroAngle, h0, 3.2f);

        for (const auto mark : { -20, -10, -7, -5, -4, -3, -2, -1, 0, 1, 2, 3 })
        {
            const auto over = mark > 0;
            g.setColour (over ? style.redColour : style.markColour);
            // Labels show magnitudes only; marks above 0 dB are drawn red and thicker.
            drawMark (g, pivot, radius, dbToAngle ((float) mark), over ? 1.6f : 1.1f, juce::String (std::abs (mark)),
                      numberHeight);
        }
    }
    else
    {
        static const std::vector<int> defaultMarks { 0, 1, 3, 5, 7, 10, 20 };
        const auto& marks = style.customMarks.empty() ? defaultMarks : style.customMarks;

        if (! style.hideCustomArc)
        {
            g.setColour (style.arcColour);
            strokeArc (g, pivot, radius, -h0, h0, 1.2f);
        }

        g.setColour (style.markColour);

        for (const auto mark : marks)
        {
            // On a linear scale the mark's share of linearFullScale maps onto the sweep, e.g. 5 of
            // 20 with a 52 degree half sweep gives -52 + 104 * 0.25 = -26 degrees. Otherwise the
            // mark is negated, so 10 lands where -10 dB does.
            const auto angle =
                style.linearScale
                    ? -h0 + 2.0f * h0 * juce::jlimit (0.0f, 1.0f, (float) mark / std::max (style.linearFullScale, 0.001f))
                    : dbToAngle ((float) -mark);
            drawMark (g, pivot, radius, angle, 1.1f, juce::String (mark), numberHeight);
        }
    }

    // The - and + legends appear only on the standard VU scale with the pivot below the face.
    if (! style.customScale && ! style.pivotInside)
    {
        g.setFont (makeFont (juce::jlimit (9.0f, 13.0f, 0.18f * h), true));
        const auto baseLine = style.legendsLow ? y + h - 0.18f * h : y + 0.66f * h;
        g.setColour (style.markColour);
        g.drawText ("-", juce::Rectangle<float> (x + 4.0f, baseLine - 8.0f, 12.0f, 16.0f), juce::Justification::centred, true);
        g.setColour (style.redColour);
        g.drawText ("+", juce::Rectangle<float> (x + w - 16.0f, baseLine - 8.0f, 12.0f, 16.0f), juce::Justification::centred,
                    true);
    }

    if (! style.pivotInside)
    {
        g.setColour (style.markColour);
        g.setFont (makeFont (std::min (0.18f * h, 9.0f), true));
        g.drawText (modeLabel, juce::Rectangle<float> (x + 6.0f, y + 6.0f, std::max (w - 12.0f, 0.0f), 12.0f),
                    juce::Justification::topLeft, true);

        if (style.showVuLegend)
        {
            if (style.legendsLow)
                g.drawText ("VU", juce::Rectangle<float> (x, y + 0.6f * h, w, 13.0f), juce::Justification::centred, true);
            else
                g.drawText ("VU", juce::Rectangle<float> (x + 6.0f, y + 0.92f * h - 13.0f, std::max (w - 12.0f, 0.0f), 12.0f),
                            juce::Justification::bottomLeft, true);
        }
    }

    if (style.caption.isNotEmpty())
    {
        g.setColour (style.markColour);
        g.setFont (makeFont (juce::jlimit (7.0f, 11.0f, 0.115f * h), true));
        const auto captionY = style.pivotInside ? y + 0.72f * h : y + 0.52f * h;
        g.drawText (style.caption, juce::Rectangle<float> (x, captionY, w, 14.0f), juce::Justification::centred, true);

        if (style.subCaption.isNotEmpty())
        {
            g.setFont (makeFont (juce::jlimit (5.5f, 8.5f, 0.085f * h), true));
            g.drawText (style.subCaption, juce::Rectangle<float> (x, captionY + 11.0f, w, 12.0f), juce::Justification::centred,
                        true);
        }
    }

    if (style.pivotInside)
    {
        g.setColour (style.markColour);
        g.setFont (makeFont (juce::jlimit (6.0f, 9.0f, 0.09f * h), true));
        // With the pivot inside, this single line near the bottom takes the place of the mode
        // label and the VU legend.
        g.drawText (style.showVuLegend ? juce::String ("GR  VU") : modeLabel, juce::Rectangle<float> (x, y + 0.85f * h, w, 12.0f),
                    juce::Justification::centred, true);
    }

    // The needle is drawn last, so it covers every printed element. Its shadow is drawn just
    // before it, so it lies beneath the needle and over the scale.
    const auto angle = valueToAngle (value);

    if (wantsShadow())
        renderNeedleShadow (g, area.getCentre(), pivot, radius, angle);

    // The tip sits at the scale's radius, so the needle ends on the arc.
    buildNeedlePath (g, pivot, pointOnScale (pivot, angle, radius));
}

} // namespace vorel
