/*
 * Measures text in rendered images by classing each pixel as ink or background, whichever colour
 * its RGB lies nearer. inkOverlap draws a reference glyph run into its own image. It then cuts
 * both ink masks to their bounding boxes through maskOf and inkBounds and scores their best
 * alignment. The glyph-run helpers build that reference with its top at the origin.
 */
#include "GlyphRun.h"

#include <algorithm>
#include <vector>

namespace vorel::test
{
namespace
{
// Squared RGB distance, with alpha ignored. With black ink on white, grey (100,100,100) is 30000
// from the ink and 72075 from the background, so it counts as ink. An exact tie counts as
// background, because callers use a strict less-than.
int distanceSquared (juce::Colour a, juce::Colour b)
{
    const auto dr = (int) a.getRed() - (int) b.getRed();
    const auto dg = (int) a.getGreen() - (int) b.getGreen();
    const auto db = (int) a.getBlue() - (int) b.getBlue();
    return dr * dr + dg * dg + db * db;
}

/** Ink pixels of a region as a mask cut to their bounding box. */
struct InkMask
{
    int width = 0, height = 0;
    std::vector<bool> bits;

    // Outside the box it reads as no ink, so shifted masks can be compared past their edges
    // without extra checks.
    bool at (int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && bits[(size_t) (y * width + x)]; }

    int count() const { return (int) std::count (bits.begin(), bits.end(), true); }
};

InkMask maskOf (const juce::Image& picture, juce::Rectangle<int> region, juce::Colour ink, juce::Colour background)
{
    // The box's pixels are re-tested with the same rule inkBounds used, so each edge of the mask
    // holds ink. With no ink the mask is 0 by 0 and its count is 0.
    const auto box = inkBounds (picture, region, ink, background);
    InkMask mask;

    if (box.isEmpty())
        return mask;

    mask.width = box.getWidth();
    mask.height = box.getHeight();
    mask.bits.resize ((size_t) (mask.width * mask.height));

    const juce::Image::BitmapData data (picture, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
        {
            const auto c = data.getPixelColour (box.getX() + x, box.getY() + y);
            mask.bits[(size_t) (y * mask.width + x)] = distanceSquared (c, ink) < distanceSquared (c, background);
        }

    return mask;
}
} // namespace

juce::Rectangle<int> inkBounds (const juce::Image& picture, juce::Rectangle<int> region, juce::Colour ink,
                                juce::Colour background)
{
    region = region.getIntersection (picture.getBounds());
    const juce::Image::BitmapData data (picture, juce::Image::BitmapData::readOnly);
    // The bounds start inverted (left at the right edge, right at the left) so the first ink pixel
    // sets all four. With no ink they stay inverted and the result is empty. Right and bottom are
    // exclusive: a single ink pixel at (5, 7) gives (5, 7, 1, 1).
    int left = region.getRight(), top = region.getBottom(), right = region.getX(), bottom = region.getY();

    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
        {
            const auto c = data.getPixelColour (x, y);
            if (distanceSquared (c, ink) < distanceSquared (c, background))
            {
                left = std::min (left, x);
                top = std::min (top, y);
                right = std::max (right, x + 1);
                bottom = std::max (bottom, y + 1);
            }
        }

    return right > left && bottom > top ? juce::Rectangle<int> (left, top, right - left, bottom - top) : juce::Rectangle<int>();
}

juce::Rectangle<int> boundsOfColour (const juce::Image& picture, juce::Rectangle<int> region, juce::Colour colour, int tolerance)
{
    region = region.getIntersection (picture.getBounds());
    const juce::Image::BitmapData data (picture, juce::Image::BitmapData::readOnly);
    juce::Rectangle<int> box;

    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
        {
            const auto c = data.getPixelColour (x, y);
            // Each channel is tested on its own and alpha is ignored; a tolerance of 0 needs an
            // exact RGB match.
            if (std::abs (c.getRed() - colour.getRed()) <= tolerance && std::abs (c.getGreen() - colour.getGreen()) <= tolerance
                && std::abs (c.getBlue() - colour.getBlue()) <= tolerance)
                box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });
        }

    return box;
}

juce::GlyphArrangement lineOfText (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    // Putting the baseline at the ascent places the top of the glyphs at y = 0.
    glyphs.addLineOfText (font, text, 0.0f, font.getAscent());
    return glyphs;
}

juce::GlyphArrangement wrappedText (const juce::Font& font, const juce::String& text, float width)
{
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText (font, text, 0.0f, font.getAscent(), width, juce::Justification::left);
    return glyphs;
}

double inkOverlap (const juce::Image& picture, juce::Rectangle<int> region, juce::Colour ink, juce::Colour background,
                   const juce::GlyphArrangement& reference)
{
    // The reference drawn as the editor draws text: the same colours, at a fractional offset
    // like a scaled layout's.
    const auto box = reference.getBoundingBox (0, -1, true);
    // The bounds include whitespace; the extra 8 pixels hold the 4.3 offset with room to spare.
    juce::Image drawn (juce::Image::ARGB, (int) std::ceil (box.getRight()) + 8, (int) std::ceil (box.getBottom()) + 8, true);
    {
        juce::Graphics g (drawn);
        g.fillAll (background);
        g.setColour (ink);
        reference.draw (g, juce::AffineTransform::translation (4.3f, 4.3f));
    }

    const auto a = maskOf (picture, region, ink, background);
    const auto b = maskOf (drawn, drawn.getBounds(), ink, background);

    if (a.count() == 0 || b.count() == 0)
        return 0.0;

    double best = 0.0;

    // Tries 25 alignments of b against a, each scored as shared ink over ink in either mask across
    // both boxes. For example, 50 ink pixels in each with 45 shared gives 45 / 55, about 0.82.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
        {
            int both = 0, either = 0;

            for (int y = std::min (0, dy); y < std::max (a.height, b.height + dy); ++y)
                for (int x = std::min (0, dx); x < std::max (a.width, b.width + dx); ++x)
                {
                    const auto inA = a.at (x, y), inB = b.at (x - dx, y - dy);
                    both += inA && inB ? 1 : 0;
                    either += inA || inB ? 1 : 0;
                }

            best = std::max (best, (double) both / (double) std::max (1, either));
        }

    return best;
}

} // namespace vorel::test
