#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace vorel::test
{

/** Runs the message loop until the condition holds (true) or the deadline passes (false): window
    managers, hosts and loaded machines answer in their own time, so a test waits for what it needs
    rather than for a guessed while. The caller reports what it saw when this gives false. */
inline bool pumpUntil (const std::function<bool()>& condition,
                       std::chrono::milliseconds deadline = std::chrono::seconds (10))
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

} // namespace vorel::test
