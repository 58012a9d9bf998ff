#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorel
{

/** The three-dot button of the editor's header that opens the settings menu. */
class KebabButton : public juce::Button
{
public:
    KebabButton() : juce::Button ({}) {}

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

} // namespace vorel
