// The framework's X declarations (its window system and the message window) come with the X
// headers, which its public header includes only on request.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "XEventWaker.h"

namespace juce
{
extern ::Window juce_messageWindowHandle;
}

namespace vorel::test
{

XEventWaker::XEventWaker()
{
    startTimer (5);
}

XEventWaker::~XEventWaker()
{
    stopTimer();
}

int XEventWaker::queuedEvents()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return 0;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    return XEventsQueued (display, QueuedAlready); // reads nothing from the socket
}

void XEventWaker::timerCallback()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr || juce::juce_messageWindowHandle == 0 || queuedEvents() == 0)
        return;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    XEvent wake {};
    wake.xclient.type = ClientMessage;
    wake.xclient.display = display;
    wake.xclient.window = juce::juce_messageWindowHandle;
    wake.xclient.message_type = None;
    wake.xclient.format = 32;
    XSendEvent (display, juce::juce_messageWindowHandle, False, NoEventMask, &wake);
    XFlush (display);
}

} // namespace vorel::test
