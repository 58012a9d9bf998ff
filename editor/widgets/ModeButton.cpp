/*
 * Paints the mode button as a rounded gradient body, darker while pressed, with a dark outline,
 * the bold button text centred and a chevron at the right. The corner and text height follow the
 * button's height.
 */
#include "ModeButton.h"
#include "EditorFonts.h"
#include "EditorPalette.h"

namespace vorel
{

float ModeButton::cornerFor (float height) noexcept
{
    // A height of 12 gives a corner of 2.16; from about 16.7 upward the corner stays at 3.
    return std::min (0.18f * height, 3.0f);
}

float ModeButton::fontHeightFor (float height) noexcept
{
    // A height of 24 gives 11.04; text stays at 10 below about 21.7 and at 13 above about 28.3.
    return juce::jlimit (10.0f, 13.0f, 0.46f * height);
}

void ModeButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto corner = cornerFor (h);

    g.setGradientFill ({ juce::Colour (down ? 0xff202329 : 0xff3a3e45), 0.0f, 0.0f, juce::Colour (down ? 0xff111318 : 0xff191c21),
                         0.0f, h, false });
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, corner);
    g.setColour (juce::Colour (0xff0c0d10));
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f), corner, 1.0f);

    g.setColour (! isEnabled() ? EditorPalette::textDim : (highlighted ? EditorPalette::accent : EditorPalette::text));
    g.setFont (makeFont (fontHeightFor (h), true));
    // The text box runs from 10 to w − 18, ending before the chevron, which spans w − 16 to w − 8.
    const auto textWidth = std::max (std::max (w - 20.0f, 0.0f) - 8.0f, 0.0f);
    g.drawText (getButtonText(), juce::Rectangle<float> (10.0f, 0.0f, textWidth, h), juce::Justification::centred, true);

    juce::Path chevron;
    chevron.startNewSubPath (w - 16.0f, h * 0.5f - 2.0f);
    chevron.lineTo (w - 12.0f, h * 0.5f + 2.5f);
    chevron.lineTo (w - 8.0f, h * 0.5f - 2.0f);
    g.setColour (EditorPalette::textDim);
    g.strokePath (chevron, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

} // namespace vorel
