#pragma once

#include <immintrin.h>

#include <utility>

namespace vorel
{

/** The inner loops of one half-band polyphase stage over four interleaved lanes (one __m128 a
    sample), as HalfBandOversampler runs them: the allpass sections of the direct path, then
    those of the delayed path, count in all (the direct path has the odd one). Up: numSamples in,
    2 numSamples out. Down: 2 numSamples in, numSamples out, with the delay of its odd phase. */
using HalfBandUpKernel = void (*) (const __m128* in, __m128* out, int numSamples, const __m128* alphas, __m128* memories,
                                   int count) noexcept;
using HalfBandDownKernel = void (*) (const __m128* in, __m128* out, int numSamples, const __m128* alphas, __m128* memories,
                                     int count, __m128& delay) noexcept;

/** Kernels are unrolled for up to this many sections; longer designs take a generic loop. */
constexpr int maxUnrolledSections = 8;

namespace detail
{
template <typename Kernel, typename InstanceFor, int... n>
Kernel unrolledKernelFor (int count, Kernel otherwise, InstanceFor instanceFor, std::integer_sequence<int, n...>) noexcept
{
    auto chosen = otherwise;
    (void) ((count == n + 1 && (chosen = instanceFor (std::integral_constant<int, n + 1> {}), true)) || ...);
    return chosen;
}
} // namespace detail

/** instanceFor (std::integral_constant<int, count>) for 1 <= count <= maxUnrolledSections, else
    `otherwise`. Each source that builds kernels passes a lambda naming its own instances, so
    nothing of one instruction set's source is shared with another's. */
template <typename Kernel, typename InstanceFor>
Kernel unrolledKernelFor (int count, Kernel otherwise, InstanceFor instanceFor) noexcept
{
    return detail::unrolledKernelFor (count, otherwise, instanceFor, std::make_integer_sequence<int, maxUnrolledSections> {});
}

/** The loops for a stage of `count` sections in the instruction set the engine chose
    (InstructionSet.h): the facade the oversampler asks. Where the chosen set has no loop for the
    count, the baseline's; the same bits either way. */
HalfBandUpKernel halfBandUpKernel (int count) noexcept;
HalfBandDownKernel halfBandDownKernel (int count) noexcept;

/** The baseline set's loops (HalfBandKernelsSse2.cpp). */
HalfBandUpKernel sse2HalfBandUpKernel (int count) noexcept;
HalfBandDownKernel sse2HalfBandDownKernel (int count) noexcept;

/** The same loops with the direct and the delayed path side by side in one AVX register (they
    are independent), bit for bit the SSE2 ones (HalfBandKernelsAvx2.cpp). Only for a processor
    that runs AVX2; nullptr where this build has none or the design has more sections than the
    unrolled loops cover. */
HalfBandUpKernel avx2HalfBandUpKernel (int count) noexcept;
HalfBandDownKernel avx2HalfBandDownKernel (int count) noexcept;

} // namespace vorel
