#pragma once

#include "Filmstrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorel
{

/** The orange lamp of a channel strip, glowing as much as the gain-reduction limit acts. The
    editor's timer writes target and level and repaints it every tick; the strip builder loads
    the filmstrip ("vorel_lamp_orange.png", 16 frames). */
class GrLimitLamp : public juce::Component
{
public:
    GrLimitLamp();
    ~GrLimitLamp() override;

    void paint (juce::Graphics&) override;

    Filmstrip filmstrip;
    juce::Colour colour { 0xffff8a1e };
    float target = 0.0f; // the brightness the limiter's amount asks for
    float level = 0.0f;  // the brightness shown

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrLimitLamp)
};

} // namespace vorel
