/*
 * Draws the preset name button's text on one line. getTextArea rebuilds the stock text button's
 * indents from the look-and-feel's button font. getShownText measures the name against that area's
 * width and, when it is too wide, cuts it and adds dots. paintButton draws the background through
 * the look-and-feel, then the shown text centred in the area. Both text methods work from the
 * current size and font on every call, so nothing is cached between paints.
 */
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
    // For example, a 200 by 24 button with a 13.5-unit font has a yIndent of min(4, 7) = 4, a
    // cornerSize of 12 and an indentLimit of 8. Each side then gets min(8, 2 + 6) = 8, so the text
    // area is {8, 4, 184, 16}.
    const auto leftIndent = juce::jmin (indentLimit, 2 + cornerSize / (isConnectedOnLeft() ? 4 : 2));
    const auto rightIndent = juce::jmin (indentLimit, 2 + cornerSize / (isConnectedOnRight() ? 4 : 2));
    return { leftIndent, yIndent, juce::jmax (0, getWidth() - leftIndent - rightIndent), getHeight() - 2 * yIndent };
}

juce::String PresetNameButton::getShownText() const
{
    const auto text = getButtonText();
    const auto font = getLookAndFeel().getTextButtonFont (const_cast<PresetNameButton&> (*this), getHeight());
    const auto width = (float) getTextArea().getWidth();

    if (font.getStringWidthFloat (text) <= width)
        return text;

    // The framework's own cut keeps a space that ends the kept part ("Gentle ..."); this one
    // drops it, and stops at a whole character.
    const juce::String dots ("...");
    // Shortens one character at a time from the longest start down to one character. "Gentle Pad"
    // that is too wide tries "Gentle Pa", then "Gentle P", then "Gentle " trimmed to "Gentle",
    // which gives "Gentle..." once it fits.
    for (auto length = text.length() - 1; length > 0; --length)
    {
        const auto kept = text.substring (0, length).trimEnd();
        if (kept.isNotEmpty() && font.getStringWidthFloat (kept + dots) <= width)
            return kept + dots;
    }

    // Reached only when no non-empty start fits next to the dots; the dots are returned even if
    // they overflow on their own.
    return dots;
}

void PresetNameButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    auto& lf = getLookAndFeel();
    const auto background = findColour (getToggleState() ? buttonOnColourId : buttonColourId);
    lf.drawButtonBackground (g, *this, background, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    const auto area = getTextArea();
    // A button narrower than its two indents gets a zero-width area, and then only the background
    // is drawn.
    if (area.isEmpty())
        return;

    g.setFont (lf.getTextButtonFont (*this, getHeight()));
    // A disabled button draws its text at half alpha, matching the half-alpha fill in
    // drawButtonBackground.
    g.setColour (
        findColour (getToggleState() ? textColourOnId : textColourOffId).withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f));
    g.drawText (getShownText(), area, juce::Justification::centred, false);
}

} // namespace vorel
