// VorelProcessor::processBlock: reads the parameters, runs the signal path, publishes what it
// measured.

#include "VorelProcessor.h"

#include "SignalPathSettingsReader.h"
#include "VectorMath.h"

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
    auto& settings = blockSettings.read (rawValues, defaultValues, preparedSampleRate.load (std::memory_order_relaxed),
                                         parameterEdits.count());
    readOptions (settings);
    const auto results = signalPath.process (settings, main, sidechain);

    // The path moved its bypass delay already; the host hears of the new latency from the message
    // thread.
    if (results.latencyChanged)
        computeLatency();

    if (results.processed)
        publishResults (results, settings.bypass, N);
}

void VorelProcessor::publishResults (const SignalPathResults& results, bool bypassed, int numSamples) noexcept
{
    const std::array<double, 12> measured { results.inputPeak[0],       results.outputPeak[0],    results.inputRms[0],
                                            results.outputRms[0],       results.inputPeak[1],     results.outputPeak[1],
                                            results.inputRms[1],        results.outputRms[1],     results.gainReductionDb[0],
                                            results.gainReductionDb[1], results.limitAmountDb[0], results.limitAmountDb[1] };

    // Silence, or a signal the path holds still, measures the same block after block: the meters
    // already show it.
    if (measured != lastMeasured)
    {
        lastMeasured = measured;
        publishMeters (results);
    }

    const auto reported = bypassed ? 0.0f : (float) std::max (results.gainReductionDb[0], results.gainReductionDb[1]);
    hostGainReduction->store (reported, std::memory_order_release);
    publishHostMeter (reported, numSamples);
}

void VorelProcessor::publishMeters (const SignalPathResults& results) noexcept
{
    // The eight meter levels in dB, one vector call (an overflowed level reads as silence).
    std::array<float, 8> levels;

    for (size_t slot = 0; slot < 2; ++slot)
    {
        levels[slot * 4 + 0] = (float) results.inputPeak[slot];
        levels[slot * 4 + 1] = (float) results.outputPeak[slot];
        levels[slot * 4 + 2] = (float) results.inputRms[slot];
        levels[slot * 4 + 3] = (float) results.outputRms[slot];
    }

    levelsDb (levels.data(), levels.data(), (int) levels.size());

    // Plain stores: the meters only ever read the latest value (an exchange would be a locked
    // instruction per field).
    for (size_t slot = 0; slot < 2; ++slot)
    {
        auto& m = meters.channels[slot];
        m.inputPeakDb.store (levels[slot * 4 + 0], std::memory_order_relaxed);
        m.outputPeakDb.store (levels[slot * 4 + 1], std::memory_order_relaxed);
        m.inputRmsDb.store (levels[slot * 4 + 2], std::memory_order_relaxed);
        m.outputRmsDb.store (levels[slot * 4 + 3], std::memory_order_relaxed);
        m.gainReductionDb.store ((float) results.gainReductionDb[slot], std::memory_order_relaxed);
        m.limitAmountDb.store ((float) results.limitAmountDb[slot], std::memory_order_relaxed);
    }
}

void VorelProcessor::publishHostMeter (float reported, int numSamples) noexcept
{
    // The meter parameter reaches the host through the client's output queue, and each notification
    // takes the parameter's listener lock and the client's bookkeeping. No host draws its meters
    // faster than 100 times a second, so a moving value goes out at most that often; a value that
    // stops moving still goes out within that time of its last move, as long as blocks come.
    const auto interval = (int) (preparedSampleRate.load (std::memory_order_relaxed) / hostMeterUpdatesPerSecond);
    samplesSinceHostMeter = std::min (samplesSinceHostMeter + numSamples, interval);

    if (compGrMeter == nullptr || samplesSinceHostMeter < interval || ! (std::abs (reported - lastCompGrMeterValue) > 0.005f))
        return;

    samplesSinceHostMeter = 0;
    lastCompGrMeterValue = reported;
    const auto& range = compGrMeter->getNormalisableRange();
    compGrMeter->setValueNotifyingHost (range.convertTo0to1 (juce::jlimit (0.0f, 40.0f, reported)));
}

} // namespace vorel
