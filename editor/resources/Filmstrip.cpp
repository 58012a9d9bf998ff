#include "Filmstrip.h"

#include <cmath>

namespace vorel
{

void Filmstrip::draw (juce::Graphics& g, juce::Rectangle<float> area, float value, float scale)
{
    if (! isUsable())
        return;

    const auto side = std::min (area.getWidth(), area.getHeight()) * scale;
    const juce::Rectangle<float> square (area.getX() + area.getWidth() * 0.5f - side * 0.5f,
                                         area.getY() + area.getHeight() * 0.5f - side * 0.5f, side, side);

    if (fileName.isNotEmpty())
        fetchStripFor (std::ceil (side) * g.getInternalContext().getPhysicalPixelScaleFactor());

    if (strip.isNull())
        return;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // A value that is not a number would make the index undefined; it draws the first frame.
    const auto position = std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : 0.0f;
    const auto index = (int) std::floor ((float) (numFrames - 1) * position);
    drawFrame (g, square, index, 1.0f);
}

// A reducible strip is decoded at its first draw; drawn larger later (a bigger window scale), it
// is fetched again, sharper. Drawn smaller, it keeps what it has.
void Filmstrip::fetchStripFor (float devicePixels)
{
    if (stripHalvings >= 0 && (stripHalvings == 0 || (float) (frameHeight >> stripHalvings) >= devicePixels))
        return;

    auto reduced = FilmstripCacheImpl::getStripFor (fileName, numFrames, devicePixels);

    if (stripHalvings >= 0 && reduced.halvings >= stripHalvings)
        return;

    strip = reduced.image;
    stripHalvings = reduced.halvings;
    cachedFrame = {};
    cachedIndex = -1;

    // A picture that turns out not to decode leaves the owner to draw its fallback from now on.
    if (strip.isNull())
        frameHeight = 0;
}

// The frame is cut out of the tall strip only when the index changes; repaints at an unchanged
// value draw the small copy.
void Filmstrip::drawFrame (juce::Graphics& g, juce::Rectangle<float> area, int index, float opacity)
{
    if (index != cachedIndex)
    {
        const auto height = frameHeight >> juce::jmax (0, stripHalvings);
        cachedFrame = strip.getClippedImage ({ 0, index * height, strip.getWidth(), height }).createCopy();
        cachedIndex = index;
    }

    const juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (juce::jlimit (0.0f, 1.0f, opacity));

    if (cachedFrame.isValid())
        g.drawImageWithin (cachedFrame,
                           (int) std::floor (area.getX()), (int) std::floor (area.getY()),
                           (int) std::ceil (area.getWidth()), (int) std::ceil (area.getHeight()),
                           juce::RectanglePlacement::centred | juce::RectanglePlacement::stretchToFit);
}

} // namespace vorel
