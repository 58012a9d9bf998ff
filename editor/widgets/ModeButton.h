#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorel
{

/** The drop-down style button of the header: shows the channel mode (its button text, set by the
    editor) and opens the mode menu. */
class ModeButton : public juce::Button
{
public:
    ModeButton() : juce::Button ({}) {}

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    /** The corner size and the text height for a button of this height. */
    static float cornerFor (float height) noexcept;
    static float fontHeightFor (float height) noexcept;
};

} // namespace vorel
