#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

// Tests that put real windows on a desktop: popup menus, alert windows, the editor in a window.
// They need an X display with a window manager; tools/with-display.sh provides one.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        std::cerr << "These tests need an X display: run them through tools/with-display.sh\n";
        return 1;
    }

    return RUN_ALL_TESTS();
}
