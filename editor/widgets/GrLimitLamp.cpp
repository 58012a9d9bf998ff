#include "GrLimitLamp.h"

namespace vorel
{

// One of its 16 frames shows at a time: each is decoded when the lamp first glows that much.
GrLimitLamp::GrLimitLamp()
{
    filmstrip.framesOnDemand = true;
}

GrLimitLamp::~GrLimitLamp() = default;

void GrLimitLamp::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    if (level > 0.01f)
    {
        const auto inset = 0.14f * w;
        g.setColour (colour.withAlpha (level * 0.34f));
        g.fillEllipse (inset, inset, std::max (0.0f, 0.72f * w), std::max (0.0f, h - 0.28f * w));
    }

    if (filmstrip.isUsable())
    {
        filmstrip.draw (g, { 0.0f, 0.0f, w, h }, level, 0.72f);
        return;
    }

    // Below half glow the lamp reads as unlit: the channels are darkened as well as faded.
    auto fill = colour;
    if (level <= 0.5f)
        fill = juce::Colour ((juce::uint8) ((float) colour.getRed() / 1.8f), (juce::uint8) ((float) colour.getGreen() / 1.8f),
                             (juce::uint8) ((float) colour.getBlue() / 1.8f));
    const auto d = 0.6f * w;
    g.setColour (fill.withAlpha (0.25f + 0.75f * level));
    g.fillEllipse (juce::Rectangle<float> (d, d).withCentre ({ w * 0.5f, h * 0.5f }));
}

} // namespace vorel
