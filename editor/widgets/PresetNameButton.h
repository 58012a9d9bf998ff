#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorel
{

/** The preset bar's name button: the look-and-feel's text button, but its name always on one
    line at the button's text size, cut short with an ellipsis when it is too wide. (The stock
    drawing breaks a long name onto two lines and shrinks it to about half the size.) The whole
    name stays the button's text, for the menu and screen readers. */
class PresetNameButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;

    /** Where the text is drawn, in the button's coordinates. */
    juce::Rectangle<int> getTextArea() const;

    /** The text as drawn: the whole name when it fits the text area, else the longest start of it
        that fits with "..." after it, with no space left before the dots. */
    juce::String getShownText() const;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

} // namespace vorel
