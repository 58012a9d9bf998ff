// Compiled for AVX2 without FMA, as VectorKernelsAvx2.cpp: each lane does the SSE2 kernels'
// multiplications and additions in their order. Only intrinsics here, no shared inline code.

#include "HalfBandKernels.h"

namespace vorel
{

#if defined(__AVX2__)

namespace
{

// Section pair j holds direct section j in the low half and delayed section direct + j in the
// high half. With an odd count the direct path's last section has no partner: it runs alone,
// in the low half's lanes, after the pairs (its path's order is kept).
template <int Count>
struct WideSections
{
    static constexpr int direct = Count - Count / 2, pairs = Count / 2;
    static constexpr bool single = direct > pairs;

    __m256 a[pairs > 0 ? pairs : 1], m[pairs > 0 ? pairs : 1];
    __m128 aSingle, mSingle;

    WideSections (const __m128* alphas, const __m128* memories) noexcept
    {
        for (int j = 0; j < pairs; ++j)
        {
            a[j] = _mm256_set_m128 (alphas[direct + j], alphas[j]);
            m[j] = _mm256_set_m128 (memories[direct + j], memories[j]);
        }

        aSingle = single ? alphas[direct - 1] : _mm_setzero_ps();
        mSingle = single ? memories[direct - 1] : _mm_setzero_ps();
    }

    void store (__m128* memories) const noexcept
    {
        for (int j = 0; j < pairs; ++j)
        {
            memories[j] = _mm256_castps256_ps128 (m[j]);
            memories[direct + j] = _mm256_extractf128_ps (m[j], 1);
        }

        if (single)
            memories[direct - 1] = mSingle;
    }

    /** Both paths' sections on x (direct input low, delayed input high). */
    __m256 run (__m256 x) noexcept
    {
#pragma GCC unroll 8
        for (int j = 0; j < pairs; ++j)
        {
            const auto output = _mm256_add_ps (_mm256_mul_ps (a[j], x), m[j]);
            m[j] = _mm256_sub_ps (x, _mm256_mul_ps (a[j], output));
            x = output;
        }

        if (single)
        {
            const auto input = _mm256_castps256_ps128 (x);
            const auto output = _mm_add_ps (_mm_mul_ps (aSingle, input), mSingle);
            mSingle = _mm_sub_ps (input, _mm_mul_ps (aSingle, output));
            x = _mm256_insertf128_ps (x, output, 0);
        }

        return x;
    }
};

template <int Count>
void upKernel (const __m128* in, __m128* out, int numSamples, const __m128* alphas, __m128* memories, int) noexcept
{
    WideSections<Count> sections (alphas, memories);

    // Both phases of an input sample, even then odd, are its two outputs.
    for (int i = 0; i < numSamples; ++i)
        _mm256_storeu_ps (reinterpret_cast<float*> (out + 2 * i), sections.run (_mm256_set_m128 (in[i], in[i])));

    sections.store (memories);
}

template <int Count>
void downKernel (const __m128* in, __m128* out, int numSamples, const __m128* alphas, __m128* memories, int,
                 __m128& delay) noexcept
{
    WideSections<Count> sections (alphas, memories);
    const auto half = _mm_set1_ps (0.5f);
    auto d = delay;

    for (int i = 0; i < numSamples; ++i)
    {
        // The even input feeds the direct path, the odd one the delayed path: two neighbours.
        const auto paths = sections.run (_mm256_loadu_ps (reinterpret_cast<const float*> (in + 2 * i)));
        out[i] = _mm_mul_ps (_mm_add_ps (d, _mm256_castps256_ps128 (paths)), half);
        d = _mm256_extractf128_ps (paths, 1);
    }

    sections.store (memories);
    delay = d;
}

} // namespace

HalfBandUpKernel avx2HalfBandUpKernel (int count) noexcept
{
    // Longer designs stay on the SSE2 loop.
    return unrolledKernelFor (count, HalfBandUpKernel (nullptr),
                              [] (auto n) { return HalfBandUpKernel (upKernel<decltype (n)::value>); });
}

HalfBandDownKernel avx2HalfBandDownKernel (int count) noexcept
{
    return unrolledKernelFor (count, HalfBandDownKernel (nullptr),
                              [] (auto n) { return HalfBandDownKernel (downKernel<decltype (n)::value>); });
}

#else

HalfBandUpKernel avx2HalfBandUpKernel (int) noexcept
{
    return nullptr;
}

HalfBandDownKernel avx2HalfBandDownKernel (int) noexcept
{
    return nullptr;
}

#endif

} // namespace vorel
