/*
 * Picks the inner loops of one half-band stage for a given section count, taking the AVX2 loop
 * when the engine chose that instruction set.
 */
#include "HalfBandKernels.h"

#include "InstructionSet.h"

namespace vorel
{

HalfBandUpKernel halfBandUpKernel (int count) noexcept
{
    // The AVX2 loop is nullptr for some counts, and the SSE2 loop is used for those.
    const auto wide = chosenInstructionSet() == InstructionSet::avx2 ? avx2HalfBandUpKernel (count) : nullptr;
    return wide != nullptr ? wide : sse2HalfBandUpKernel (count);
}

HalfBandDownKernel halfBandDownKernel (int count) noexcept
{
    const auto wide = chosenInstructionSet() == InstructionSet::avx2 ? avx2HalfBandDownKernel (count) : nullptr;
    return wide != nullptr ? wide : sse2HalfBandDownKernel (count);
}

} // namespace vorel
