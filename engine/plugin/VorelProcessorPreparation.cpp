// Preparation, oversampler set-up, look-ahead and latency of VorelProcessor.

#include "VorelProcessor.h"

#include "SignalPathSettingsReader.h"

#include <cmath>
#include <thread>

namespace vorel
{

int VorelProcessor::activeOversamplingIndex() const noexcept
{
    const auto offline = options.osOffline.load (std::memory_order_relaxed);
    const auto index = isNonRealtime() && offline != 0 ? offline - 1 : options.osMode.load (std::memory_order_relaxed);
    return juce::jlimit (0, numOversamplingIndices - 1, index);
}

void VorelProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto fs = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 48000.0;
    // Hosts announce anything up to INT_MAX. The signal path sizes its buffers for a slice of its
    // own whatever the figure, and runs longer blocks in slices of it.
    const auto blockSize = juce::jlimit (1, maximumPreparedBlock, maximumExpectedSamplesPerBlock);
    preparedSampleRate.store (fs);
    maximumBlockSize.store (blockSize);

    const auto channels = juce::jmax (1, getMainBusNumInputChannels());
    signalPath.prepare (fs, blockSize, channels, readSignalPathSettings());

    reportLatencyNow();
    meters.numMainChannels.store (channels);
    prepared.store (true, std::memory_order_release);
}

void VorelProcessor::updateLookTimes()
{
    if (refreshLookTimes())
        updateLatency();
}

bool VorelProcessor::refreshLookTimes() noexcept
{
    const auto times = readLookTimes (*this);
    return signalPath.setLookTimes (times.aheadSamples, times.behindSamples);
}

void VorelProcessor::updateLatency()
{
    computeLatency();

    // Asking which thread this is takes the message manager's lock: fine here, never on the
    // audio thread, which calls computeLatency alone.
    if (juce::MessageManager::existsAndIsCurrentThread())
        publishLatency();
}

void VorelProcessor::reportLatencyNow()
{
    computeLatency();

    // Another thread's computation may still be storing the figure (the audio thread's, or a
    // restore's): it runs again for any request it has not seen, so once none runs the stored
    // figure covers this thread's settings. It takes a few atomic operations; a host thread may wait.
    while (latencyUpdateRunning.load (std::memory_order_acquire))
        std::this_thread::yield();

    publishLatency();
}

void VorelProcessor::computeLatency() noexcept
{
    // Host threads, the message thread and the audio thread all compute. Whoever finds another
    // computation running leaves its request behind and returns at once (the audio thread must not
    // wait); the running one sees the request and computes again, so the last settings always win.
    latencyRequests.fetch_add (1, std::memory_order_acq_rel);

    while (! latencyUpdateRunning.exchange (true, std::memory_order_acquire))
    {
        const auto seen = latencyRequests.load (std::memory_order_acquire);
        applyLatency();
        latencyUpdateRunning.store (false, std::memory_order_release);

        if (latencyRequests.load (std::memory_order_acquire) == seen)
            return;
    }
}

void VorelProcessor::applyLatency() noexcept
{
    const auto latency = signalPath.latencyFor (activeOversamplingIndex());

    // The bypass delay follows at once: it is the audio path's own figure, not the host's.
    signalPath.setBypassDelay (latency);
    wantedLatency.store (latency, std::memory_order_release);
}

void VorelProcessor::publishLatency()
{
    // The message thread's tick and host threads publish; one at a time, so the reported figure is
    // written by one thread and the comparison keeps a tick silent. Never taken on the audio thread.
    const juce::ScopedLock lock (latencyPublishLock);
    const auto latency = wantedLatency.load (std::memory_order_acquire);

    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

void VorelProcessor::LatencyPublisher::timerCallback()
{
    owner.publishLatency();
}

} // namespace vorel
