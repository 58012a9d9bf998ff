/*
 * Supplies the baseline SSE2 kernel table, which vectorKernels falls back to whenever no AVX2 set
 * is available.
 */
#include "VectorKernelsTemplate.h"

namespace vorel
{

const VectorKernels& sse2VectorKernels() noexcept
{
    // The table is a static member, so the returned reference stays valid for the program's
    // lifetime.
    return vectormath::ArrayKernels<xsimd::sse2>::table;
}

} // namespace vorel
