#include "InstructionSet.h"

#include <cstdlib>
#include <cstring>

namespace vorel
{

bool processorRuns (InstructionSet set) noexcept
{
    if (set == InstructionSet::sse2)
        return true;

    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
}

InstructionSet chosenInstructionSet() noexcept
{
    // Made on first use, so a family that caches its choice in a static of another source gets
    // it whatever the order the sources' statics start in.
    static const auto chosen = []
    {
        const auto* requested = std::getenv ("VOREL_VECTOR_KERNELS");
        const auto baselineRequested = requested != nullptr && std::strcmp (requested, "sse2") == 0;
        return processorRuns (InstructionSet::avx2) && ! baselineRequested ? InstructionSet::avx2 : InstructionSet::sse2;
    }();

    return chosen;
}

// Picked while the library loads, on the thread that loads it: the audio thread never makes it.
[[maybe_unused]] static const auto pickedAtLoad = chosenInstructionSet();

} // namespace vorel
