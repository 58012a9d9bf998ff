#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <thread>

namespace vorel::test
{

/** Runs the message loop until the condition holds (true) or the deadline passes (false). The
    calling thread must be the message thread. */
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return condition();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

/** Runs the action on a thread of its own, as a host thread calls in, while this (message) thread
    keeps its loop running; returns once the action has finished. */
inline void runOnHostThread (const std::function<void()>& action)
{
    std::atomic<bool> done { false };
    std::thread host ([&] { action(); done.store (true); });
    pumpUntil ([&] { return done.load(); }, 60000);
    host.join();
}

} // namespace vorel::test
