#pragma once

#include "Filmstrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorel
{

/** An indicator lamp of the editor's rail: a 16-step brightness strip, or a flat circle in its
    colour when the strip is missing. The editor's power state writes the brightness. */
class PowerLamp : public juce::Component
{
public:
    PowerLamp (const juce::String& stripFileName, juce::Colour colour);
    ~PowerLamp() override;

    void paint (juce::Graphics&) override;

    Filmstrip filmstrip;
    juce::Colour colour;
    float brightness = 1.0f; // 0 dark .. 1 lit

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PowerLamp)
};

} // namespace vorel
