#include "Painters.h"
#include "Shading.h"

namespace vorel::art
{

namespace
{
using juce::Colour;

/** How one revision's panel looks. Revisions whose knob texts are black ("Rev A", "Rev H") get
    a light plate under the knobs; "Rev H" also keeps its meter section light, for its black
    bank texts. Everything under light texts of the editor stays dark. */
struct PanelLook
{
    const char* tag;
    Colour plate;   // the knob section
    Colour section; // the meter and bank section at the top of each strip
    float brush;    // strength of the brushed grain
    Colour tagColour;
};

PanelLook lookFor (int revision)
{
    switch (revision)
    {
        case 0: return { "REV A", Colour (0xffc4c7cb), Colour (0xff151618), 0.060f, Colour (0xffb8bbc0) };
        case 1: return { "REV AE", Colour (0xff2c3a4c), Colour (0xff223041), 0.030f, Colour (0xff8fa6c2) };
        case 2: return { "LN", Colour (0xff202124), Colour (0xff18191b), 0.030f, Colour (0xff8a8d93) };
        case 3: return { "REV F", Colour (0xff27382e), Colour (0xff1e2c24), 0.030f, Colour (0xff8fb09a) };
        default: return { "REV H", Colour (0xffe3dccb), Colour (0xffd6cfbd), 0.018f, Colour (0xff4a463e) };
    }
}

constexpr float top = 56.0f, bottom = 584.0f;
constexpr float border = 12.0f;

Colour column (int revision)
{
    return lookFor (revision).section.interpolatedWith (Colour (0xff1a1b1f), 0.86f);
}

/** Brushed grain: horizontal streaks whose strength drifts slowly along the row. */
float grain (float x, float y)
{
    const auto streak = valueNoise (y * 1.7f, 11) - 0.5f;
    const auto drift = valueNoise (x / 90.0f + y * 0.37f, 23) - 0.5f;
    return streak * 0.7f + streak * drift * 1.2f;
}

void paintBrushed (juce::Image& image, juce::Rectangle<float> unitsArea, Colour base, float strength)
{
    const auto area = juce::Rectangle<float> (unitsArea.getX() * 2.0f, (unitsArea.getY() - top) * 2.0f,
                                              unitsArea.getWidth() * 2.0f, unitsArea.getHeight() * 2.0f)
                          .toNearestInt();
    const auto c = fromColour (base);
    const auto height = (float) area.getHeight();
    shade (image, area, 1,
           [&] (float x, float y)
           {
               const auto fall = 1.04f - 0.08f * (y - (float) area.getY()) / height; // lit from above
               const auto v = fall * (1.0f + strength * grain (x, y));
               return rgb (c.r * v, c.g * v, c.b * v);
           });
}

void panelScrew (juce::Graphics& g, juce::Point<float> centre)
{
    const auto r = 4.2f;
    g.setColour (Colour (0x66000000));
    g.fillEllipse (juce::Rectangle<float> (2 * r + 1.2f, 2 * r + 1.2f).withCentre (centre.translated (0.4f, 0.7f)));
    g.setGradientFill (juce::ColourGradient (Colour (0xffd9dbde), centre.x - r, centre.y - r, Colour (0xff55585d), centre.x + r,
                                             centre.y + r, false));
    g.fillEllipse (juce::Rectangle<float> (2 * r, 2 * r).withCentre (centre));
    g.setColour (Colour (0xff2a2c30));
    const auto slot = juce::Line<float> (centre.translated (-r * 0.7f, -r * 0.25f), centre.translated (r * 0.7f, r * 0.25f));
    g.drawLine (slot, 1.1f);
}

/** A soft shadow on the plate under a knob of radius r. */
void knobShadow (juce::Graphics& g, juce::Point<float> centre, float r)
{
    for (int i = 0; i < 6; ++i)
    {
        const auto grow = (float) i * 0.9f;
        g.setColour (juce::Colours::black.withAlpha (0.07f));
        g.fillEllipse (juce::Rectangle<float> (2 * (r + grow), 2 * (r + grow)).withCentre (centre.translated (0.8f, 2.2f)));
    }
}

/** A recess the editor's own windows (display, bar meters) sit in. */
void recess (juce::Graphics& g, juce::Rectangle<float> r)
{
    const auto outer = r.expanded (2.0f);
    g.setColour (Colour (0xff0b0c0e));
    g.fillRoundedRectangle (outer, 3.0f);
    g.setColour (Colour (0x22ffffff));
    g.drawLine (outer.getX() + 2.0f, outer.getBottom() + 0.5f, outer.getRight() - 2.0f, outer.getBottom() + 0.5f, 1.0f);
}

void paintStrip (juce::Graphics& g, float x0, const PanelLook& look, const Faces& faces)
{
    // Knob positions of a strip (centres and radius), where the knobs' frames will sit.
    const juce::Point<float> knobs[] = { { 100, 329 }, { 188, 329 }, { 56, 414 },  { 144, 414 },
                                         { 232, 414 }, { 56, 499 },  { 144, 499 }, { 232, 499 } };
    for (auto k : knobs)
        knobShadow (g, k.translated (x0, 0), 27.0f);

    g.setColour (look.tagColour);
    g.setFont (faces.font (7.0f, true));
    g.drawText (look.tag, juce::Rectangle<float> (x0 + 8.0f, 74.0f, 60.0f, 10.0f), juce::Justification::centredLeft, false);
}
} // namespace

juce::Image paintPanel (int revision, bool wide, const Faces& faces)
{
    const auto width = wide ? 744.0f : 456.0f;
    const auto stripsWidth = wide ? 576.0f : 288.0f;
    const auto columnX = border + stripsWidth;
    const auto look = lookFor (revision);

    auto image = blankImage ((int) width * 2, (int) (bottom - top) * 2);

    // Chassis, then the brushed plates: the knob section and, above it, the meter section.
    {
        juce::Graphics g (image);
        g.setGradientFill (
            juce::ColourGradient (Colour (0xff26272b), 0, 0, Colour (0xff0e0f11), 0, (float) image.getHeight(), false));
        g.fillAll();
    }

    paintBrushed (image, { border, 274.0f, stripsWidth, 278.0f }, look.plate, look.brush);
    paintBrushed (image, { border, 68.0f, stripsWidth, 206.0f }, look.section, look.brush);
    paintBrushed (image, { border, 552.0f, stripsWidth, 20.0f }, Colour (0xff1c1d20), 0.03f);
    paintBrushed (image, { columnX, 68.0f, width - border - columnX, 504.0f }, column (revision), 0.03f);

    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::translation (0.0f, -top).scaled (2.0f));

