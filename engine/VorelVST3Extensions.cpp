#include "VorelVST3Extensions.h"

namespace vorel
{

// The result a VST3 controller gives for an interface it does not have (kNoInterface): -1 outside
// Windows, where the SDK is not COM-compatible.
static constexpr juce::int32 noInterfaceResult = -1;

VorelVST3Extensions::VorelVST3Extensions (SharedGainReduction value) : hostGainReduction (std::move (value)) {}

VorelVST3Extensions::~VorelVST3Extensions() = default;

juce::int32 VorelVST3Extensions::queryIEditController (const Steinberg::TUID, void** obj)
{
    if (obj != nullptr)
        *obj = nullptr;

    return noInterfaceResult;
}

} // namespace vorel
