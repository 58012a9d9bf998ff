// Preparation, oversampler set-up, look-ahead and latency of VorelProcessor.

#include "VorelProcessor.h"

#include "SignalPathSettingsReader.h"

#include <cmath>

namespace vorel
{

int VorelProcessor::activeOversamplingIndex() const noexcept
{
    const auto offline = options.osOffline.load (std::memory_order_relaxed);
    const auto index = isNonRealtime() && offline != 0 ? offline - 1 : options.osMode.load (std::memory_order_relaxed);
    return juce::jlimit (0, numOversamplingIndices - 1, index);
}

int VorelProcessor::oversamplerDelay (int oversamplingIndex) const noexcept
{
    return (int) std::lround (signalPath.getMainOversamplerLatency (oversamplingIndex));
}

int VorelProcessor::alignedOversamplerDelay() const noexcept
{
    const auto realtime = juce::jlimit (0, numOversamplingIndices - 1, options.osMode.load (std::memory_order_relaxed));
    const auto offline = options.osOffline.load (std::memory_order_relaxed);
    const auto delay = oversamplerDelay (realtime);

    return offline == 0 ? delay : std::max (delay, oversamplerDelay (juce::jlimit (0, numOversamplingIndices - 1, offline - 1)));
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

    auto longestPad = 0;

    for (int index = 0; index < numOversamplingIndices; ++index)
        longestPad = std::max (longestPad, oversamplerDelay (index));

    latencyPad.prepare (channels, longestPad);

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

int VorelProcessor::computeLatency() noexcept
{
    const auto active = activeOversamplingIndex();
    const auto pathLatency = signalPath.latencyFor (active);
    const auto aligned = alignedOversamplerDelay();

    // The bypass delay follows at once: it is the audio path's own figure, and the pad after the
    // path delays the bypassed signal as it delays the processed one.
    signalPath.setBypassDelay (pathLatency);
    latencyPad.setTarget (aligned);
    return pathLatency + aligned - oversamplerDelay (active);
}

} // namespace vorel
