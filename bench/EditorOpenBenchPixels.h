#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorel::bench
{

/** What the X server shows at a point of a window on the desktop (its children included), or
    transparent black while the window is not mapped and viewable. Kept apart from the other
    sources: Xlib's macros would break whatever followed it in a unity batch. */
juce::Colour serverPixelAt (juce::ComponentPeer& peer, juce::Point<int> point);

} // namespace vorel::bench
