#include "PowerLamp.h"

namespace vorel
{

PowerLamp::PowerLamp (const juce::String& stripFileName, juce::Colour lampColour) : colour (lampColour)
{
    // One of its 16 frames shows at a time: each is decoded when first lit that brightly.
    filmstrip.framesOnDemand = true;
    FilmstripCacheImpl::loadFilmstrip (filmstrip, stripFileName, 16);
}

PowerLamp::~PowerLamp() = default;

void PowerLamp::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    if (filmstrip.isUsable())
    {
        filmstrip.draw (g, area, brightness, 0.72f);
        return;
    }

    const auto d = 0.6f * std::min (area.getWidth(), area.getHeight());
    const auto circle = juce::Rectangle<float> (d, d).withCentre (area.getCentre());
    g.setColour (brightness > 0.5f ? colour.brighter (0.2f) : colour.darker (0.82f));
    g.fillEllipse (circle);
    g.setColour (juce::Colour (0x8c0a0c0e));
    g.drawEllipse (circle, 0.8f);
}

} // namespace vorel
