#pragma once

#include "support/MessageLoop.h"
#include "window/XEventWaker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <typeinfo>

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

/** Where keys would go now, for a test's failure message: the focused and the modal component,
    and how many X events the framework holds unread. */
inline std::string describeKeyboardState()
{
    const auto describe = [] (juce::Component* c) -> juce::String
    { return c == nullptr ? juce::String ("none") : juce::String (typeid (*c).name()) + " \"" + c->getName() + "\""; };

    juce::String s;
    s << "focused: " << describe (juce::Component::getCurrentlyFocusedComponent())
      << "; modal: " << describe (juce::Component::getCurrentlyModalComponent()) << " ("
      << juce::ModalComponentManager::getInstance()->getNumModalComponents() << " modal)"
      << "; X events unread: " << XEventWaker::queuedEvents();
    return s.toStdString();
}

/** Waits until the window manager has given the window the input focus and the target holds the
    keyboard focus inside it (true), or the deadline passes (false). A window manager may hand the
    focus elsewhere for a moment while windows come and go, so the requests are repeated now and
    then rather than made once. */
inline bool focusWindow (juce::Component& window, juce::Component& target)
{
    auto lastRequest = juce::Time::getMillisecondCounter() - 1000;

    return pumpUntil (
        [&]
        {
            auto* peer = window.getPeer();
            const auto focused =
                peer != nullptr && peer->isFocused() && juce::Process::isForegroundProcess() && target.hasKeyboardFocus (true);

            if (! focused && juce::Time::getMillisecondCounter() - lastRequest > 250)
            {
                lastRequest = juce::Time::getMillisecondCounter();
                window.toFront (true);
                target.grabKeyboardFocus();
            }

            return focused;
        });
}

/** A desktop window named "Vorel" with a native title bar, showing `content` (not owned) at its
    own size, as a host's plug-in window holds an editor. */
inline std::unique_ptr<juce::DocumentWindow> showInWindow (juce::Component& content)
{
    auto window = std::make_unique<juce::DocumentWindow> ("Vorel", juce::Colours::black, 0);
    window->setUsingNativeTitleBar (true);
    window->setContentNonOwned (&content, true);
    window->setVisible (true);
    return window;
}

/** Opens a popup menu by `open` once the window holds the focus, and waits for it to show. A
    menu closes itself as soon as no window of the process has the focus (it takes that for the
    user switching applications), and a window manager may move the focus while it places a new
    window: so the focus is asked for again, and the menu opened again, until one stays up or the
    deadline passes. Returns the menu's window, or null. */
inline juce::Component* openMenuWhenFocused (juce::Component& window, juce::Component& target, const std::function<void()>& open,
                                             std::chrono::milliseconds deadline = std::chrono::seconds (20))
{
    const auto end = std::chrono::steady_clock::now() + deadline;

    while (std::chrono::steady_clock::now() < end)
    {
        if (! focusWindow (window, target))
            continue;

        open();

        // Open means it came up and outlived its own opening messages: a window manager that
        // takes the focus back just then closes it again, and it is opened once more. The caller
        // gets it with nothing left in the queue to close it before its next step.
        if (pumpUntil ([] { return findDesktopComponentNamed ("menu") != nullptr; }, std::chrono::seconds (2)) && flushMessages())
            if (auto* menu = findDesktopComponentNamed ("menu"); menu != nullptr && menu->isShowing())
                return menu;
    }

    return nullptr;
}

} // namespace vorel::test
