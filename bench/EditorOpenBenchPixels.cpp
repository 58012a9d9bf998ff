/*
 * Reads one pixel of a window's on-screen contents back from the X server, so a caller can tell
 * when the window first shows drawn. One display connection is kept for every call; each look
 * checks that the window is viewable and the point inside it, then grabs a 1x1 image and unpacks
 * it.
 */
#include "EditorOpenBenchPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vorel::bench
{

juce::Colour serverPixelAt (juce::ComponentPeer& peer, juce::Point<int> point)
{
    // One connection for the whole run: opening one per look would cost more than the look.
    static auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};

    const auto window = (::Window) peer.getNativeHandle();
    XWindowAttributes attributes {};
    // XGetImage needs a viewable window and a rectangle inside it, so those cases return
    // transparent black first.
    if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable || point.x < 0
        || point.y < 0 || point.x >= attributes.width || point.y >= attributes.height)
        return {};

    auto* image = XGetImage (display, window, point.x, point.y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};

    const auto p = XGetPixel (image, 0, 0);
    XDestroyImage (image);
    // Red, green and blue come from bits 16–23, 8–15 and 0–7; 0x17191d gives 0x17, 0x19, 0x1d.
    return juce::Colour ((juce::uint8) ((p >> 16) & 0xff), (juce::uint8) ((p >> 8) & 0xff), (juce::uint8) (p & 0xff));
}

} // namespace vorel::bench
