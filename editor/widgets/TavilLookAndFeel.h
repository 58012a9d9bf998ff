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
