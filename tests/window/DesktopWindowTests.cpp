/*
 * Shows the processor's editor and a popup menu in real desktop windows and checks what they draw.
 * Each test starts something asynchronous (showing a window, focusing it, opening a menu) and then
 * runs the message loop with pumpUntil until the desktop shows the result. Only then does it
 * snapshot the component and compare sizes or pixel colours.
 */
#include "EditorLibrary.h"
#include "VorelProcessor.h"
#include "support/Snapshot.h"
#include "window/WindowTestSupport.h"
#include "widgets/TavilLookAndFeel.h"

#include <gtest/gtest.h>

namespace vorel
{
namespace
{
using test::findDesktopComponentNamed;
using test::pumpUntil;

TEST (DesktopWindows, EditorShowsInAWindowOnTheDesktop)
{
    registerEditorLibrary();
    VorelProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);

    // The holder keeps the window alive to the end of the test, and the teardown below relies on
    // that order.
    const auto windowHolder = test::showInWindow (*editor);
    auto& window = *windowHolder;

    EXPECT_TRUE (pumpUntil ([&] { return editor->isShowing(); }));
    ASSERT_NE (window.getPeer(), nullptr);
    EXPECT_EQ (window.getContentComponent()->getWidth(), editor->getWidth());

    const auto image = test::snapshot (*editor);
    test::writeSnapshot (image, "window-editor");
    EXPECT_EQ (image.getWidth(), editor->getWidth());

    // The editor goes before the window that holds it, or X reports a bad window on teardown.
    window.clearContentComponent();
    editor.reset();
}

TEST (DesktopWindows, PopupMenuTakesTheLookAndFeel)
{
    TavilLookAndFeel lnf;
    juce::DocumentWindow window ("menu owner", juce::Colours::black, 0);
    window.setUsingNativeTitleBar (true);
    // A menu closes itself once no component of ours has the keyboard focus; give it one.
    juce::Component focusHolder;
    focusHolder.setWantsKeyboardFocus (true);
    focusHolder.setSize (300, 200);
    // Passing true resizes the window to the 300 x 200 holder. The window does not own it, so the
    // holder is cleared from the window before the test ends.
    window.setContentNonOwned (&focusHolder, true);
    window.setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return window.isShowing(); }));
    ASSERT_TRUE (test::focusWindow (window, focusHolder)) << "the window manager never focused the window";

    juce::PopupMenu menu;
    menu.setLookAndFeel (&lnf);
    menu.addItem (1, "Stereo");
    menu.addItem (2, "Dual Mono");
    menu.addItem (3, "Mid-Side");
    // The target is a 10 x 10 square at the window's top-left corner, so the menu opens beside
    // that corner.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (window.getScreenBounds().withSize (10, 10)));

    // showMenuAsync returns before the menu's window exists, so the test waits until a desktop
    // component named "menu" appears.
    ASSERT_TRUE (pumpUntil ([] { return findDesktopComponentNamed ("menu") != nullptr; }));
    auto* menuWindow = findDesktopComponentNamed ("menu");
    ASSERT_NE (menuWindow, nullptr);
    EXPECT_EQ (&menuWindow->getLookAndFeel(), &lnf);

    // The background is sampled 4 pixels in from the right edge at mid height, past the items'
    // text.
    const auto image = test::snapshot (*menuWindow);
    test::writeSnapshot (image, "window-popup-menu");

    // The menu's background is the palette's dark, and its brightest pixels are the text colour.
    EXPECT_EQ (image.getPixelAt (image.getWidth() - 4, image.getHeight() / 2), juce::Colour (0xff181a1f));
    // Starts as a default colour with brightness 0, so the first pixel brighter than that replaces
    // it. On equal brightness, the earliest pixel in row order is kept.
    juce::Colour brightest;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > brightest.getBrightness())
                brightest = image.getPixelAt (x, y);
    EXPECT_EQ (brightest, juce::Colour (0xffe2e4e8));

    // Dismissal is also asynchronous, so the test waits until the menu has left the desktop.
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (pumpUntil ([] { return findDesktopComponentNamed ("menu") == nullptr; }));
    window.clearContentComponent();
}

} // namespace
} // namespace vorel
