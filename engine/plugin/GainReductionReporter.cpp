#include "GainReductionReporter.h"

namespace Presonus
{
// The interface declares its IID with the SDK's macro, which lays the bytes out for this
// platform (COM order on Windows only); this is the one definition the declaration asks for.
DEF_CLASS_IID (IGainReductionInfo)
} // namespace Presonus

namespace vorel
{

GainReductionReporter::GainReductionReporter (SharedGainReduction value) : hostGainReduction (std::move (value)) {}

GainReductionReporter::~GainReductionReporter() = default;

const Steinberg::TUID& GainReductionReporter::interfaceId() noexcept
{
    return Presonus::IGainReductionInfo::iid.toTUID();
}

Steinberg::tresult PLUGIN_API GainReductionReporter::queryInterface (const Steinberg::TUID iid, void** obj)
{
    if (obj == nullptr)
        return Steinberg::kInvalidArgument;

    if (iid != nullptr
        && (Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::FUnknown::iid.toTUID())
            || Steinberg::FUnknownPrivate::iidEqual (iid, interfaceId())))
    {
        addRef();
        *obj = static_cast<Presonus::IGainReductionInfo*> (this);
        return Steinberg::kResultOk;
    }

    *obj = nullptr;
    return Steinberg::kNoInterface;
}

Steinberg::uint32 PLUGIN_API GainReductionReporter::addRef()
{
    return referenceCount.fetch_add (1) + 1;
}

Steinberg::uint32 PLUGIN_API GainReductionReporter::release()
{
    const auto remaining = referenceCount.fetch_sub (1) - 1;

    if (remaining == 0)
        delete this;

    return remaining;
}

double PLUGIN_API GainReductionReporter::getGainReductionValueInDb()
{
    if (hostGainReduction == nullptr)
        return 0.0;

    return -(double) hostGainReduction->load();
}

} // namespace vorel
