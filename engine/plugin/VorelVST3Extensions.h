#pragma once

// A header of the plug-in glue: the layers below it must not include it.
#if defined(VOREL_LAYER_DSP) || defined(VOREL_LAYER_STATE)
#error "engine layers include only downwards: no DSP or stored-state source may include the plug-in glue"
#endif

#include "EngineShared.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vorel
{

/** The processor's VST3 client extension. It answers a host's request for PreSonus's
    IGainReductionInfo on the edit controller with a new GainReductionReporter; every other request
    is left to the framework's own interfaces.

    It holds its own share of the host gain-reduction value so that what it hands to the host never
    points into a processor that is gone. */
class VorelVST3Extensions : public juce::VST3ClientExtensions
{
public:
    explicit VorelVST3Extensions (SharedGainReduction value);
    ~VorelVST3Extensions() override;

    /** For IGainReductionInfo: a new reporter with one reference, owned by the caller, and
        kResultOk. Otherwise a null object and kNoInterface. A null identifier matches nothing. */
    juce::int32 queryIEditController (const Steinberg::TUID iid, void** obj) override;

    const SharedGainReduction& gainReductionValue() const noexcept { return hostGainReduction; }

private:
    SharedGainReduction hostGainReduction;
};

} // namespace vorel
