/*
 * Turns the raw parameter values into one block's SignalPathSettings: both channel sets, the
 * global switches, the trims as linear gains, and the look times in samples at the prepared rate.
 */
#include "SignalPathSettingsReader.h"

#include <cmath>

namespace vorel
{

namespace
{
// Indexed by the lookMode choice: mode 0 adds no delay, modes 1 and 2 look behind, modes 3 to 5
// look ahead.
constexpr std::array<double, 6> lookAheadMs { 0.0, 0.0, 0.0, 5.0, 10.0, 20.0 };
constexpr std::array<double, 6> lookBehindMs { 0.0, 5.0, 10.0, 0.0, 0.0, 0.0 };

// The trims sit at 0 dB most of the time, where the power is skipped (it gives 1 there too).
float gainFromDb (float dB) noexcept
{
    return dB == 0.0f ? 1.0f : (float) std::pow (10.0, (double) dB / 20.0);
}
} // namespace

LookTimes readLookTimes (const ChannelSettingsSource& parameters) noexcept
{
    const auto index = (size_t) choiceIndex (parameters.getRawParameter (globalIndex::lookMode), (int) lookAheadMs.size(), 0);
    const auto fs = parameters.getPreparedSampleRate();
    // Milliseconds become rounded samples, so mode 4 at 48000 Hz gives 480 samples ahead, and 5 ms
    // at 44100 Hz gives 220.5, which rounds to 221.
    return { (int) std::lround (lookAheadMs[index] * fs / 1000.0), (int) std::lround (lookBehindMs[index] * fs / 1000.0) };
}

SignalPathSettings readSignalPathSettings (const ChannelSettingsSource& parameters, int oversamplingIndex,
                                           bool detectorOversampled) noexcept
{
    const auto raw = [&] (int index) { return parameters.getRawParameter (index); };

    SignalPathSettings settings;
    settings.setA = readChannelSettings (parameters, "");
    settings.setB = readChannelSettings (parameters, setBSuffix);
    settings.stereoMode = stereoModeOf (raw (globalIndex::stereoMode));
    settings.summedSidechain = switchIsOn (raw (globalIndex::sumSc));
    // Only choice index 1 selects the external sidechain.
    settings.externalSidechain = choiceIndex (raw (globalIndex::scSource), scSourceChoices.size(), 0) == 1;
    settings.bypass = switchIsOn (raw (globalIndex::bypass));
    // A trim of -6 dB becomes a gain of about 0.501.
    settings.inputTrim = gainFromDb (raw (globalIndex::inputTrim));
    settings.outputTrim = gainFromDb (raw (globalIndex::outputTrim));

    const auto look = readLookTimes (parameters);
    settings.lookAheadSamples = look.aheadSamples;
    settings.lookBehindSamples = look.behindSamples;
    // The oversampling index and the detector flag come from the caller, not from parameters.
    settings.oversamplingIndex = oversamplingIndex;
    settings.detectorOversampled = detectorOversampled;
    return settings;
}

} // namespace vorel