    // Seams between the plates: a dark groove with a lit lower lip.
    auto seamH = [&] (float y, float x, float w)
    {
        g.setColour (Colour (0xa0000000));
        g.fillRect (x, y - 0.5f, w, 1.0f);
        g.setColour (Colour (0x26ffffff));
        g.fillRect (x, y + 0.5f, w, 0.5f);
    };
    auto seamV = [&] (float x)
    {
        g.setColour (Colour (0xa0000000));
        g.fillRect (x - 0.5f, 68.0f, 1.0f, 504.0f);
        g.setColour (Colour (0x20ffffff));
        g.fillRect (x + 0.5f, 68.0f, 0.5f, 504.0f);
    };
    seamH (274.0f, border, stripsWidth);
    seamH (552.0f, border, stripsWidth);
    seamV (columnX);
    if (wide)
        seamV (border + 288.0f);

    // The plate's own edge against the chassis.
    g.setColour (Colour (0x30ffffff));
    g.drawRect (juce::Rectangle<float> (border, 68.0f, width - 2 * border, 504.0f).expanded (0.5f), 0.5f);

    for (int strip = 0; strip < (wide ? 2 : 1); ++strip)
        paintStrip (g, border + 288.0f * (float) strip, look, faces);

    // The right-hand column: windows for the display and the bar meters, shadows under the
    // trim knobs; its texts, lamps, switch and badge are the editor's own.
    const auto cx = columnX;
    recess (g, { cx + 10.0f, 126.0f, 124.0f, 104.0f });
    recess (g, { cx + 10.0f, 238.0f, 124.0f, 134.0f });
    knobShadow (g, { cx + 39.0f, 418.0f }, 14.0f);
    knobShadow (g, { cx + 105.0f, 418.0f }, 14.0f);

    for (auto p :
         { juce::Point<float> (border + 8.0f, 560.0f), { width - border - 8.0f, 80.0f }, { width - border - 8.0f, 560.0f } })
        panelScrew (g, p);

    return image;
}

} // namespace vorel::art
