#include "TavilLookAndFeel.h"

#include "EditorFonts.h"
#include "EditorPalette.h"

namespace vorel
{

TavilLookAndFeel::TavilLookAndFeel()
{
    if (auto face = getEmbeddedTypeface (false))
        setDefaultSansSerifTypeface (face);

    setColour (juce::PopupMenu::backgroundColourId, EditorPalette::dark);
    setColour (juce::PopupMenu::textColourId, EditorPalette::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, EditorPalette::accent.withAlpha ((juce::uint8) 0x40));
    setColour (juce::PopupMenu::highlightedTextColourId, EditorPalette::text);

    // Buttons and fields of the preset bar and its dialogs; without these they would take the
    // framework's blue-grey scheme.
    setColour (juce::TextButton::buttonColourId, EditorPalette::buttonFill);
    setColour (juce::TextButton::buttonOnColourId, EditorPalette::buttonFill);
    setColour (juce::TextButton::textColourOffId, EditorPalette::text);
    setColour (juce::TextButton::textColourOnId, EditorPalette::text);
    setColour (juce::ComboBox::outlineColourId, EditorPalette::textDim);

    setColour (juce::TextEditor::backgroundColourId, EditorPalette::dark);
    setColour (juce::TextEditor::textColourId, EditorPalette::text);
    setColour (juce::TextEditor::highlightColourId, EditorPalette::accent.withAlpha ((juce::uint8) 0x60));
    setColour (juce::TextEditor::highlightedTextColourId, EditorPalette::text);
    setColour (juce::TextEditor::outlineColourId, EditorPalette::scaleTick);
    setColour (juce::TextEditor::focusedOutlineColourId, EditorPalette::accent);
    setColour (juce::CaretComponent::caretColourId, EditorPalette::text);

    setColour (juce::AlertWindow::backgroundColourId, EditorPalette::headerBackground);
    setColour (juce::AlertWindow::textColourId, EditorPalette::text);
    setColour (juce::AlertWindow::outlineColourId, EditorPalette::scaleTick);
}

juce::Font TavilLookAndFeel::getPopupMenuFont()
{
    return makeFont (13.6f, false);
}

juce::Font TavilLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return makeFont (std::min (13.5f, 0.6f * (float) buttonHeight), false);
}

void TavilLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                             bool highlighted, bool down)
{
    const auto bounds = button.getLocalBounds().toFloat().reduced (0.5f);
    const auto corner = std::min (4.0f, 0.2f * bounds.getHeight());

    auto fill = backgroundColour;
    if (down)
        fill = fill.brighter (0.25f);
    else if (highlighted)
        fill = fill.brighter (0.12f);

    g.setColour (fill.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.fillRoundedRectangle (bounds, corner);

    // Hovered and pressed take the accent, as every other control of the editor does; a button
    // that is coloured already lights up in its own colour.
    const auto active =
        backgroundColour.getPerceivedBrightness() < 0.3f ? EditorPalette::accent : backgroundColour.brighter (0.4f);
    g.setColour (highlighted || down ? active : button.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (bounds, corner, 1.0f);
}

juce::Font TavilLookAndFeel::getAlertWindowTitleFont()
{
    return makeFont (16.0f, true);
}

juce::Font TavilLookAndFeel::getAlertWindowMessageFont()
{
    return makeFont (13.5f, false);
}

juce::Font TavilLookAndFeel::getAlertWindowFont()
{
    return makeFont (12.0f, false);
}

juce::Font TavilLookAndFeel::getLabelFont (juce::Label& label)
{
    return makeFont (label.getFont().getHeight(), false);
}

} // namespace vorel
