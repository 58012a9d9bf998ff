#include "VectorKernels.h"

#include "InstructionSet.h"

namespace vorel
{

namespace
{
const VectorKernels& kernelsOfChosenSet() noexcept
{
    const auto* wide = chosenInstructionSet() == InstructionSet::avx2 ? avx2VectorKernels() : nullptr;
    return wide != nullptr ? *wide : sse2VectorKernels();
}

// Looked up while the library loads, on the thread that loads it: the audio thread only reads it.
const VectorKernels* const chosenVectorKernels = &kernelsOfChosenSet();
} // namespace

const VectorKernels& vectorKernels() noexcept
{
    // A caller from another library's static initialiser may come before the lookup is made.
    const auto* chosen = chosenVectorKernels;
    return chosen != nullptr ? *chosen : kernelsOfChosenSet();
}

} // namespace vorel
