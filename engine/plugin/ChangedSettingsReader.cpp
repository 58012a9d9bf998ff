#include "ChangedSettingsReader.h"

#include "SignalPathSettingsReader.h"

namespace vorel
{

namespace
{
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
} // namespace

SignalPathSettings& ChangedSettingsReader::read (const RawValues& raw, const Defaults& defaults, double preparedSampleRate,
                                                 unsigned editCount) noexcept
{
    if (editCount == lastEditCount && preparedSampleRate == lastRate && converted)
        return settings;

    // Each value is loaded once, so the record is converted from one consistent snapshot.
    lastEditCount = editCount;
    lastRate = preparedSampleRate;

    std::array<float, numTreeParameters> loaded;

    for (size_t i = 0; i < loaded.size(); ++i)
        loaded[i] = raw[i]->load (std::memory_order_relaxed);

    settings = readSignalPathSettings (RawSnapshot (loaded, defaults, preparedSampleRate), 0, false);
    converted = true;
    return settings;
}

} // namespace vorel
