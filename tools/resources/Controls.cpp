#include "Painters.h"
#include "Shading.h"

namespace vorel::art
{

namespace
{
using juce::Colour;

void fillRounded (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::ColourGradient gradient)
{
    g.setGradientFill (gradient);
    g.fillRoundedRectangle (r, corner);
}

juce::ColourGradient vertical (Colour top, Colour bottom, juce::Rectangle<float> r)
{
    return juce::ColourGradient (top, r.getX(), r.getY(), bottom, r.getX(), r.getBottom(), false);
}

/** A soft shadow under a rounded shape, built from widening translucent outlines. */
void softShadow (juce::Graphics& g, juce::Rectangle<float> r, float corner, float spread, float alpha)
{
    for (int i = (int) spread; i > 0; --i)
    {
        g.setColour (juce::Colours::black.withAlpha (alpha / spread));
        g.fillRoundedRectangle (r.expanded ((float) i), corner + (float) i);
    }
}

// One half of the rocker: a bezel, a dark opening and a two-faced paddle whose pressed face
// sinks into shadow while the other catches the light on its raised edge.
void paintRockerHalf (juce::Graphics& g, juce::Rectangle<float> area, bool powered, const Faces& faces)
{
    const auto bezel = area.reduced (6.0f);
    softShadow (g, bezel.translated (0, 3), 18.0f, 5.0f, 0.5f);
    fillRounded (g, bezel, 18.0f, vertical (Colour (0xff44474d), Colour (0xff18191c), bezel));
    g.setColour (Colour (0x40ffffff));
    g.drawRoundedRectangle (bezel.reduced (1.0f), 17.0f, 2.0f);

    const auto opening = bezel.reduced (18.0f);
    g.setColour (Colour (0xff040405));
    g.fillRoundedRectangle (opening, 10.0f);

    const auto paddle = opening.reduced (6.0f);
    auto top = paddle.withHeight (paddle.getHeight() * 0.5f);
    auto bottom = paddle.withTrimmedTop (paddle.getHeight() * 0.5f);
    const auto topPressed = powered; // powered: the "I" side is pushed in

    auto face = [&] (juce::Rectangle<float> r, bool pressed, bool upper)
    {
        const auto lit = Colour (0xff55595f), mid = Colour (0xff2e3035), deep = Colour (0xff131417);
        // A raised face is brightest at the crease, a pressed one darkest there.
        const auto creaseColour = pressed ? deep : lit;
        const auto endColour = pressed ? mid : Colour (0xff26282c);
        const auto gradient = upper ? vertical (endColour, creaseColour, r) : vertical (creaseColour, endColour, r);
        g.setGradientFill (gradient);
        g.fillRoundedRectangle (r, 7.0f);
    };

    face (top, topPressed, true);
    face (bottom, ! topPressed, false);

    g.setColour (Colour (0xff0a0a0c));
    g.fillRect (paddle.getX(), paddle.getCentreY() - 1.5f, paddle.getWidth(), 3.0f);
    g.setColour (Colour (0x33ffffff));
    g.drawRoundedRectangle (paddle.reduced (0.5f), 7.0f, 1.0f);

    // Legends: "I" lights up red while powered; "O" is printed.
    const auto legendFont = faces.font (44.0f, true);
    g.setFont (legendFont);

    if (powered)
    {
        for (int i = 6; i > 0; --i)
        {
            g.setColour (Colour (0xffe5382c).withAlpha (0.05f));
            g.fillRoundedRectangle (top.withSizeKeepingCentre (14.0f + 5.0f * (float) i, 44.0f + 4.0f * (float) i), 8.0f);
        }
        g.setColour (Colour (0xffff5a48));
    }
    else
    {
        g.setColour (Colour (0xff8a8c90));
    }

    g.fillRoundedRectangle (top.withSizeKeepingCentre (9.0f, 46.0f).translated (0, topPressed ? 3.0f : 0.0f), 3.0f);

    g.setColour (Colour (0xff9a9ca0));
    const auto ring = bottom.withSizeKeepingCentre (40.0f, 40.0f).translated (0, topPressed ? 0.0f : 3.0f);
    g.drawEllipse (ring, 6.0f);
}

Rgba screwPixel (float dx, float dy)
{
    const auto u = std::sqrt (dx * dx + dy * dy);
    if (u > 0.92f)
        return {};

    // A hexagon socket turned a little off the axes, as a real screw sits.
    constexpr float turn = 0.27f;
    float hex = 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        const auto a = turn + (float) k * juce::MathConstants<float>::pi / 3.0f;
        hex = std::max (hex, std::abs (dx * std::cos (a) + dy * std::sin (a)));
    }

    if (hex < 0.30f)
    {
        const auto wall = smoothstep (0.22f, 0.30f, hex);
        const auto lit = 0.5f + 0.5f * (dx + dy) / std::max (hex, 0.01f) * 0.7f; // far walls catch light
        return grey (0.05f + 0.22f * wall * clamp01 (lit));
    }

