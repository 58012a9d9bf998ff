#include "SignalPathSettingsReader.h"

#include <cmath>
#include <limits>

namespace vorel
{

namespace
{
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
    settings.stereoMode = stereoModeOf (raw (globalIndex::stereoMode));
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

    // Each value is loaded once, so the record is converted from one consistent snapshot.
    lastEditCount = editCount;
    lastRate = preparedSampleRate;

    std::array<float, numTreeParameters> loaded;

    for (size_t i = 0; i < loaded.size(); ++i)
        loaded[i] = raw[i]->load (std::memory_order_relaxed);

    settings = readSignalPathSettings (RawSnapshot (loaded, defaults, preparedSampleRate), 0, false);
    reading = reading == std::numeric_limits<unsigned>::max() ? 1u : reading + 1u;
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
