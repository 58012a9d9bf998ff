/*
 * Paints the VU meter's bezel and its faces so that the bezel's hole and the faces' scale match
 * the meter's own drawing. Shared constants fix the window as fractions of the inner area and the
 * needle's swing. dbToAngle maps a level to a needle angle, and polar turns that angle and a
 * distance from the pivot into a point. paintVuBezel paints its plate with a Graphics context and
 * then cuts the window out pixel by pixel. paintVuFace draws the card, the arcs, the marks and the
 * legends, and dims everything when unlit.
 */
#include "Painters.h"
#include "Shading.h"

namespace vorel::art
{

namespace
{
using juce::Colour;

// The meter's window as fractions of its inner area, and the needle's swing, as the meter
// draws them: the bezel leaves exactly this window free and the faces print their scale at
// exactly these angles.
constexpr float windowLeft = 8.0f / 110.0f, windowRight = 102.0f / 110.0f;
constexpr float windowTop = 21.0f / 110.0f, windowBottom = 81.0f / 110.0f;
constexpr float innerUnits = 158.0f; // the editor's meter is 160 units, its inner area 158
constexpr float windowCorner = 5.0f; // units
constexpr float halfSweepDegrees = 48.0f;
constexpr float pivotFactor = 1.22f, needleInset = 0.21f, needleLengthScale = 0.77f;

const Colour arcColour (0xff4a4033), redColour (0xffb0302f), markColour (0xff342c22);

// The angle is linear in amplitude, not in decibels. 10^(d/20) runs from 0.1 at -20 dB to about
// 1.4125 at +3 dB, and 1.312538 is that span, so -20 dB maps to -48 degrees and +3 dB to +48. For
// 0 dB: 0.9 / 1.312538 ≈ 0.686, times 96 minus 48, gives about 17.8 degrees.
float dbToAngle (float db)
{
    const auto h = juce::degreesToRadians (halfSweepDegrees);
    // Levels outside -20 to +3 dB are clamped, so no mark can fall outside the swing.
    const auto d = juce::jlimit (-20.0f, 3.0f, db);
    return ((std::pow (10.0f, d / 20.0f) - 0.1f) / 1.312538f) * 2.0f * h - h;
}

// Angles run clockwise from straight up, and y grows downwards, so angle 0 lies directly above the
// pivot.
juce::Point<float> polar (juce::Point<float> pivot, float angle, float distance)
{
    return { pivot.x + distance * std::sin (angle), pivot.y - distance * std::cos (angle) };
}

/** Makes the pixels inside a rounded rectangle transparent, with anti-aliased edges. */
void cutRoundedHole (juce::Image& image, juce::Rectangle<float> hole, float corner)
{
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    constexpr int ss = 4;

    auto inside = [&] (float x, float y)
    {
        // Clamping to the rectangle shrunk by the corner radius gives the nearest point of that
        // inner rectangle. That is the point itself everywhere except the four rounded corners,
        // where the distance test rounds them off.
        const auto cx = juce::jlimit (hole.getX() + corner, hole.getRight() - corner, x);
        const auto cy = juce::jlimit (hole.getY() + corner, hole.getBottom() - corner, y);
        const auto dx = x - cx, dy = y - cy;
        return hole.contains (x, y) && dx * dx + dy * dy <= corner * corner;
    };

    // The loops reach one pixel past each edge so that partly covered border pixels are found;
    // pixels outside the image are skipped.
    for (int y = (int) hole.getY() - 1; y <= (int) hole.getBottom() + 1; ++y)
    {
        for (int x = (int) hole.getX() - 1; x <= (int) hole.getRight() + 1; ++x)
        {
            if (! image.getBounds().contains (x, y))
                continue;

            int covered = 0;
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx)
                    covered += inside ((float) x + ((float) sx + 0.5f) / ss, (float) y + ((float) sy + 0.5f) / ss) ? 1 : 0;

            // Alpha is scaled by the uncovered share of 16 samples, so 12 covered samples leave
            // 25%.
            if (covered > 0)
                reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y))
                    ->multiplyAlpha (1.0f - (float) covered / (ss * ss));
        }
    }
}
} // namespace

