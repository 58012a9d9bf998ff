#pragma once

// A header of the plug-in glue: the layers below it must not include it.
#if defined(VOREL_LAYER_DSP) || defined(VOREL_LAYER_STATE)
#error "engine layers include only downwards: no DSP or stored-state source may include the plug-in glue"
#endif

#include "ChannelSettingsReader.h"

#include <array>

namespace vorel
{

/** Raw parameter values without a processor: every parameter at its default until set, for
    whatever drives the signal path directly (the benchmark, the golden renders). */
class ParameterValues final : public ChannelSettingsSource
{
public:
    explicit ParameterValues (double preparedSampleRate);

    /** Sets a parameter by ID to a real value, snapped to its range as the parameter would store
        it. Returns false for an unknown ID. */
    bool set (const juce::String& id, float value);

    float getRawParameter (int tableIndex) const noexcept override;
    double getPreparedSampleRate() const noexcept override { return sampleRate; }

private:
    std::array<float, numTreeParameters> values {};
    double sampleRate;
};

} // namespace vorel
