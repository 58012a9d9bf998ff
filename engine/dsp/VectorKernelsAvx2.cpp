// Compiled for AVX2 (without FMA: a fused multiply-add rounds once where the baseline rounds
// twice, and the two sets must give the same bits). Nothing here runs before avx2VectorKernels
// has checked that the processor and the system support AVX2.

#include "InstructionSet.h"
#include "VectorKernelsTemplate.h"

namespace vorel
{

const VectorKernels* avx2VectorKernels() noexcept
{
#if XSIMD_WITH_AVX2
    return processorRuns (InstructionSet::avx2) ? &vectormath::ArrayKernels<xsimd::avx2>::table : nullptr;
#else
    return nullptr;
#endif
}

} // namespace vorel
