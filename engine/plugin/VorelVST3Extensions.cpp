/*
 * Answers a host's edit-controller query for the gain-reduction interface with a new reporter that
 * shares this object's gain-reduction value, and answers kNoInterface for every other identifier.
 */
#include "VorelVST3Extensions.h"

#include "GainReductionReporter.h"

namespace vorel
{

VorelVST3Extensions::VorelVST3Extensions (SharedGainReduction value) : hostGainReduction (std::move (value)) {}

VorelVST3Extensions::~VorelVST3Extensions() = default;

juce::int32 VorelVST3Extensions::queryIEditController (const Steinberg::TUID iid, void** obj)
{
    static constexpr Steinberg::TUID noIdentifier {};
    const auto* requested = iid != nullptr ? iid : noIdentifier;

    if (Steinberg::FUnknownPrivate::iidEqual (requested, GainReductionReporter::interfaceId()))
    {
        if (obj == nullptr)
            return Steinberg::kInvalidArgument;

        *obj = static_cast<Presonus::IGainReductionInfo*> (new GainReductionReporter (hostGainReduction));
        return Steinberg::kResultOk;
    }

    // On a refused query the out pointer is set to null when one is given, so the caller cannot
    // take whatever it held before for an interface.
    if (obj != nullptr)
        *obj = nullptr;

    return Steinberg::kNoInterface;
}

} // namespace vorel
