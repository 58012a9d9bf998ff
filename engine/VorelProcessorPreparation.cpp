// Preparation, oversampler set-up, look-ahead and latency of VorelProcessor.

#include "VorelProcessor.h"

#include <cmath>
#include <thread>

namespace vorel
{

namespace
{
constexpr std::array<double, 6> lookAheadMs { 0.0, 0.0, 0.0, 5.0, 10.0, 20.0 };
constexpr std::array<double, 6> lookBehindMs { 0.0, 5.0, 10.0, 0.0, 0.0, 0.0 };

float gainFromDb (float dB) noexcept { return (float) std::pow (10.0, (double) dB / 20.0); }

void resetSmoother (juce::SmoothedValue<float>& smoother, double sampleRate, float value)
{
    smoother.reset ((int) std::floor (sampleRate * 0.05));
    smoother.setCurrentAndTargetValue (value);
}
} // namespace

int VorelProcessor::activeOversamplingIndex() const noexcept
{
    const auto offline = options.osOffline.load (std::memory_order_relaxed);
    const auto index = isNonRealtime() && offline != 0 ? offline - 1 : options.osMode.load (std::memory_order_relaxed);
    return juce::jlimit (0, numOversamplingIndices - 1, index);
}

float VorelProcessor::getMainOversamplerLatency (int index) const noexcept
{
    return index > 0 && index < numOversamplingIndices ? mainOversamplers.latency[(size_t) index].load() : 0.0f;
}

void VorelProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto fs = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 48000.0;
    // Hosts announce anything up to INT_MAX; buffers for that would take gigabytes or throw out of
    // here. Longer blocks run in slices of this size instead.
    const auto blockSize = juce::jlimit (1, maximumPreparedBlock, maximumExpectedSamplesPerBlock);
    preparedSampleRate.store (fs);
    maximumBlockSize.store (blockSize);

    const auto channels = juce::jmax (1, getMainBusNumInputChannels());

    modelA.prepare (fs);
    modelB.prepare (fs);

    for (auto* model : { &modelA, &modelB })
        for (auto* smoother : { &model->inputGainSmoother, &model->outputGainSmoother, &model->mixSmoother })
            resetSmoother (*smoother, fs, 1.0f);

    resetSmoother (inputTrimSmoother, fs, 1.0f);
    resetSmoother (outputTrimSmoother, fs, 1.0f);

    const auto settingsA = readChannelSettings (*this, "");
    const auto settingsB = readChannelSettings (*this, setBSuffix);

    for (auto [model, settings] : { std::pair { &modelA, &settingsA }, std::pair { &modelB, &settingsB } })
    {
        model->inputGainSmoother.setCurrentAndTargetValue ((float) settings->inputGain);
        model->outputGainSmoother.setCurrentAndTargetValue ((float) settings->outputGain);
        model->mixSmoother.setCurrentAndTargetValue ((float) settings->mix);
        model->saturator.setDriveAndBias (settingsA.drive, settingsA.bias); // drive is global: set A carries it
    }

    inputTrimSmoother.setCurrentAndTargetValue (gainFromDb (getRawParameter (globalIndex::inputTrim)));
    outputTrimSmoother.setCurrentAndTargetValue (gainFromDb (getRawParameter (globalIndex::outputTrim)));

    for (int index = 1; index < numOversamplingIndices; ++index)
    {
        mainOversamplers.prepare (index, blockSize);
        detectorOversamplers.prepare (index, blockSize);
    }

    if (dryBuffer.getNumSamples() != blockSize || dryBuffer.getNumChannels() != 2)
        dryBuffer.setSize (2, blockSize);

    if (detectorBuffer.getNumSamples() != blockSize || detectorBuffer.getNumChannels() != 2)
        detectorBuffer.setSize (2, blockSize);

    lastDetectorRate = fs;
    lastOversampledDetectorRate = 0.0;
    lastDetectorOversampled = false;

    oversamplingSwitch.reset (activeOversamplingIndex(), options.detOs.load() != 0 ? 1 : 0);

    lookLines.prepare (fs);
    updateLookTimes();

    bypassBuffers.prepare (fs, mainOversamplers.latency[3].load(), channels, blockSize);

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
    const auto index = (size_t) choiceIndex (getRawParameter (globalIndex::lookMode), (int) lookAheadMs.size(), 0);
    const auto fs = preparedSampleRate.load();

    lookLines.behindSamples.store ((int) std::lround (lookBehindMs[index] * fs / 1000.0));

    const auto ahead = (int) std::lround (lookAheadMs[index] * fs / 1000.0);
    return lookLines.aheadSamples.exchange (ahead) != ahead;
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
    const auto latency = (int) std::lround (getMainOversamplerLatency (activeOversamplingIndex()))
                         + lookLines.aheadSamples.load();

    // The bypass delay follows at once: it is the audio path's own figure, not the host's.
    bypassBuffers.latencyCopy.store (juce::jmax (latency, 0));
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

void VorelProcessor::LatencyPublisher::timerCallback() { owner.publishLatency(); }

} // namespace vorel
