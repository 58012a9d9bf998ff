#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorel::test
{

/** Runs the message loop for a while: window managers answer in their own time. */
inline void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Runs the message loop until the condition holds (true) or five seconds pass (false): window
    managers and loaded machines take their time to map a window. */
inline bool pumpUntil (const std::function<bool()>& condition)
{
    for (int waited = 0; waited < 5000; waited += 20)
    {
        if (condition())
            return true;

        pumpMessages (20);
    }

    return condition();
}

/** The showing desktop window of that name (a popup menu is named "menu"), or null. */
inline juce::Component* findDesktopComponentNamed (const juce::String& name)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == name && c->isShowing())
            return c;

    return nullptr;
}

} // namespace vorel::test
