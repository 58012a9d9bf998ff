#include "window/WindowTestSupport.h"
#include "window/XEventWaker.h"
#include "window/XInput.h"

#include <gtest/gtest.h>

namespace vorel
{
namespace
{
using test::pumpUntil;

/** Keeps the keys that reach a window, wherever its focus sits (a window manager's late focus
    event hands the focus to the window itself). Draws nothing, so it causes no event of its own. */
struct KeyRecorder : public juce::KeyListener
{
    juce::String typed;

    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        typed << juce::String::charToString (key.getTextCharacter());
        return true;
    }
};

// Keys sent through the X server reach the window even when the framework reads them
// into its connection's queue while it waits for a reply of its own, and nothing else arrives
// afterwards to make it look at that queue: the tests' key presses would otherwise wait there
// until the deadline.
TEST (XInputWindow, KeysQueuedDuringARoundTripStillArrive)
{
    test::XInput x;
    ASSERT_TRUE (x.isOpen());
    juce::Component content;
    content.setSize (200, 60);
    auto window = test::showInWindow (content);
    KeyRecorder recorder;
    window->addKeyListener (&recorder);
    ASSERT_TRUE (test::focusWindow (*window, *window)) << "the window manager never focused the window";
    ASSERT_TRUE (test::flushMessages());

    for (const auto* text : { "ab", "xyz", "q" })
    {
        recorder.typed.clear();
        x.type (*window, text);
        x.sync();

        // Asking the server where the pointer is reads every event before the reply, the keys
        // among them, into the framework's queue.
        juce::Desktop::getMousePosition();
        EXPECT_GT (test::XEventWaker::queuedEvents(), 0) << "the keys were not queued by the round trip";

        EXPECT_TRUE (pumpUntil ([&] { return recorder.typed == text; }, std::chrono::seconds (5)))
            << "typed '" << text << "', arrived '" << recorder.typed << "'; " << test::describeKeyboardState();
    }

    window->removeKeyListener (&recorder);
    window->clearContentComponent();
}

} // namespace
} // namespace vorel
