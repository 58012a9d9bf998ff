#pragma once

// A header of the plug-in glue: the layers below it must not include it.
#if defined(VOREL_LAYER_DSP) || defined(VOREL_LAYER_STATE)
#error "engine layers include only downwards: no DSP or stored-state source may include the plug-in glue"
#endif

#include "EngineShared.h"

#include <pluginterfaces/base/funknown.h>

#include <juce_audio_processors/format_types/pslextensions/ipslgainreduction.h>

#include <atomic>

namespace vorel
{

/** What a VST3 host that speaks PreSonus's IGainReductionInfo polls for its own gain-reduction
    meter: minus the reduction the audio thread last published.

    A COM-style object that deletes itself when the host lets go of its last reference. It holds
    its own share of the published value, so a host that keeps it after the processor is gone
    still reads valid memory (the last value written). */
class GainReductionReporter final : public Presonus::IGainReductionInfo
{
public:
    /** Starts with one reference, which the receiver owns. */
    explicit GainReductionReporter (SharedGainReduction value);

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    /** Minus the published reduction in dB: 0 dB of reduction reads as -0.0. */
    double PLUGIN_API getGainReductionValueInDb() override;

    /** The IID of IGainReductionInfo as the interface declares it for this platform. */
    static const Steinberg::TUID& interfaceId() noexcept;

private:
    virtual ~GainReductionReporter();

    std::atomic<Steinberg::uint32> referenceCount { 1 };
    SharedGainReduction hostGainReduction;
};

} // namespace vorel
