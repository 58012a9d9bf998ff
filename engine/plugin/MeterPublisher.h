#pragma once

// A header of the plug-in glue: the layers below it must not include it.
#if defined(VOREL_LAYER_DSP) || defined(VOREL_LAYER_STATE)
#error "engine layers include only downwards: no DSP or stored-state source may include the plug-in glue"
#endif

#include "EngineShared.h"
#include "SignalPathSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <limits>

namespace vorel
{

/** Passes what a block measured on: to the editor's meter block, to the host's gain-reduction
    value (read by the VST3 extension) and to the `compGrMeter` parameter. Audio thread only, once
    a block; neither allocates nor locks of its own (the parameter's notification takes that
    parameter's listener lock, at most 100 times a second). */
class MeterPublisher
{
public:
    MeterPublisher (MeterBlock& meters, SharedGainReduction hostGainReduction, juce::AudioParameterFloat& compGrMeter);

    void publish (const SignalPathResults& results, bool bypassed, int numSamples, double sampleRate) noexcept;

    /** No host draws its meters faster than this. */
    static constexpr double hostMeterUpdatesPerSecond = 100.0;

private:
    /** What one meter slot was last given, in the path's own figures. */
    struct SlotFigures
    {
        double inputPeak = std::numeric_limits<double>::quiet_NaN(); // never equal: the first block goes out
        double outputPeak = 0.0, inputRms = 0.0, outputRms = 0.0, gainReductionDb = 0.0, limitAmountDb = 0.0;

        bool operator== (const SlotFigures& other) const noexcept
        {
            return inputPeak == other.inputPeak && outputPeak == other.outputPeak && inputRms == other.inputRms
                   && outputRms == other.outputRms && gainReductionDb == other.gainReductionDb
                   && limitAmountDb == other.limitAmountDb;
        }
    };

    static SlotFigures slot (const SignalPathResults& results, size_t index) noexcept;
    void publishMeters (const std::array<SlotFigures, 2>& figures) noexcept;
    void publishHostMeter (float reported, int numSamples, double sampleRate) noexcept;

    MeterBlock& meters;
    SharedGainReduction hostGainReduction;
    juce::AudioParameterFloat& compGrMeter;

    std::array<SlotFigures, 2> lastMeasured {};
    float lastCompGrMeterValue = -1.0f;
    int samplesSinceHostMeter = std::numeric_limits<int>::max() / 2; // the first move goes out at once
};

} // namespace vorel
