#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

namespace vorel::art
{

/** A colour with straight (not premultiplied) alpha, channels 0..1. */
struct Rgba
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

inline Rgba rgb (float r, float g, float b, float a = 1.0f)
{
    return { r, g, b, a };
}
inline Rgba grey (float v, float a = 1.0f)
{
    return { v, v, v, a };
}
inline Rgba fromColour (juce::Colour c)
{
    return { c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha() };
}

inline float clamp01 (float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
inline float mix (float a, float b, float t)
{
    return a + (b - a) * t;
}
inline Rgba mix (Rgba a, Rgba b, float t)
{
    return { mix (a.r, b.r, t), mix (a.g, b.g, t), mix (a.b, b.b, t), mix (a.a, b.a, t) };
}
inline Rgba scaled (Rgba c, float k)
{
    return { c.r * k, c.g * k, c.b * k, c.a };
}
inline Rgba withAlpha (Rgba c, float a)
{
    return { c.r, c.g, c.b, a };
}

inline float smoothstep (float e0, float e1, float x)
{
    const auto t = clamp01 ((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

/** Straight-alpha "over". */
inline Rgba over (Rgba top, Rgba bottom)
{
    const auto a = top.a + bottom.a * (1.0f - top.a);
    if (a <= 0.0f)
        return {};
    const auto blend = [&] (float t, float b) { return (t * top.a + b * bottom.a * (1.0f - top.a)) / a; };
    return { blend (top.r, bottom.r), blend (top.g, bottom.g), blend (top.b, bottom.b), a };
}

/** Deterministic hash noise in [0, 1): the same picture on every machine and every run. */
inline float hashNoise (int x, int seed)
{
    auto h = (uint32_t) x * 0x9e3779b1u + (uint32_t) seed * 0x85ebca6bu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return (float) (h & 0xffffffu) / 16777216.0f;
}

/** Smooth 1-D value noise in [0, 1). */
inline float valueNoise (float x, int seed)
{
    const auto i = (int) std::floor (x);
    const auto t = x - (float) i;
    const auto s = t * t * (3.0f - 2.0f * t);
    return mix (hashNoise (i, seed), hashNoise (i + 1, seed), s);
}

/** Fills an area of an ARGB image pixel by pixel: the shader is asked at ss x ss points per
    pixel (image coordinates, pixel centres at +0.5) and the samples are averaged, which gives
    the edges their anti-aliasing. */
inline void shade (juce::Image& image, juce::Rectangle<int> area, int ss, const std::function<Rgba (float, float)>& shader)
{
    juce::Image::BitmapData data (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                  juce::Image::BitmapData::readWrite);
    const auto weight = 1.0f / (float) (ss * ss);

    for (int y = 0; y < area.getHeight(); ++y)
    {
        for (int x = 0; x < area.getWidth(); ++x)
        {
            float r = 0, g = 0, b = 0, a = 0;

            for (int sy = 0; sy < ss; ++sy)
            {
                for (int sx = 0; sx < ss; ++sx)
                {
                    const auto px = (float) (area.getX() + x) + ((float) sx + 0.5f) / (float) ss;
                    const auto py = (float) (area.getY() + y) + ((float) sy + 0.5f) / (float) ss;
                    const auto c = shader (px, py);
                    const auto ca = clamp01 (c.a);
                    r += clamp01 (c.r) * ca;
                    g += clamp01 (c.g) * ca;
                    b += clamp01 (c.b) * ca;
                    a += ca;
                }
            }

            const auto toByte = [] (float v) { return (juce::uint8) juce::jlimit (0, 255, (int) std::lround (v * 255.0f)); };
            auto* p = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y));
            p->setARGB (toByte (a * weight), toByte (r * weight), toByte (g * weight), toByte (b * weight));
        }
    }
}

/** A clear ARGB software image: every picture is 8-bit RGBA when written. */
inline juce::Image blankImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

/** Diffuse + specular light of a surface normal (nx right, ny down, nz towards the viewer),
    lit from the upper left as every picture of the panel is. */
struct Light
{
    float diffuse = 0.0f, specular = 0.0f;
};

inline Light lightFor (float nx, float ny, float nz, float shininess)
{
    const auto len = std::sqrt (nx * nx + ny * ny + nz * nz);
    nx /= len;
    ny /= len;
    nz /= len;
    constexpr float lx = -0.42f, ly = -0.58f, lz = 0.70f;
    const auto lambert = std::max (0.0f, nx * lx + ny * ly + nz * lz);
    // Half vector between the light and a viewer straight above.
    const auto hx = lx, hy = ly, hz = lz + 1.0f;
    const auto hl = std::sqrt (hx * hx + hy * hy + hz * hz);
    const auto spec = std::pow (std::max (0.0f, (nx * hx + ny * hy + nz * hz) / hl), shininess);
    return { lambert, spec };
}

/** Copies every pixel of source into dest at (x, y), exactly (no blending). */
inline void copyPixels (const juce::Image& source, juce::Image& dest, int x, int y)
{
    const juce::Image::BitmapData from (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (dest, x, y, source.getWidth(), source.getHeight(), juce::Image::BitmapData::writeOnly);

    for (int row = 0; row < source.getHeight(); ++row)
        std::memcpy (to.getLinePointer (row), from.getLinePointer (row), (size_t) (source.getWidth() * from.pixelStride));
}

} // namespace vorel::art
