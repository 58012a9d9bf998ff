#include "HostLatency.h"

#include <thread>

namespace vorel
{

namespace
{
constexpr int publishIntervalMs = 20;
}

HostLatency::HostLatency (juce::AudioProcessor& p, Source& s) : processor (p), source (s) {}

HostLatency::~HostLatency()
{
    stop();
}

void HostLatency::start()
{
    // A tick before the host prepares reports the unprepared figure, which a prepare then replaces.
    startTimer (publishIntervalMs);
}

void HostLatency::stop()
{
    // Hosts and the framework's clients destroy the processor on the message thread, where no tick
    // can be in flight.
    stopTimer();
}

void HostLatency::update()
{
    compute();

    // Asking which thread this is takes the message manager's lock: fine here, never on the
    // audio thread, which calls computeOnAudioThread alone.
    if (juce::MessageManager::existsAndIsCurrentThread())
        publish();
}

void HostLatency::reportNow()
{
    compute();

    // Another thread's computation may still be storing the figure (the audio thread's, or a
    // restore's): it runs again for any request it has not seen, so once none runs the stored
    // figure covers this thread's settings. It takes a few atomic operations; a host thread may wait.
    while (computing.load (std::memory_order_acquire))
        std::this_thread::yield();

    publish();
}

void HostLatency::compute() noexcept
{
    // Host threads, the message thread and the audio thread all compute. Whoever finds another
    // computation running leaves its request behind and returns at once (the audio thread must not
    // wait); the running one sees the request and computes again, so the last settings always win.
    requests.fetch_add (1, std::memory_order_acq_rel);

    while (! computing.exchange (true, std::memory_order_acquire))
    {
        const auto seen = requests.load (std::memory_order_acquire);
        wantedLatency.store (source.computeLatency(), std::memory_order_release);
        computing.store (false, std::memory_order_release);

        if (requests.load (std::memory_order_acquire) == seen)
            return;
    }
}

void HostLatency::publish()
{
    // The message thread's tick and host threads publish; one at a time, so the reported figure is
    // written by one thread and the comparison keeps a tick silent. Never on the audio thread.
    const juce::ScopedLock lock (publishLock);
    const auto latency = wanted();

    if (latency != processor.getLatencySamples())
        processor.setLatencySamples (latency);
}

} // namespace vorel
