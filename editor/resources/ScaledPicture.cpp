#include "ScaledPicture.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace vorel
{
namespace
{
// The framework's span interpolator, step for step: the ends of each span mapped back into the
// picture in 1/256 pixels, the pixels between spread by integer steps. Any other way of finding
// the sample positions differs from it by a 256th here and there, and so by a level in a pixel.
struct SpanStepper
{
    void set (int n1, int n2, int steps) noexcept
    {
        numSteps = steps;
        step = (n2 - n1) / numSteps;
        remainder = modulo = (n2 - n1) % numSteps;
        n = n1 - 128; // sample at pixel centres

        if (modulo <= 0)
        {
            modulo += numSteps;
            remainder += numSteps;
            --step;
        }

        modulo -= numSteps;
    }

    int next() noexcept
    {
        const auto current = n;
        modulo += remainder;
        n += step;

        if (modulo > 0)
        {
            modulo -= numSteps;
            ++n;
        }

        return current;
    }

    int n = 0, numSteps = 1, step = 0, modulo = 0, remainder = 0;
};

/** Fills the picture's device area span by span as the edge table hands them out, writing what
    the renderer would blend: the resampled pixel, scaled by the span's coverage below full. */
class SpanWriter
{
public:
    SpanWriter (const juce::Image::BitmapData& sourcePixels, juce::Image::BitmapData& targetPixels,
                const juce::AffineTransform& transform, juce::Point<int> targetOrigin)
        : src (sourcePixels), dest (targetPixels), inverse (transform.inverted()), origin (targetOrigin),
          maxX (sourcePixels.width - 1), maxY (sourcePixels.height - 1)
    {
    }

    void setEdgeTableYPos (int y) noexcept
    {
        currentY = y;
        line = reinterpret_cast<juce::PixelARGB*> (dest.getLinePointer (y - origin.y));
    }

    void handleEdgeTablePixel (int x, int level) noexcept
    {
        generate (target (x), x, 1);
        weigh (target (x), 1, level);
    }

    void handleEdgeTablePixelFull (int x) noexcept { generate (target (x), x, 1); }

    void handleEdgeTableLine (int x, int width, int level) noexcept
    {
        auto* pixels = target (x);
        generate (pixels, x, width);

        // A run at 254 or 255 is blended whole.
        if (level < 0xfe)
            weigh (pixels, width, level);
    }

    void handleEdgeTableLineFull (int x, int width) noexcept { generate (target (x), x, width); }

private:
    juce::PixelARGB* target (int x) const noexcept { return line + (x - origin.x); }

    // What blend (pixel, level) lays over the background: each channel times level / 256,
    // truncated (not PixelARGB::multiplyAlpha, which weighs by level + 1).
    static void weigh (juce::PixelARGB* pixels, int count, int level) noexcept
    {
        auto* bytes = reinterpret_cast<juce::uint8*> (pixels);

        for (int i = 0; i < 4 * count; ++i)
            bytes[i] = (juce::uint8) (((juce::uint32) level * bytes[i]) >> 8);
    }

    // The renderer's rules per pixel: four pixels averaged inside, two along an edge row or
    // column, the nearest one outside. The last two are the first with its fraction taken as 0 on
    // the clamped axis (the same sums), so one formula serves them all. With no shear a span
    // samples one row, and its columns depend only on where it starts and how long it is, which
    // repeats from row to row: they are stepped out once per span shape and looked up after
    // that (the stepping's branches were most of the time).
    void generate (juce::PixelARGB* out, int x, int numPixels) noexcept
    {
        auto sx = (float) x + 0.5f, sy = (float) currentY + 0.5f;
        auto x1 = sx, y1 = sy;
        sx += (float) numPixels;
        inverse.transformPoints (x1, y1, sx, sy);

        SpanStepper ys;
        ys.set ((int) (y1 * 256.0f), (int) (sy * 256.0f), numPixels);
        const auto hiY = ys.next();
        auto loY = hiY >> 8;
        auto fy = (juce::uint32) (hiY & 255);

        if (! juce::isPositiveAndBelow (loY, maxY))
        {
            loY = juce::jlimit (0, maxY, loY);
            fy = 0;
        }

        const auto& columns = columnsFor (x, numPixels, (int) (x1 * 256.0f), (int) (sx * 256.0f));
        const auto* row = src.getLinePointer (loY);
        const auto* rowBelow = fy != 0 ? row + src.lineStride : row;

        for (int i = 0; i < numPixels; ++i)
        {
            const auto column = columns.at[(size_t) i];
            const auto fx = columns.fraction[(size_t) i];
            // A neighbour of weight 0 is not read: past the last row or column there is none.
            const auto left = (size_t) column * 4, right = fx != 0 ? left + 4 : left;
            const auto value =
                average (load (row + left), load (row + right), load (rowBelow + left), load (rowBelow + right), fx, fy);
            std::memcpy (reinterpret_cast<juce::uint8*> (out + i), &value, 4);
        }
    }

    struct Columns
    {
        int x = 0, count = 0;
        std::vector<int> at;
        std::vector<juce::uint32> fraction;
    };

    const Columns& columnsFor (int x, int numPixels, int from, int to)
    {
        for (auto& c : columnCache)
            if (c.count == numPixels && c.x == x)
                return c;

        auto& c = columnCache[nextColumnSlot];
        nextColumnSlot = (nextColumnSlot + 1) % columnCache.size();
        c.x = x;
        c.count = numPixels;
        c.at.resize ((size_t) numPixels);
        c.fraction.resize ((size_t) numPixels);

        SpanStepper xs;
        xs.set (from, to, numPixels);

        for (size_t i = 0; i < (size_t) numPixels; ++i)
        {
            const auto hiX = xs.next();
            c.at[i] = hiX >> 8;
            c.fraction[i] = (juce::uint32) (hiX & 255);

            if (! juce::isPositiveAndBelow (c.at[i], maxX))
            {
                c.at[i] = juce::jlimit (0, maxX, c.at[i]);
                c.fraction[i] = 0;
            }
        }

        return c;
    }

    static juce::uint32 load (const juce::uint8* p) noexcept
    {
        juce::uint32 v;
        std::memcpy (&v, p, 4);
        return v;
    }

    // (32768 + the four pixels weighted by (256 - fx or fx) x (256 - fy or fy)) >> 16 per
    // channel, as the renderer sums it, but two channels to a multiply: across in 16-bit lanes
    // (at most 255 x 256), then down in 32-bit lanes (under 2^25). The integer sums are the same.
    static juce::uint32 average (juce::uint32 p00, juce::uint32 p10, juce::uint32 p01, juce::uint32 p11, juce::uint32 fx,
                                 juce::uint32 fy) noexcept
    {
        constexpr juce::uint32 lanes = 0x00ff00ff;
        const auto gx = 256 - fx;
        const auto gy = (juce::uint64) (256 - fy);
        const auto across = [fx, gx] (juce::uint32 left, juce::uint32 right) { return left * gx + right * fx; };
        const auto widen = [] (juce::uint32 v) { return (juce::uint64) (v & 0xffff) | ((juce::uint64) (v >> 16) << 32); };
        constexpr juce::uint64 half = 0x0000800000008000ull;

        const auto even = widen (across (p00 & lanes, p10 & lanes)) * gy + widen (across (p01 & lanes, p11 & lanes)) * fy + half;
        const auto odd = widen (across ((p00 >> 8) & lanes, (p10 >> 8) & lanes)) * gy
                         + widen (across ((p01 >> 8) & lanes, (p11 >> 8) & lanes)) * fy + half;

        return (juce::uint32) ((even >> 16) & 0xff) | (juce::uint32) ((odd >> 16) & 0xff) << 8
               | (juce::uint32) ((even >> 48) & 0xff) << 16 | (juce::uint32) ((odd >> 48) & 0xff) << 24;
    }

    const juce::Image::BitmapData& src;
    juce::Image::BitmapData& dest;
    const juce::AffineTransform inverse;
    const juce::Point<int> origin;
    const int maxX, maxY;
    int currentY = 0;
    juce::PixelARGB* line = nullptr;

    // A row's spans: its first pixel, the run after it, perhaps a last pixel.
    std::array<Columns, 3> columnCache;
    size_t nextColumnSlot = 0;
};

bool isScaleAndTranslation (const juce::AffineTransform& t)
{
    for (auto v : { t.mat00, t.mat01, t.mat02, t.mat10, t.mat11, t.mat12 })
        if (! std::isfinite (v))
            return false;

    return t.mat01 == 0.0f && t.mat10 == 0.0f && t.mat00 != 0.0f && t.mat11 != 0.0f;
}
} // namespace

ScaledPicture ScaledPicture::render (const juce::Image& source, const juce::AffineTransform& transform,
                                     juce::Rectangle<int> clipLimits)
{
    if (source.isNull() || source.getFormat() != juce::Image::ARGB || ! isScaleAndTranslation (transform))
        return {};

    // The renderer clips its draw to the picture's outline, mapped: an edge table whose lines
    // are the spans it resamples. Built and clipped the same way, it hands out the same spans.
    // Its extent matters: an outline edge on the context's last column is pulled a 256th inside.
    juce::Path outline;
    outline.addRectangle (source.getBounds());
    const auto reach = outline.getBoundsTransformed (transform);

    if (reach.getWidth() > (float) (1 << 15) || reach.getHeight() > (float) (1 << 15))
        return {};

    const auto area = reach.getSmallestIntegerContainer().getIntersection (clipLimits);

    if (area.isEmpty())
        return {};

    // Only the clip's edges that touch the outline change it: tables a pixel larger than the
    // outline all round (within the clip) hand out what the whole clip's would.
    const auto tableBounds = reach.getSmallestIntegerContainer().expanded (1).getIntersection (clipLimits);
    juce::EdgeTable spans (tableBounds);
    spans.clipToEdgeTable (juce::EdgeTable (tableBounds, outline, transform));

    ScaledPicture result;
    result.image = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    result.origin = area.getPosition();
    result.source = source;
    result.transform = transform;
    result.clipLimits = clipLimits;

    const juce::Image::BitmapData sourcePixels (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData targetPixels (result.image, juce::Image::BitmapData::readWrite);
    SpanWriter writer (sourcePixels, targetPixels, transform, result.origin);
    spans.iterate (writer);
    return result;
}

bool ScaledPicture::isFor (const juce::Image& picture, const juce::AffineTransform& t, juce::Rectangle<int> limits) const
{
    return image.isValid() && source == picture && transform == t && clipLimits == limits;
}

void ScaledPicture::drawUnscaled (juce::Graphics& g) const
{
    if (image.isNull())
        return;

    // A plain copy: any resampling here would undo the point.
    const juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageAt (image, origin.x, origin.y);
}

} // namespace vorel
