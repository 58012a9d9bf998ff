#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorel::test
{

/** The pixels the X server shows now for an area of a component (in its own coordinates), read
    back from the server rather than painted again: what a person sees, stale parts included. Only
    the part of the area that lies on the screen is read (a large window may reach past its
    edge): `area` is cut to that part. Null when the component has no window or nothing of the
    area is on the screen. */
juce::Image captureFromServer (juce::Component&, juce::Rectangle<int>& area);

} // namespace vorel::test
