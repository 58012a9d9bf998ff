/*
 * Splits the rocker picture once, at construction, into a bypassed upper half and a powered lower
 * half. paint draws the half that matches powered, centred in the bounds, or a plain rounded
 * rectangle when either half is missing. A left click only calls onClick and leaves powered
 * unchanged.
 */
#include "PowerToggle.h"
#include "FilmstripCache.h"

namespace vorel
{

PowerToggle::PowerToggle()
{
    std::tie (bypassedImage, poweredImage) = splitRocker (FilmstripCacheImpl::getImage ("dornak_rocker.png"));
}

PowerToggle::~PowerToggle() = default;

std::pair<juce::Image, juce::Image> PowerToggle::splitRocker (const juce::Image& rocker)
{
    if (rocker.isNull() || rocker.getHeight() <= 1)
        return {};

    // Integer halving: a height of 61 gives rows 0–29 and 30–59, and row 60 is dropped.
    const auto half = rocker.getHeight() / 2;
    const auto width = rocker.getWidth();
    // createCopy gives each half its own pixels instead of a view into the shared rocker image.
    return { rocker.getClippedImage ({ 0, 0, width, half }).createCopy(),
             rocker.getClippedImage ({ 0, half, width, half }).createCopy() };
}

void PowerToggle::mouseDown (const juce::MouseEvent& e)
{
    // A right-click (the popup-menu click) must never bypass the plug-in behind the user's back;
    // only a plain left press switches.
    if (! e.mods.isLeftButtonDown() || e.mods.isPopupMenu())
        return;

    if (onClick)
        onClick();
}

void PowerToggle::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    if (bypassedImage.isValid() && poweredImage.isValid())
    {
        // The picture is scaled into the bounds, so high-quality resampling keeps it smooth.
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImageWithin (powered ? poweredImage : bypassedImage, 0, 0, getWidth(), getHeight(),
                           juce::RectanglePlacement::centred);
        return;
    }

    g.setColour (juce::Colour (powered ? 0xff3a3e45 : 0xff17191d));
    g.fillRoundedRectangle (2.0f, 2.0f, std::max (0.0f, w - 4.0f), std::max (0.0f, h - 4.0f), 3.0f);
    g.setColour (juce::Colour (0xff0c0d10));
    g.drawRoundedRectangle (2.5f, 2.5f, std::max (0.0f, w - 5.0f), std::max (0.0f, h - 5.0f), 3.0f, 1.0f);
}

} // namespace vorel