juce::Image paintVuBezel (int size)
{
    auto image = blankImage (size, size);
    const auto s = (float) size;
    // Pixels per design unit, with the square standing for the 158-unit inner area; 550 / 158 ≈
    // 3.48.
    const auto unit = s / innerUnits;
    const juce::Rectangle<float> window (windowLeft * s, windowTop * s, (windowRight - windowLeft) * s,
                                         (windowBottom - windowTop) * s);

    {
        // The Graphics lives in this inner block so that its drawing is finished before
        // cutRoundedHole writes the pixels directly.
        juce::Graphics g (image);
        const auto plate = image.getBounds().toFloat();

        // Black satin plate with a chamfered outer edge: light on the upper left, shade below.
        g.setGradientFill (juce::ColourGradient (Colour (0xff2c2e33), 0, 0, Colour (0xff111215), 0, s, false));
        g.fillRect (plate);
        const auto chamfer = 2.2f * unit;
        g.setColour (Colour (0x38ffffff));
        g.fillRect (0.0f, 0.0f, s, chamfer);
        g.fillRect (0.0f, 0.0f, chamfer, s);
        g.setColour (Colour (0x80000000));
        g.fillRect (0.0f, s - chamfer, s, chamfer);
        g.fillRect (s - chamfer, 0.0f, chamfer, s);

        // A raised lip around the window, then its inner wall falling to the glass.
        const auto lip = window.expanded (3.2f * unit);
        g.setGradientFill (
            juce::ColourGradient (Colour (0xff4a4d54), 0, lip.getY(), Colour (0xff1a1b1f), 0, lip.getBottom(), false));
        g.fillRoundedRectangle (lip, (windowCorner + 3.2f) * unit);
        g.setColour (Colour (0x55ffffff));
        g.drawRoundedRectangle (lip.reduced (0.5f), (windowCorner + 3.2f) * unit, 0.6f * unit);
        g.setColour (Colour (0xff08090a));
        g.drawRoundedRectangle (window.expanded (0.8f * unit), (windowCorner + 0.8f) * unit, 1.6f * unit);
    }

    // Cutting after painting also trims whatever the lip and the dark inner stroke drew inside the
    // window.
    cutRoundedHole (image, window, windowCorner * unit);
    return image;
}

