#pragma once

#include <juce_events/juce_events.h>

namespace vorel::test
{

/** Keeps the framework's X events from waiting in its connection's queue.

    The framework reads its X connection when the socket turns readable, and then reads until
    the queue is empty. But each of its own calls that waits for a reply (the pointer's position,
    the input focus, a sync) also reads every event that arrived before the reply and queues it:
    those events then wait, unread, until some other event makes the socket readable again. A
    person's next key or mouse move does that at once; a test that sends a key press and its release
    together and then waits for what they do may wait for ever (with nothing on screen changing, no
    other event comes). Every few milliseconds this looks for queued events and, when there are
    any, sends the framework's own message window an empty message, whose arrival has the
    framework read them all. */
class XEventWaker : private juce::Timer
{
public:
    XEventWaker();
    ~XEventWaker() override;

    /** How many events the framework has read from its connection and not yet handled. */
    static int queuedEvents();

private:
    void timerCallback() override;
};

} // namespace vorel::test
