#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorel::test
{

/** The pixels the X server shows now for an area of a component (in its own coordinates), read
    back from the server rather than painted again: what a person sees, stale parts included. The
    area must lie on the screen. Null when the component has no window. */
juce::Image captureFromServer (juce::Component&, juce::Rectangle<int> area);

} // namespace vorel::test
