/*
 * Sends key presses and releases through a connection of its own, straight to the X window that
 * holds a component. Each key name or character becomes a key symbol, then a key code, with Shift
 * set when the key's unshifted symbol differs.
 */
#include "XInput.h"

#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace vorel::test
{
namespace
{
Display* asDisplay (void* d)
{
    return static_cast<Display*> (d);
}

::Window windowOf (juce::Component& c)
{
    auto* peer = c.getPeer();
    return peer != nullptr ? (::Window) peer->getNativeHandle() : 0;
}
} // namespace

XInput::XInput() : display (XOpenDisplay (nullptr)) {}

XInput::~XInput()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

void XInput::key (juce::Component& inWindow, const char* keyName)
{
    sendKey (inWindow, XStringToKeysym (keyName));
}

void XInput::type (juce::Component& inWindow, const juce::String& text)
{
    // Printable Latin-1 characters are their own key symbols.
    for (auto c : text)
        sendKey (inWindow, (unsigned long) c);
}

void XInput::sync()
{
    if (display != nullptr)
        XSync (asDisplay (display), False);
}

void XInput::sendKey (juce::Component& inWindow, unsigned long keySym)
{
    auto* d = asDisplay (display);
    const auto window = windowOf (inWindow);
    const auto keyCode = XKeysymToKeycode (d, (KeySym) keySym);

    // With no connection, no window yet or no key for the symbol, the test is marked failed but
    // goes on.
    if (d == nullptr || window == 0 || keyCode == 0)
    {
        ADD_FAILURE() << "cannot send key " << keySym;
        return;
    }

    // For 'T', the key code is that of 't', whose level-0 symbol is 't', so Shift is set.
    const auto shifted = XkbKeycodeToKeysym (d, keyCode, 0, 0) != (KeySym) keySym;

    XKeyEvent event {};
    event.display = d;
    event.window = window;
    event.root = DefaultRootWindow (d);
    event.subwindow = None;
    event.same_screen = True;
    event.keycode = keyCode;
    event.state = shifted ? ShiftMask : 0;

    // Distinct times: a release and a press of one key at the same time read as auto-repeat.
    event.type = KeyPress;
    event.time = ++time;
    XSendEvent (d, window, True, KeyPressMask, reinterpret_cast<XEvent*> (&event));
    event.type = KeyRelease;
    event.time = ++time;
    XSendEvent (d, window, True, KeyReleaseMask, reinterpret_cast<XEvent*> (&event));
    // The flush sends both events without waiting for the server; sync() waits.
    XFlush (d);
}

} // namespace vorel::test
