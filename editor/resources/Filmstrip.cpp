#include "Filmstrip.h"

#include <cmath>
#include <limits>

namespace vorel
{

void Filmstrip::draw (juce::Graphics& g, juce::Rectangle<float> area, float value, float scale)
{
    if (! isUsable())
        return;

    const auto side = std::min (area.getWidth(), area.getHeight()) * scale;
    const juce::Rectangle<float> square (area.getX() + area.getWidth() * 0.5f - side * 0.5f,
                                         area.getY() + area.getHeight() * 0.5f - side * 0.5f, side, side);

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // A value that is not a number would make the index undefined; it draws the first frame.
    const auto position = std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : 0.0f;
    const auto index = (int) std::floor ((float) (numFrames - 1) * position);
    drawFrame (g, square, index, 1.0f);
}

// A frame is fetched from the cache when its index changes, or when it is drawn larger than the
// frames this record holds (a bigger window scale). Drawn smaller, the record keeps the sharpness
// it has: frames of other indices come at least as sharp.
void Filmstrip::fetchFrame (int index, float devicePixels)
{
    const auto sharpEnough = stripHalvings == 0 || (stripHalvings > 0 && (float) (frameHeight >> stripHalvings) >= devicePixels);

    if (index == cachedIndex && sharpEnough)
        return;

    constexpr auto unreduced = std::numeric_limits<float>::max();
    const auto held = stripHalvings < 0 ? 0.0f : stripHalvings == 0 ? unreduced : (float) (frameHeight >> stripHalvings);
    const auto wanted = mayReduce ? std::max (devicePixels, held) : unreduced;
    const auto frame = FilmstripCacheImpl::getFrameFor (fileName, numFrames, index, wanted);
    cachedFrame = frame.image;
    cachedIndex = index;

    // A picture that turns out not to decode leaves the owner to draw its fallback from now on.
    if (cachedFrame.isNull())
    {
        if (index >= 0 && index < numFrames)
            frameHeight = 0;
        return;
    }

    stripHalvings = frame.halvings;
}

// The frame is cut out of the tall strip only when the index changes; repaints at an unchanged
// value draw the small copy.
void Filmstrip::drawFrame (juce::Graphics& g, juce::Rectangle<float> area, int index, float opacity)
{
    if (fileName.isNotEmpty())
    {
        fetchFrame (index, std::ceil (area.getHeight()) * g.getInternalContext().getPhysicalPixelScaleFactor());
    }
    else if (index != cachedIndex)
    {
        const auto height = frameHeight >> juce::jmax (0, stripHalvings);
        cachedFrame = strip.getClippedImage ({ 0, index * height, strip.getWidth(), height }).createCopy();
        cachedIndex = index;
    }

    const juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (juce::jlimit (0.0f, 1.0f, opacity));

    if (cachedFrame.isValid())
        g.drawImageWithin (cachedFrame, (int) std::floor (area.getX()), (int) std::floor (area.getY()),
                           (int) std::ceil (area.getWidth()), (int) std::ceil (area.getHeight()),
                           juce::RectanglePlacement::centred | juce::RectanglePlacement::stretchToFit);
}

} // namespace vorel
