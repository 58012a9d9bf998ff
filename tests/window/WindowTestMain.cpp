#include <gtest/gtest.h>

#include "window/XEventWaker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>
#include <iostream>

// Tests that put real windows on a desktop: popup menus, alert windows, the editor in a window.
// They need an X display with a window manager; tools/with-display.sh provides one.
int main (int argc, char** argv)
{
    // JUCE loads the X libraries itself and unloads them at shutdown, which leaves what they hold
    // for themselves looking like leaks of an unknown module to LeakSanitizer. Kept loaded, that
    // memory stays reachable through their own globals; our leaks are still reported.
    for (auto* library :
         { "libX11.so.6", "libXext.so.6", "libXrandr.so.2", "libXcursor.so.1", "libXinerama.so.1", "libXrender.so.1" })
        dlopen (library, RTLD_LAZY | RTLD_NODELETE);

    testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        std::cerr << "These tests need an X display: run them through tools/with-display.sh\n";
        return 1;
    }

    const vorel::test::XEventWaker waker;
    return RUN_ALL_TESTS();
}
