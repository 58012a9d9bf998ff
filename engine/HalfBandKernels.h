#pragma once

#include <immintrin.h>

namespace vorel
{

/** The inner loops of one half-band polyphase stage over four interleaved lanes (one __m128 a
    sample), as HalfBandOversampler runs them: the allpass sections of the direct path, then
    those of the delayed path, count in all (the direct path has the odd one). Up: numSamples in,
    2 numSamples out. Down: 2 numSamples in, numSamples out, with the delay of its odd phase. */
using HalfBandUpKernel = void (*) (const __m128* in, __m128* out, int numSamples, const __m128* alphas,
                                   __m128* memories, int count) noexcept;
using HalfBandDownKernel = void (*) (const __m128* in, __m128* out, int numSamples, const __m128* alphas,
                                     __m128* memories, int count, __m128& delay) noexcept;

HalfBandUpKernel sse2HalfBandUpKernel (int count) noexcept;
HalfBandDownKernel sse2HalfBandDownKernel (int count) noexcept;

/** The same loops with the direct and the delayed path side by side in one AVX register (they
    are independent), bit for bit the SSE2 ones. Only for a processor that runs AVX2
    (avx2VectorKernels() != nullptr); nullptr where this build has none. */
HalfBandUpKernel avx2HalfBandUpKernel (int count) noexcept;
HalfBandDownKernel avx2HalfBandDownKernel (int count) noexcept;

} // namespace vorel