juce::Image paintVuFace (int width, int height, bool lit, const Faces& faces)
{
    auto image = blankImage (width, height);
    juce::Graphics g (image);
    const auto w = (float) width, h = (float) height;
    // The face's height stands for the window's height, (81 - 21) / 110 of 158 ≈ 86.2 units. A
    // 300-pixel face gets about 3.48 pixels per unit, the same as the 550-pixel bezel.
    const auto unit = h / ((windowBottom - windowTop) * innerUnits); // pixels per design unit

    // Cream card, warmer and brighter in the middle where the lamp behind it shines through.
    g.setGradientFill (juce::ColourGradient (Colour (0xfff6ebc8), 0, 0, Colour (0xffe8d49c), 0, h, false));
    g.fillAll();
    g.setGradientFill (juce::ColourGradient (Colour (0x50fff4cf), w * 0.5f, h * 0.78f, Colour (0x00fff4cf), w * 0.5f,
                                             h * 0.78f - h * 0.9f, true));
    g.fillAll();

    // The pivot lies below the card, at 1.22 times its height, so only the top of the needle's
    // circle shows. The arc radius is (1.22 - 0.21) × 0.77 × h, about 233 pixels for h = 300.
    const juce::Point<float> pivot (w * 0.5f, pivotFactor * h);
    const auto radius = (pivotFactor - needleInset) * h * needleLengthScale;
    const auto h0 = juce::degreesToRadians (halfSweepDegrees);
    const auto a0 = dbToAngle (0.0f);

    auto arc = [&] (float from, float to, float r, float thickness, Colour colour)
    {
        juce::Path p;
        p.addCentredArc (pivot.x, pivot.y, r, r, 0.0f, from, to, true);
        g.setColour (colour);
        g.strokePath (p, juce::PathStrokeType (thickness * unit));
    };

    // A thin dark arc runs up to 0 dB, then a thicker red arc from 0 dB to the end, set one unit
    // further out.
    arc (-h0, a0, radius, 1.2f, arcColour);
    arc (a0, h0, radius + 1.0f * unit, 3.2f, redColour);

    // h / unit is the window height in units, about 86.2. So 0.13 × 86.2 ≈ 11.2 clamps to 9.5,
    // giving numbers about 8.1 units tall.
    const auto numberHeight = juce::jlimit (7.0f, 9.5f, 0.13f * h / unit) * 0.85f * unit;
    g.setFont (faces.font (numberHeight, true));

    for (auto db : { -20, -10, -7, -5, -4, -3, -2, -1, 0, 1, 2, 3 })
    {
        // The labels use the magnitude of the level, so -3 and +3 both print "3"; the red colour
        // sets the positive ones apart.
        const auto angle = dbToAngle ((float) db);
        const auto colour = db > 0 ? redColour : markColour;
        g.setColour (colour);
        g.drawLine (juce::Line<float> (polar (pivot, angle, radius), polar (pivot, angle, radius + 5.0f * unit)),
                    (db > 0 ? 1.6f : 1.1f) * unit);
        const auto centre = polar (pivot, angle, radius + 11.0f * unit);
        g.drawText (juce::String (std::abs (db)), juce::Rectangle<float> (18.0f * unit, 12.0f * unit).withCentre (centre),
                    juce::Justification::centred, false);
    }

    // Minor marks between the numbered ones, and the percentage scale under the arc.
    g.setColour (markColour);
    for (auto db : { -15.0f, -8.5f, -6.0f, -4.5f, -3.5f, -2.5f, -1.5f, -0.5f })
        g.drawLine (
            juce::Line<float> (polar (pivot, dbToAngle (db), radius), polar (pivot, dbToAngle (db), radius + 2.8f * unit)),
            0.8f * unit);

    g.setFont (faces.font (numberHeight * 0.62f, false));
    for (auto percent : { 20, 40, 60, 80, 100 })
    {
        // Each percentage sits where that fraction of full amplitude puts the needle: 20% is about
        // -14 dB, 50% about -6 dB, and 100% is 0 dB.
        const auto angle = dbToAngle (20.0f * std::log10 ((float) percent / 100.0f));
        g.setColour (markColour.withAlpha (0.75f));
        g.drawLine (juce::Line<float> (polar (pivot, angle, radius - 1.0f * unit), polar (pivot, angle, radius - 3.5f * unit)),
                    0.7f * unit);
        g.drawText (juce::String (percent),
                    juce::Rectangle<float> (18.0f * unit, 8.0f * unit).withCentre (polar (pivot, angle, radius - 7.5f * unit)),
                    juce::Justification::centred, false);
    }

    // Legends where the drawn scale puts them: "-" and "+" low at the sides, "VU" in the middle.
    const auto legendHeight = juce::jlimit (9.0f, 13.0f, 0.18f * h / unit) * unit;
    // The side legends are centred 82% of the way down the face.
    const auto yL = h - 0.18f * h;
    g.setFont (faces.font (legendHeight, true));
    g.setColour (markColour);
    g.drawText ("-", juce::Rectangle<float> (4.0f * unit, yL - 8.0f * unit, 12.0f * unit, 16.0f * unit),
                juce::Justification::centred, false);
    g.setColour (redColour);
    g.drawText ("+", juce::Rectangle<float> (w - 16.0f * unit, yL - 8.0f * unit, 12.0f * unit, 16.0f * unit),
                juce::Justification::centred, false);

    g.setColour (markColour);
    g.setFont (faces.font (std::min (0.18f * h / unit, 9.0f) * unit, true));
    g.drawText ("VU", juce::Rectangle<float> (0.0f, 0.6f * h, w, 13.0f * unit), juce::Justification::centred, false);
    g.setFont (faces.font (5.0f * unit, false));
    g.setColour (markColour.withAlpha (0.7f));
    g.drawText ("GAIN REDUCTION", juce::Rectangle<float> (0.0f, 0.6f * h + 11.0f * unit, w, 8.0f * unit),
                juce::Justification::centred, false);

    // The unlit face is the lit drawing under a 52% dark overlay, so both faces share every mark's
    // position.
    if (! lit)
    {
        // Lamp off: the same card seen in the dark, dimmer and cooler.
        g.setColour (Colour (0xff1d1f24).withAlpha (0.52f));
        g.fillAll();
    }

    return image;
}

} // namespace vorel::art
