#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace vorel::test
{

/** Runs the message loop until the condition holds (true) or the deadline passes (false): window
    managers, hosts and loaded machines answer in their own time, so a test waits for what it needs
    rather than for a guessed while. The caller reports what it saw when this gives false. */
inline bool pumpUntil (const std::function<bool()>& condition, std::chrono::milliseconds deadline = std::chrono::seconds (10))
{
    const auto end = std::chrono::steady_clock::now() + deadline;

    while (! condition())
    {
        if (std::chrono::steady_clock::now() >= end)
            return condition();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

/** The same with the deadline in milliseconds. */
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    return pumpUntil (condition, std::chrono::milliseconds (timeoutMs));
}

/** Runs the message loop until every message posted before this call has been delivered (true),
    or the deadline passes (false): the queue is first in, first out, so a marker posted now
    arrives after them all. */
inline bool flushMessages (std::chrono::milliseconds deadline = std::chrono::seconds (10))
{
    auto delivered = std::make_shared<std::atomic<bool>> (false);

    if (! juce::MessageManager::callAsync ([delivered] { delivered->store (true); }))
        return false;

    return pumpUntil ([delivered] { return delivered->load(); }, deadline);
}

/** Runs the action on a thread of its own, as a host thread calls in, while this (message) thread
    keeps its loop running; returns once the action has finished. */
inline void runOnHostThread (const std::function<void()>& action)
{
    std::atomic<bool> done { false };
    std::thread host (
        [&]
        {
            action();
            done.store (true);
        });
    pumpUntil ([&] { return done.load(); }, std::chrono::seconds (60));
    host.join();
}

} // namespace vorel::test
