#pragma once

#include "support/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorel::test
{

/** The showing desktop window of that name (a popup menu is named "menu"), or null. */
inline juce::Component* findDesktopComponentNamed (const juce::String& name)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == name && c->isShowing())
            return c;

    return nullptr;
}

/** Waits until the window manager has given the window the input focus and the target holds the
    keyboard focus inside it (true), or the deadline passes (false). A window manager may hand the
    focus elsewhere for a moment while windows come and go, so the requests are repeated now and
    then rather than made once. */
inline bool focusWindow (juce::Component& window, juce::Component& target)
{
    auto lastRequest = juce::Time::getMillisecondCounter() - 1000;

    return pumpUntil ([&]
    {
        auto* peer = window.getPeer();
        const auto focused = peer != nullptr && peer->isFocused() && juce::Process::isForegroundProcess()
                             && target.hasKeyboardFocus (true);

        if (! focused && juce::Time::getMillisecondCounter() - lastRequest > 250)
        {
            lastRequest = juce::Time::getMillisecondCounter();
            window.toFront (true);
            target.grabKeyboardFocus();
        }

        return focused;
    });
}

} // namespace vorel::test
