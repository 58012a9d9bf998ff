#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorel
{

/** The rocker that powers the plug-in on and off. It shows the lower half of its picture while
    powered and the upper half while bypassed; a left click calls onClick, and the editor's power
    state sets `powered` from the bypass parameter that the click changed. */
class PowerToggle : public juce::Component
{
public:
    PowerToggle();
    ~PowerToggle() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void()> onClick;
    juce::Image bypassedImage; // upper half of the rocker picture
    juce::Image poweredImage;  // lower half
    bool powered = true;

    /** The two halves of a rocker picture (an odd last row belongs to neither); both null for a
        picture that is null or not more than one row high. */
    static std::pair<juce::Image, juce::Image> splitRocker (const juce::Image& rocker);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PowerToggle)
};

} // namespace vorel
