/*
 * Reads back the pixels the X server now shows for an area of a component, over a connection of
 * its own, and turns them into a JUCE RGB image. The area is first mapped into the peer window's
 * coordinates and clipped to the screen, and the clipped part is written back into the caller's
 * rectangle.
 */
#include "XCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vorel::test
{

juce::Image captureFromServer (juce::Component& component, juce::Rectangle<int>& componentArea)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return {};

    // An own connection: the framework's is shared with its event thread.
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};

    const auto window = (::Window) peer->getNativeHandle();
    // From here on `area` is in the peer window's coordinates, which is what XGetImage takes.
    auto area = peer->getComponent().getLocalArea (&component, componentArea);

    // Reading a part of a window that is off the screen is an X error: cut the area to the screen.
    int rootX = 0, rootY = 0;
    ::Window child = 0;
    XSync (display, False);
    XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &rootX, &rootY, &child);
    // The screen expressed in window coordinates: a window whose origin sits at root (100, 50)
    // sees the screen start at (-100, -50).
    const juce::Rectangle<int> screen (-rootX, -rootY, DisplayWidth (display, DefaultScreen (display)),
                                       DisplayHeight (display, DefaultScreen (display)));
    const auto visible = area.getIntersection (screen);
    // The clipped area is mapped back to the component's coordinates and stored in the caller's
    // rectangle, so a fresh paint of that rectangle covers the same pixels as the capture.
    componentArea = componentArea.getIntersection (component.getLocalArea (&peer->getComponent(), visible));
    area = peer->getComponent().getLocalArea (&component, componentArea);

    if (area.isEmpty())
    {
        // The connection is closed on every return after it opens.
        XCloseDisplay (display);
        return {};
    }

    auto* xImage = XGetImage (display, window, area.getX(), area.getY(), (unsigned) area.getWidth(), (unsigned) area.getHeight(),
                              AllPlanes, ZPixmap);

    juce::Image image;
    if (xImage != nullptr)
    {
        image = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < area.getHeight(); ++y)
        {
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto p = XGetPixel (xImage, x, y);
                // Each pixel is split by the image's masks into 8-bit red, green and blue, taken
                // from bits 16 to 23, 8 to 15 and 0 to 7.
                data.setPixelColour (x, y,
                                     juce::Colour ((juce::uint8) ((p & xImage->red_mask) >> 16),
                                                   (juce::uint8) ((p & xImage->green_mask) >> 8),
                                                   (juce::uint8) (p & xImage->blue_mask)));
            }
        }

        XDestroyImage (xImage);
    }

    XCloseDisplay (display);
    return image;
}

} // namespace vorel::test
