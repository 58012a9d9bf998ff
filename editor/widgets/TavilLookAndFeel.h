#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorel
{

/** The editor's look-and-feel: the regular embedded face as the default sans-serif face, and the
    palette's colours and embedded faces for popup menus, text buttons, text fields and alert
    windows.

    Setting the default typeface is not enough on its own: a font made by name (what the framework
    does for buttons and alerts) is resolved through the default look-and-feel, which never sees
    this one. So every font the framework asks this look-and-feel for is made from the embedded
    face directly. */
class TavilLookAndFeel : public juce::LookAndFeel_V4
{
public:
    TavilLookAndFeel();

    juce::Font getPopupMenuFont() override;

    /** Every menu window alike, top level and submenus: the menu colour with one thin outline in
        the palette's step colour. */
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;

    /** The framework's item, with a gap between a tick and its text, and the text of every item
        (ticked or not, in a submenu or not) starting at the same place. */
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

    /** The framework's size, widened by the gap between the tick column and the text. */
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth,
                                    int& idealHeight) override;

    /** Where an item's tick and its text go, in the item's area. */
    static juce::Rectangle<float> tickArea (juce::Rectangle<int> itemArea, float fontHeight);
    static juce::Rectangle<int> textArea (juce::Rectangle<int> itemArea, float fontHeight);

    /** Text buttons: the regular face, at most 13.5 units, 0.6 of the button's height. */
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool highlighted,
                               bool down) override;

    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;
    juce::Font getLabelFont (juce::Label&) override;
};

} // namespace vorel
