// The baseline loops of HalfBandKernels.h, for every x86_64 processor.

#include "HalfBandKernels.h"

#include <xsimd/xsimd.hpp>

namespace vorel
{

namespace
{

using Batch = xsimd::batch<float, xsimd::sse2>;

// The allpass of every section is y = a x + m, m' = x - a y: two paths of them per sample, the
// direct one on the even and the delayed one on the odd phase. Count > 0 fixes the number of
// sections at compile time so the sections unroll and their memories stay in registers.
template <int Count>
void upKernel (const __m128* in, __m128* out, int numSamples, const __m128* alphas, __m128* memories, int count) noexcept
{
    const int total = Count > 0 ? Count : count;
    const int direct = total - total / 2;
    Batch a[16], m[16];

    for (int k = 0; k < total; ++k)
    {
        a[k] = alphas[k];
        m[k] = memories[k];
    }

    for (int i = 0; i < numSamples; ++i)
    {
        Batch input = in[i];

#pragma GCC unroll 16
        for (int k = 0; k < direct; ++k)
        {
            const auto output = a[k] * input + m[k];
            m[k] = input - a[k] * output;
            input = output;
        }

        out[2 * i] = input;
        input = in[i];

#pragma GCC unroll 16
        for (int k = direct; k < total; ++k)
        {
            const auto output = a[k] * input + m[k];
            m[k] = input - a[k] * output;
            input = output;
        }

        out[2 * i + 1] = input;
    }

    for (int k = 0; k < total; ++k)
        memories[k] = m[k];
}

template <int Count>
void downKernel (const __m128* in, __m128* out, int numSamples, const __m128* alphas, __m128* memories, int count,
                 __m128& delay) noexcept
{
    const int total = Count > 0 ? Count : count;
    const int direct = total - total / 2;
    const Batch half (0.5f);
    Batch a[16], m[16];
    Batch d = delay;

    for (int k = 0; k < total; ++k)
    {
        a[k] = alphas[k];
        m[k] = memories[k];
    }

    for (int i = 0; i < numSamples; ++i)
    {
        Batch input = in[2 * i];

#pragma GCC unroll 16
        for (int k = 0; k < direct; ++k)
        {
            const auto output = a[k] * input + m[k];
            m[k] = input - a[k] * output;
            input = output;
        }

        const auto directOut = input;
        input = in[2 * i + 1];

#pragma GCC unroll 16
        for (int k = direct; k < total; ++k)
        {
            const auto output = a[k] * input + m[k];
            m[k] = input - a[k] * output;
            input = output;
        }

        out[i] = (d + directOut) * half;
        d = input;
    }

    for (int k = 0; k < total; ++k)
        memories[k] = m[k];

    delay = d;
}

} // namespace

HalfBandUpKernel sse2HalfBandUpKernel (int count) noexcept
{
    return unrolledKernelFor (count, HalfBandUpKernel (upKernel<0>),
                              [] (auto n) { return HalfBandUpKernel (upKernel<decltype (n)::value>); });
}

HalfBandDownKernel sse2HalfBandDownKernel (int count) noexcept
{
    return unrolledKernelFor (count, HalfBandDownKernel (downKernel<0>),
                              [] (auto n) { return HalfBandDownKernel (downKernel<decltype (n)::value>); });
}

} // namespace vorel
