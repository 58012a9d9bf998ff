#include "SignalPathSettingsReader.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace vorel
{

namespace
{
std::uint32_t bitsOf (float value) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

constexpr std::array<double, 6> lookAheadMs { 0.0, 0.0, 0.0, 5.0, 10.0, 20.0 };
constexpr std::array<double, 6> lookBehindMs { 0.0, 5.0, 10.0, 0.0, 0.0, 0.0 };

/** The values one block loaded, read through the same finite check as the processor's reader. */
class RawSnapshot final : public ChannelSettingsSource
{
public:
    RawSnapshot (const std::array<float, numTreeParameters>& rawValues, const std::array<float, numTreeParameters>& defaultValues,
                 double rate) noexcept
        : raw (rawValues), defaults (defaultValues), sampleRate (rate)
    {
    }

    float getRawParameter (int tableIndex) const noexcept override
    {
        const auto i = (size_t) tableIndex;
        return finiteOr (raw[i], defaults[i]);
    }

    double getPreparedSampleRate() const noexcept override { return sampleRate; }

private:
    const std::array<float, numTreeParameters>& raw;
    const std::array<float, numTreeParameters>& defaults;
    double sampleRate;
};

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
    return { (int) std::lround (lookAheadMs[index] * fs / 1000.0), (int) std::lround (lookBehindMs[index] * fs / 1000.0) };
}

SignalPathSettings readSignalPathSettings (const ChannelSettingsSource& parameters, int oversamplingIndex,
                                           bool detectorOversampled) noexcept
{
    const auto raw = [&] (int index) { return parameters.getRawParameter (index); };

    SignalPathSettings settings;
    settings.setA = readChannelSettings (parameters, "");
    settings.setB = readChannelSettings (parameters, setBSuffix);
    settings.stereoMode = choiceIndex (raw (globalIndex::stereoMode), stereoModeChoices.size(), 0);
    settings.summedSidechain = switchIsOn (raw (globalIndex::sumSc));
    settings.externalSidechain = choiceIndex (raw (globalIndex::scSource), scSourceChoices.size(), 0) == 1;
    settings.bypass = switchIsOn (raw (globalIndex::bypass));
    settings.inputTrim = gainFromDb (raw (globalIndex::inputTrim));
    settings.outputTrim = gainFromDb (raw (globalIndex::outputTrim));

    const auto look = readLookTimes (parameters);
    settings.lookAheadSamples = look.aheadSamples;
    settings.lookBehindSamples = look.behindSamples;
    settings.oversamplingIndex = oversamplingIndex;
    settings.detectorOversampled = detectorOversampled;
    return settings;
}

//==============================================================================
SignalPathSettings& ChangedSettingsReader::read (const RawValues& raw, const Defaults& defaults, double preparedSampleRate,
                                                 unsigned editCount) noexcept
{
    if (editCount == lastEditCount && preparedSampleRate == lastRate && reading != 0)
        return settings;

    lastEditCount = editCount;

    // Each value is compared with the last block's as it is loaded, by its bits: a NaN a damaged
    // state left behind equals itself here, and -0 differs from 0 as the conversion may. Unrolled:
    // the loop's own counting cost as much as the loads.
    std::uint32_t differing = 0;

#pragma GCC unroll 50
    for (size_t i = 0; i < lastRaw.size(); ++i)
        differing |= bitsOf (raw[i]->load (std::memory_order_relaxed)) ^ bitsOf (lastRaw[i]);

    if (differing != 0 || preparedSampleRate != lastRate)
    {
        for (size_t i = 0; i < lastRaw.size(); ++i)
            lastRaw[i] = raw[i]->load (std::memory_order_relaxed);

        lastRate = preparedSampleRate;
        settings = readSignalPathSettings (RawSnapshot (lastRaw, defaults, preparedSampleRate), 0, false);
        reading = reading == std::numeric_limits<unsigned>::max() ? 1u : reading + 1u;
    }

    settings.reading = reading;

    return settings;
}

//==============================================================================
ParameterValues::ParameterValues (double preparedSampleRate) : sampleRate (preparedSampleRate)
{
    const auto& table = parameterTable();

    for (size_t i = 0; i < table.size(); ++i)
        values[i] = table[i].defaultValue;
}

bool ParameterValues::set (const juce::String& id, float value)
{
    const auto& table = parameterTable();

    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& row = table[i];

        if (row.id != id)
            continue;

        if (row.kind == ParameterKind::floating)
        {
            const juce::NormalisableRange<float> range { row.minimum, row.maximum, row.interval, row.skew };
            values[i] = range.snapToLegalValue (range.convertFrom0to1 (range.convertTo0to1 (value)));
        }
        else
        {
            // Choices and switches store a whole index.
            values[i] = juce::jlimit (row.minimum, row.maximum, std::round (value));
        }

        return true;
    }

    return false;
}

float ParameterValues::getRawParameter (int tableIndex) const noexcept
{
    const auto i = (size_t) tableIndex;
    return finiteOr (values[i], parameterTable()[i].defaultValue);
}

} // namespace vorel
