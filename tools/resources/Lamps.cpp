#include "Painters.h"
#include "Shading.h"

namespace vorel::art
{

namespace
{
constexpr int lampSize = 128;
constexpr float lensRadius = 0.64f, seatRadius = 0.70f, bezelRadius = 0.96f;

struct LampLook
{
    Rgba glass;  // the lens colour when lit
    bool chrome; // chrome bezel (rail lamps) or black satin (the strip's limit lamp)
};

LampLook lookFor (LampKind kind)
{
    switch (kind)
    {
        case LampKind::railGreen: return { rgb (0.37f, 0.80f, 0.31f), true };
        case LampKind::railRed: return { rgb (0.93f, 0.22f, 0.17f), true };
        case LampKind::limitOrange: return { rgb (1.00f, 0.54f, 0.12f), false };
    }
    return { grey (0.5f), true };
}

Rgba lampPixel (float dx, float dy, float brightness, const LampLook& look)
{
    const auto u = std::sqrt (dx * dx + dy * dy);

    if (u > bezelRadius)
        return {};

    if (u > seatRadius)
    {
        // A rounded ring: its surface turns from facing the lens to facing outwards.
        const auto t = (u - seatRadius) / (bezelRadius - seatRadius);
        const auto radial = (t - 0.45f) * 2.6f;
        const auto l = lightFor (radial * dx / u, radial * dy / u, 1.0f, 36.0f);
        const auto v = look.chrome ? 0.10f + 0.42f * l.diffuse + 0.95f * l.specular + 0.18f * std::max (0.0f, -dy / u)
                                   : 0.05f + 0.16f * l.diffuse + 0.40f * l.specular;
        const auto edge = 1.0f - 0.5f * smoothstep (0.9f, 1.0f, t);
        return look.chrome ? grey (v * edge) : rgb (v * edge, v * edge, v * edge * 1.05f);
    }

    if (u > lensRadius)
        return grey (0.03f); // the seat: a dark gap between lens and bezel

    const auto r = u / lensRadius;
    const auto b = brightness;
    const auto& c = look.glass;

    // Unlit: deep tinted glass. Lit: the colour glows, with a hot centre that tends to white.
    auto colour = mix (rgb (c.r * 0.20f + 0.03f, c.g * 0.20f + 0.03f, c.b * 0.20f + 0.03f), rgb (c.r, c.g, c.b), b);
    const auto hot = (1.0f - r * r) * b * b;
    colour = mix (colour, rgb (1.0f, 0.98f, 0.90f), 0.55f * hot);
    colour = scaled (colour, 1.0f - (0.45f - 0.25f * b) * smoothstep (0.55f, 1.0f, r));

    // The dome's reflection of the light: the same on every frame.
    const auto hx = dx / lensRadius + 0.30f, hy = dy / lensRadius + 0.34f;
    const auto glint = std::exp (-(hx * hx * 1.3f + hy * hy * 2.2f) * 14.0f);
    colour = mix (colour, grey (1.0f), 0.75f * glint);
    return colour;
}
} // namespace

juce::Image paintLampStrip (LampKind kind)
{
    const auto look = lookFor (kind);
    auto strip = blankImage (lampSize, lampSize * lampFrames);
    const auto half = (float) lampSize * 0.5f;

    for (int i = 0; i < lampFrames; ++i)
    {
        auto frame = blankImage (lampSize, lampSize);
        const auto brightness = (float) i / (float) (lampFrames - 1);
        shade (frame, frame.getBounds(), 3,
               [&] (float x, float y) { return lampPixel ((x - half) / half, (y - half) / half, brightness, look); });
        copyPixels (frame, strip, 0, i * lampSize);
    }

    return strip;
}

} // namespace vorel::art
