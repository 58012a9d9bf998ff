#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorel::test
{

/** Keys sent through the X server to the window that holds a component, as a person's
    would arrive: JUCE decodes them and hands them to whatever has the keyboard focus (or to the
    modal component that blocks it). Sent straight to
    that window, so whether the window manager has activated it yet does not matter. */
class XInput
{
public:
    XInput();
    ~XInput();

    bool isOpen() const noexcept { return display != nullptr; }

    /** A key by its X name ("Return", "Escape", "Down", "a", ...), pressed and released. */
    void key (juce::Component& inWindow, const char* keyName);

    /** Each character as its key, with Shift where the character needs it. */
    void type (juce::Component& inWindow, const juce::String& text);

    /** Returns once the server has handled every key sent so far, and so has passed them on to
        the window's connection. */
    void sync();

private:
    void sendKey (juce::Component& inWindow, unsigned long keySym);

    void* display = nullptr;
    unsigned long time = 1;

    JUCE_DECLARE_NON_COPYABLE (XInput)
};

} // namespace vorel::test