    const auto k = 0.9f * u;
    const auto l = lightFor (dx * k, dy * k, 1.0f, 30.0f);
    auto v = 0.22f + 0.55f * l.diffuse + 0.55f * l.specular;
    v *= 1.0f - 0.45f * smoothstep (0.84f, 0.92f, u);
    return rgb (v * 0.97f, v * 0.97f, v);
}

void paintSlot (juce::Graphics& g, juce::Rectangle<float> r)
{
    g.setColour (Colour (0xff101113));
    g.fillRoundedRectangle (r, 14.0f);
    // The slot is cut into the plate: shadow on the upper left rim, light on the lower right.
    g.setColour (Colour (0x30ffffff));
    g.drawRoundedRectangle (r.reduced (1.0f).translated (1.0f, 1.0f), 13.0f, 2.0f);
    g.setColour (Colour (0xa0000000));
    g.drawRoundedRectangle (r.reduced (1.0f), 13.0f, 2.0f);

    const auto inner = r.reduced (8.0f);
    g.setColour (Colour (0xff050506));
    g.fillRoundedRectangle (inner, 9.0f);
    g.setGradientFill (
        juce::ColourGradient (Colour (0x90000000), 0, inner.getY(), Colour (0x00000000), 0, inner.getY() + 20.0f, false));
    g.fillRoundedRectangle (inner.withHeight (22.0f), 9.0f);
}
} // namespace

juce::Image paintRocker (const Faces& faces)
{
    auto image = blankImage (228, 548);
    juce::Graphics g (image);
    paintRockerHalf (g, { 0.0f, 0.0f, 228.0f, 274.0f }, false, faces);
    paintRockerHalf (g, { 0.0f, 274.0f, 228.0f, 274.0f }, true, faces);
    return image;
}

juce::Image paintScrewHead()
{
    auto image = blankImage (160, 160);
    shade (image, image.getBounds(), 3, [] (float x, float y) { return screwPixel ((x - 80.0f) / 80.0f, (y - 80.0f) / 80.0f); });
    return image;
}

// A button fills one row of its bank; transparent margins let the dark slot show between rows.
juce::Image paintBankButton (bool pressed)
{
    auto image = blankImage (130, 148);
    juce::Graphics g (image);
    auto cap = juce::Rectangle<float> (9.0f, 9.0f, 112.0f, 128.0f);

    if (pressed)
    {
        cap = cap.translated (0.0f, 3.0f).reduced (1.0f, 0.0f);
        softShadow (g, cap.translated (0, 1), 9.0f, 3.0f, 0.4f);
        // Pushed in and lit from inside.
        fillRounded (g, cap, 9.0f, vertical (Colour (0xfff4d27a), Colour (0xffd49a3a), cap));
        g.setGradientFill (juce::ColourGradient (Colour (0x60fff6d8), cap.getCentreX(), cap.getCentreY() - 10.0f,
                                                 Colour (0x00fff6d8), cap.getCentreX(), cap.getY() - 40.0f, true));
        g.fillRoundedRectangle (cap.reduced (6.0f), 7.0f);
        g.setColour (Colour (0x70000000));
        g.drawRoundedRectangle (cap.reduced (0.75f), 9.0f, 1.5f);
    }
    else
    {
        softShadow (g, cap.translated (0, 4), 9.0f, 6.0f, 0.55f);
        fillRounded (g, cap, 9.0f, vertical (Colour (0xff505359), Colour (0xff2a2c30), cap));
        fillRounded (g, cap.reduced (7.0f), 6.0f, vertical (Colour (0xff3d4045), Colour (0xff303236), cap));
        g.setColour (Colour (0x50ffffff));
        g.drawLine (cap.getX() + 8.0f, cap.getY() + 1.5f, cap.getRight() - 8.0f, cap.getY() + 1.5f, 2.0f);
        g.setColour (Colour (0x90000000));
        g.drawRoundedRectangle (cap.reduced (0.75f), 9.0f, 1.5f);
    }

    return image;
}

// The slot is painted once, tall, and cut: the middle slice is uniform from top to bottom, so it
// can be stretched to any height.
juce::Image paintSlotSlice (SlotSlice slice)
{
    auto whole = blankImage (150, 100);
    {
        juce::Graphics g (whole);
        paintSlot (g, { 0.0f, 0.0f, 150.0f, 100.0f });
    }

    switch (slice)
    {
        case SlotSlice::top: return whole.getClippedImage ({ 0, 0, 150, 30 }).createCopy();
        case SlotSlice::middle: return whole.getClippedImage ({ 0, 40, 150, 20 }).createCopy();
        case SlotSlice::bottom: return whole.getClippedImage ({ 0, 70, 150, 30 }).createCopy();
    }
    return {};
}

} // namespace vorel::art
