#include "Painters.h"
#include "Shading.h"

#include <thread>
#include <vector>

namespace vorel::art
{

namespace
{
float frameAngle (int frame)
{
    return juce::degreesToRadians (-135.0f + 270.0f * (float) frame / (float) (knobFrames - 1));
}

/** Geometry of one sample seen from the knob's centre, in units of the body radius. */
struct Polar
{
    float dx, dy, u, phi, rel; // rel: angle relative to the pointer, so texture turns with it
    float along, across;       // position along and across the pointer line
};

Polar polarAt (float px, float py, float cx, float cy, float radius, float pointer)
{
    Polar p;
    p.dx = (px - cx) / radius;
    p.dy = (py - cy) / radius;
    p.u = std::sqrt (p.dx * p.dx + p.dy * p.dy);
    p.phi = std::atan2 (p.dx, -p.dy);
    p.rel = p.phi - pointer;
    const auto ux = std::sin (pointer), uy = -std::cos (pointer);
    p.along = p.dx * ux + p.dy * uy;
    p.across = p.dx * uy - p.dy * ux;
    return p;
}

/** Normal of a ring whose surface tilts outwards by `radial` and sideways by `tangential`. */
Light ringLight (const Polar& p, float radial, float tangential, float shininess)
{
    const auto u = std::max (p.u, 1.0e-4f);
    const auto rx = p.dx / u, ry = p.dy / u;
    const auto tx = -ry, ty = rx;
    return lightFor (radial * rx + tangential * tx, radial * ry + tangential * ty, 1.0f, shininess);
}

// Machined aluminium: a fluted skirt, a bright chamfer and a spun cap whose highlights lie on the
// line towards the light; the flutes, the tool marks and the engraved pointer turn with the knob.
Rgba silverKnob (const Polar& p)
{
    if (p.u > 1.0f)
        return {};

    const Rgba metal = rgb (0.86f, 0.875f, 0.89f);
    float v;

    if (p.u > 0.80f)
    {
        const auto flute = std::sin (40.0f * p.rel);
        const auto radial = 0.30f + 1.4f * smoothstep (0.90f, 1.0f, p.u);
        const auto l = ringLight (p, radial, 0.38f * flute, 28.0f);
        v = 0.22f + 0.55f * l.diffuse + 0.45f * l.specular;
        v *= 1.0f - 0.35f * smoothstep (0.975f, 1.0f, p.u);
    }
    else if (p.u > 0.765f)
    {
        const auto l = ringLight (p, 1.1f, 0.0f, 14.0f);
        v = 0.18f + 0.75f * l.diffuse + 0.5f * l.specular;
    }
    else
    {
        constexpr float lightAzimuth = -0.63f;
        const auto sheen = std::pow (std::abs (std::cos (p.phi - lightAzimuth)), 6.0f);
        const auto rings = valueNoise (p.u * 14.0f, 7) - 0.5f; // broad turning marks, not sub-pixel grain
        const auto toolMarks = 0.018f * std::sin (3.0f * p.rel + 1.3f) * p.u;
        v = 0.60f + 0.30f * sheen + 0.035f * rings + toolMarks;
        v *= 1.0f - 0.16f * smoothstep (0.66f, 0.765f, p.u);        // the cap's edge falls into the chamfer
        v *= 1.0f - 0.10f * (1.0f - smoothstep (0.0f, 0.06f, p.u)); // spindle dimple
    }

    auto colour = scaled (metal, v);

    // Engraved pointer: a filled groove from the hub out across the skirt.
    if (p.along > 0.12f && p.along < 0.97f && std::abs (p.across) < 0.036f)
        colour = mix (colour, rgb (0.05f, 0.05f, 0.06f), 0.92f);

    return colour;
}

// Cream plastic: a gently domed cap, a ribbed grip and a black pointer line.
Rgba whiteKnob (const Polar& p)
{
    if (p.u > 1.0f)
        return {};

    const Rgba plastic = rgb (0.95f, 0.935f, 0.895f);
    float v, spec;

    if (p.u > 0.84f)
    {
        const auto rib = std::sin (30.0f * p.rel);
        const auto radial = 0.35f + 1.2f * smoothstep (0.92f, 1.0f, p.u);
        const auto l = ringLight (p, radial, 0.30f * rib, 18.0f);
        v = 0.30f + 0.55f * l.diffuse;
        spec = 0.12f * l.specular;
        v *= 1.0f - 0.3f * smoothstep (0.97f, 1.0f, p.u);
    }
    else
    {
        const auto k = 0.42f;
        const auto l = lightFor (p.dx * k, p.dy * k, 1.0f, 24.0f);
        v = 0.42f + 0.56f * l.diffuse;
        spec = 0.18f * l.specular;
        v *= 1.0f - 0.10f * smoothstep (0.78f, 0.84f, p.u);
    }

    auto colour = scaled (plastic, v);
    colour = { colour.r + spec, colour.g + spec, colour.b + spec, 1.0f };

    if (p.along > 0.20f && p.along < 0.80f && std::abs (p.across) < 0.05f)
        colour = mix (colour, rgb (0.08f, 0.08f, 0.09f), 0.95f);

    return colour;
}

template <typename Shader>
juce::Image paintKnobStrip (int size, float bodyRadius, Shader shader)
{
    auto strip = blankImage (size, size * knobFrames);
    std::vector<juce::Image> frames (knobFrames);
    const auto centre = (float) size * 0.5f;

    // Frames are independent; draw them on every core and stack them in order afterwards.
    const auto workers = (int) std::max (1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;

    for (int w = 0; w < workers; ++w)
    {
        threads.emplace_back (
            [&, w]
            {
                for (int i = w; i < knobFrames; i += workers)
                {
                    auto frame = blankImage (size, size);
                    const auto pointer = frameAngle (i);
                    shade (frame, frame.getBounds(), 3,
                           [&] (float x, float y) { return shader (polarAt (x, y, centre, centre, bodyRadius, pointer)); });
                    frames[(size_t) i] = frame;
                }
            });
    }

    for (auto& t : threads)
        t.join();

    for (int i = 0; i < knobFrames; ++i)
        copyPixels (frames[(size_t) i], strip, 0, i * size);

    return strip;
}
} // namespace

// The strip knob is drawn into a square 2.2 r wide for a knob of radius r, so its body fills
// 1 / 1.1 of the frame's half width.
juce::Image paintSilverKnobStrip()
{
    return paintKnobStrip (176, 88.0f / 1.1f, silverKnob);
}

// The trim knob's square is drawn 1.15 times larger again, so its body is smaller in the frame.
juce::Image paintWhiteKnobStrip()
{
    return paintKnobStrip (160, 80.0f / (1.1f * 1.15f), whiteKnob);
}

} // namespace vorel::art
