#include "VorelEditor.h"

namespace vorel
{

VorelEditor::VorelEditor (VorelProcessor& p) : juce::AudioProcessorEditor (p), processor (p)
{
    const auto scale = scaleForUiScale (processor.options.uiScale.load());
    const auto designWidth = processor.meters.numMainChannels.load() == 1 ? designWidthOneStrip : designWidthTwoStrips;
    setSize (juce::roundToInt (designWidth * scale), juce::roundToInt (designHeight * scale));
}

VorelEditor::~VorelEditor() = default;

float VorelEditor::scaleForUiScale (int uiScalePercent) noexcept
{
    return 1.25f * (float) juce::jlimit (100, 200, uiScalePercent) / 100.0f;
}

void VorelEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1b1c1f));
    g.setColour (juce::Colour (0xffd8d2c4));
    g.setFont (juce::Font (22.0f * getHeight() / (designHeight * 1.25f), juce::Font::bold));
    g.drawText (processor.getName(), getLocalBounds().removeFromTop (getHeight() / 8), juce::Justification::centred);
}

} // namespace vorel
