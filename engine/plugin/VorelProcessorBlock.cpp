// VorelProcessor::processBlock: reads the parameters, runs the signal path, publishes what it
// measured.

#include "VorelProcessor.h"

#include "SignalPathSettingsReader.h"

#include <algorithm>
#include <cmath>

namespace vorel
{

namespace
{
/** A view of some channels of the host buffer, without allocating. */
juce::AudioBuffer<float> channelView (juce::AudioBuffer<float>& buffer, int first, int count, int numSamples)
{
    count = juce::jlimit (0, juce::jmax (0, buffer.getNumChannels() - first), count);
    return { buffer.getArrayOfWritePointers() + (count > 0 ? first : 0), count, numSamples };
}
} // namespace

SignalPathSettings VorelProcessor::readSignalPathSettings() noexcept
{
    auto settings = vorel::readSignalPathSettings (*this, 0, false);
    readOptions (settings);
    return settings;
}

void VorelProcessor::readOptions (SignalPathSettings& settings) noexcept
{
    settings.oversamplingIndex = activeOversamplingIndex();
    settings.detectorOversampled = options.detOs.load (std::memory_order_relaxed) != 0;
    settings.listen = sidechainListen.load (std::memory_order_relaxed);
    settings.capture = captureRing.captureEnabled.load (std::memory_order_relaxed) ? &captureRing : nullptr;
}

void VorelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The signal path flushes denormals for its own work (one read of the control register a
    // block, and a write only when the host left the flags off); the little arithmetic here needs
    // no guard of its own.

    // Before the first preparation nothing is sized for audio: leave the buffer as the host gave it.
    if (! prepared.load (std::memory_order_acquire))
        return;

    heldValueReporter->noteAudioThread();

    const auto N = buffer.getNumSamples();
    const auto mainBusChannels = getMainBusNumInputChannels();
    auto main = channelView (buffer, 0, mainBusChannels, N);
    auto sidechain = channelView (buffer, mainBusChannels, getBusCount (true) > 1 ? getChannelCountOfBus (true, 1) : 0, N);

    // The parameters are converted again only when one moved; the options are read every block.
    const auto sampleRate = preparedSampleRate.load (std::memory_order_relaxed);
    auto& settings = blockSettings.read (rawValues, defaultValues, sampleRate, parameterEdits.load (std::memory_order_acquire));
    readOptions (settings);
    const auto results = signalPath.process (settings, main, sidechain);

    // The output leaves at the aligned delay whichever factor the path ran the block with.
    const auto& oversamplingSwitch = signalPath.getOversamplingSwitch();
    latencyPad.process (main, oversamplerDelay (oversamplingSwitch.currentIndex),
                        oversamplingSwitch.state == OversamplingSwitch::fadingOut);

    // The path moved its bypass delay already; the host hears of the new latency from the message
    // thread. A switch between realtime and offline changes no reported figure, but the bypass
    // delay follows the factor in force.
    if (results.latencyChanged || settings.oversamplingIndex != lastActiveIndex)
        hostLatency.computeOnAudioThread();

    lastActiveIndex = settings.oversamplingIndex;

    if (results.processed)
        meterPublisher->publish (results, settings.bypass, N, sampleRate);
}

} // namespace vorel
