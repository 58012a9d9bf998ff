/*
 * Gives the editor's look-and-feel its palette colours and embedded fonts, and redraws popup menu
 * items and button backgrounds. The constructor sets the embedded regular face as the default
 * sans-serif face and assigns palette colours to menu, button, text field and alert window colour
 * ids. Every font getter builds its font through makeFont rather than by name. drawPopupMenuItem
 * places ticks and text with the static tickArea and textArea from the same item area and font
 * height. getIdealPopupMenuItemSize widens items to pay for the extra gap textArea leaves.
 */
#include "TavilLookAndFeel.h"

#include "EditorFonts.h"
#include "EditorPalette.h"

namespace vorel
{

TavilLookAndFeel::TavilLookAndFeel()
{
    // Only a face that was actually obtained replaces the default; otherwise the framework's
    // default sans-serif stays.
    if (auto face = getEmbeddedTypeface (false))
        setDefaultSansSerifTypeface (face);

    setColour (juce::PopupMenu::backgroundColourId, EditorPalette::dark);
    setColour (juce::PopupMenu::textColourId, EditorPalette::text);
    // A translucent accent lets the highlighted text keep the plain text colour and still read on
    // the highlight.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, EditorPalette::accent.withAlpha ((juce::uint8) 0x40));
    setColour (juce::PopupMenu::highlightedTextColourId, EditorPalette::text);

    // Buttons and fields of the preset bar and its dialogs; without these they would take the
    // framework's blue-grey scheme.
    setColour (juce::TextButton::buttonColourId, EditorPalette::buttonFill);
    // The on colour equals the off colour, so a toggled button is filled like an untoggled one.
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

void TavilLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (EditorPalette::scaleTick);
    g.drawRect (0, 0, width, height);
}

namespace
{
float menuFontHeight (juce::LookAndFeel& lf, juce::Rectangle<int> itemArea)
{
    // Shrinks the menu font for short items, leaving 1 pixel above and below and a 1.3 line
    // factor. A 20-pixel item allows 18 / 1.3 = 13.85, so it keeps 13.6; a 16-pixel item gets 14 /
    // 1.3 = 10.77.
    return std::min (lf.getPopupMenuFont().getHeight(), (float) (itemArea.getHeight() - 2) / 1.3f);
}
} // namespace

void TavilLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                  int& idealWidth, int& idealHeight)
{
    juce::LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
    // Separators keep the framework's size. With a 13.6 font, other items grow by round(6.8) + 4 =
    // 11 pixels.
    if (! isSeparator)
        idealWidth += juce::roundToInt (0.5f * getPopupMenuFont().getHeight()) + 4;
}

juce::Rectangle<float> TavilLookAndFeel::tickArea (juce::Rectangle<int> itemArea, float fontHeight)
{
    // The framework's column for ticks and icons: one font height wide, inside a small margin.
    auto r = itemArea.reduced (1).toFloat();
    // The margin is min(5, width / 20), for example 4 in an 80-wide item and 5 in a 200-wide one.
    r.removeFromLeft ((float) std::min (5, itemArea.getWidth() / 20));
    // With a 13.6 font the column is 14 wide, and the tick inside it is narrowed by 2.8 on each
    // side to 8.4.
    return r.removeFromLeft (std::round (fontHeight)).reduced (0.2f * std::round (fontHeight), 0.0f);
}

juce::Rectangle<int> TavilLookAndFeel::textArea (juce::Rectangle<int> itemArea, float fontHeight)
{
    // After the tick column and a gap of half a font height, so a tick never touches its text.
    auto r = itemArea.reduced (1);
    r.reduce (std::min (5, itemArea.getWidth() / 20), 0);
    // In a 200-wide item with a 13.6 font, the text starts at 1 + 5 + 20 = 26, about 6 pixels past
    // the tick's right edge at 17.2.
    r.removeFromLeft (juce::roundToInt (1.5f * fontHeight));
    return r;
}

void TavilLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                          bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                          const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                          const juce::Colour* textColour)
{
    // Separators and items with an icon are drawn wholly by the framework, so the tick gap applies
    // only to plain items.
    if (isSeparator || icon != nullptr)
    {
        juce::LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text,
                                                 shortcutKeyText, icon, textColour);
        return;
    }

    // Only active items are highlighted. A caller's textColour applies only when the item is not
    // highlighted, and inactive items draw at half alpha.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (area.reduced (1));
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        const auto ink = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
        g.setColour (ink.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    auto font = getPopupMenuFont();
    const auto fontHeight = menuFontHeight (*this, area);
    font.setHeight (fontHeight);
    g.setFont (font);

    if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (tickArea (area, fontHeight), true));
    }

    auto r = textArea (area, fontHeight);

    if (hasSubMenu)
    {
        const auto arrowH = 0.6f * font.getAscent();
        // The arrow's width comes off the right of the text area. With an ascent of 10, the arrow
        // takes 6 pixels, is 3.6 wide, and reaches 3 above and below the row's centre.
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto halfH = (float) r.getCentreY();

        juce::Path arrow;
        arrow.startNewSubPath (x, halfH - arrowH * 0.5f);
        arrow.lineTo (x + arrowH * 0.6f, halfH);
        arrow.lineTo (x, halfH + arrowH * 0.5f);
        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }

    // Keeps 3 pixels between the text or shortcut and the arrow or right edge.
    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto small = font;
        small.setHeight (0.75f * fontHeight);
        small.setHorizontalScale (0.95f);
        g.setFont (small);
        // The shortcut is drawn right-aligned in the same area as the item text, smaller and
        // slightly condensed.
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Font TavilLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // A 20-pixel button gets 12 units; any button 23 pixels or taller is held at 13.5.
    return makeFont (std::min (13.5f, 0.6f * (float) buttonHeight), false);
}

void TavilLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                             bool highlighted, bool down)
{
    // The half-pixel inset puts the 1-pixel outline on pixel centres. The corner is at most 4, for
    // example 2.8 on a 15-pixel button.
    const auto bounds = button.getLocalBounds().toFloat().reduced (0.5f);
    const auto corner = std::min (4.0f, 0.2f * bounds.getHeight());

    auto fill = backgroundColour;
    // Pressing brightens the fill more than hovering. Disabled buttons draw the fill at half alpha
    // whatever their state.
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
    // When the button is neither hovered nor pressed, the outline comes from the ComboBox outline
    // id, which the constructor sets to textDim.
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

// Keeps only the label's font height; the face always comes from makeFont, non-bold.
juce::Font TavilLookAndFeel::getLabelFont (juce::Label& label)
{
    return makeFont (label.getFont().getHeight(), false);
}

} // namespace vorel
