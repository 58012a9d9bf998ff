#include "MeterPublisher.h"

#include "VectorMath.h"

#include <algorithm>
#include <cmath>

namespace vorel
{

MeterPublisher::MeterPublisher (MeterBlock& m, SharedGainReduction gr, juce::AudioParameterFloat& meter)
    : meters (m), hostGainReduction (std::move (gr)), compGrMeter (meter)
{
}

MeterPublisher::SlotFigures MeterPublisher::slot (const SignalPathResults& results, size_t index) noexcept
{
    SlotFigures figures;
    figures.inputPeak = results.inputPeak[index];
    figures.outputPeak = results.outputPeak[index];
    figures.inputRms = results.inputRms[index];
    figures.outputRms = results.outputRms[index];
    figures.gainReductionDb = results.gainReductionDb[index];
    figures.limitAmountDb = results.limitAmountDb[index];
    return figures;
}

void MeterPublisher::publish (const SignalPathResults& results, bool bypassed, int numSamples, double sampleRate) noexcept
{
    const std::array<SlotFigures, 2> measured { slot (results, 0), slot (results, 1) };

    // Silence, or a signal the path holds still, measures the same block after block: the meters
    // already show it.
    if (! (measured == lastMeasured))
    {
        lastMeasured = measured;
        publishMeters (measured);
    }

    const auto reported = bypassed ? 0.0f : (float) std::max (results.gainReductionDb[0], results.gainReductionDb[1]);
    hostGainReduction->store (reported, std::memory_order_release);
    publishHostMeter (reported, numSamples, sampleRate);
}

void MeterPublisher::publishMeters (const std::array<SlotFigures, 2>& figures) noexcept
{
    // The eight meter levels in dB, one vector call (an overflowed level reads as silence).
    std::array<float, 8> levels;

    for (size_t s = 0; s < 2; ++s)
    {
        levels[s * 4 + 0] = (float) figures[s].inputPeak;
        levels[s * 4 + 1] = (float) figures[s].outputPeak;
        levels[s * 4 + 2] = (float) figures[s].inputRms;
        levels[s * 4 + 3] = (float) figures[s].outputRms;
    }

    levelsDb (levels.data(), levels.data(), (int) levels.size());

    // Plain stores: the meters only ever read the latest value (an exchange would be a locked
    // instruction per field).
    for (size_t s = 0; s < 2; ++s)
    {
        auto& m = meters.channels[s];
        m.inputPeakDb.store (levels[s * 4 + 0], std::memory_order_relaxed);
        m.outputPeakDb.store (levels[s * 4 + 1], std::memory_order_relaxed);
        m.inputRmsDb.store (levels[s * 4 + 2], std::memory_order_relaxed);
        m.outputRmsDb.store (levels[s * 4 + 3], std::memory_order_relaxed);
        m.gainReductionDb.store ((float) figures[s].gainReductionDb, std::memory_order_relaxed);
        m.limitAmountDb.store ((float) figures[s].limitAmountDb, std::memory_order_relaxed);
    }
}

void MeterPublisher::publishHostMeter (float reported, int numSamples, double sampleRate) noexcept
{
    // The meter parameter reaches the host through the client's output queue, and each notification
    // takes the parameter's listener lock and the client's bookkeeping. A moving value goes out at
    // most hostMeterUpdatesPerSecond times a second; a value that stops moving still goes out
    // within that time of its last move, as long as blocks come.
    const auto interval = (int) (sampleRate / hostMeterUpdatesPerSecond);
    samplesSinceHostMeter = std::min (samplesSinceHostMeter + numSamples, interval);

    if (samplesSinceHostMeter < interval || ! (std::abs (reported - lastCompGrMeterValue) > 0.005f))
        return;

    samplesSinceHostMeter = 0;
    lastCompGrMeterValue = reported;
    const auto& range = compGrMeter.getNormalisableRange();
    compGrMeter.setValueNotifyingHost (range.convertTo0to1 (juce::jlimit (0.0f, 40.0f, reported)));
}

} // namespace vorel
