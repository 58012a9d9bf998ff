#include "PresetNameButton.h"

namespace vorel
{

juce::Rectangle<int> PresetNameButton::getTextArea() const
{
    // The stock text button's indents, so a short name sits exactly where it always did.
    const auto fontHeight = getLookAndFeel().getTextButtonFont (const_cast<PresetNameButton&> (*this), getHeight()).getHeight();
    const auto yIndent = juce::jmin (4, proportionOfHeight (0.3f));
    const auto cornerSize = juce::jmin (getHeight(), getWidth()) / 2;
    const auto indentLimit = juce::roundToInt (fontHeight * 0.6f);
    const auto leftIndent = juce::jmin (indentLimit, 2 + cornerSize / (isConnectedOnLeft() ? 4 : 2));
    const auto rightIndent = juce::jmin (indentLimit, 2 + cornerSize / (isConnectedOnRight() ? 4 : 2));
    return { leftIndent, yIndent, juce::jmax (0, getWidth() - leftIndent - rightIndent), getHeight() - 2 * yIndent };
}

void PresetNameButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    auto& lf = getLookAndFeel();
    const auto background = findColour (getToggleState() ? buttonOnColourId : buttonColourId);
    lf.drawButtonBackground (g, *this, background, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    const auto area = getTextArea();
    if (area.isEmpty())
        return;

    g.setFont (lf.getTextButtonFont (*this, getHeight()));
    g.setColour (
        findColour (getToggleState() ? textColourOnId : textColourOffId).withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f));
    g.drawText (getButtonText(), area, juce::Justification::centred, true);
}

} // namespace vorel
