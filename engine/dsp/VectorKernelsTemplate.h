#pragma once

// The array kernels of VectorKernels.h written once for any xsimd architecture; each instruction
// set's source file instantiates them with its own. Only xsimd and our own headers are used
// here: a source compiled for a wider instruction set must not emit a copy of a shared inline
// function (a standard library one, say) that the linker could then hand to baseline code.

#include "VectorKernels.h"
#include "VectorMathBatch.h"

namespace vorel::vectormath
{

/** Floats to double lanes and back, a vector's width at a time. */
template <typename Arch>
struct FloatsInDoubleLanes;

template <>
struct FloatsInDoubleLanes<xsimd::sse2>
{
    // Two floats move as the eight bytes of one double (x need not be aligned to eight).
    static DoublesOf<xsimd::sse2> load (const float* x) noexcept
    {
        double pair;
        __builtin_memcpy (&pair, x, sizeof (pair));
        return _mm_cvtps_pd (_mm_castpd_ps (_mm_set_sd (pair)));
    }

    static void store (float* x, DoublesOf<xsimd::sse2> v) noexcept
    {
        const auto pair = _mm_cvtsd_f64 (_mm_castps_pd (_mm_cvtpd_ps (v)));
        __builtin_memcpy (x, &pair, sizeof (pair));
    }
};

#if XSIMD_WITH_AVX2
template <>
struct FloatsInDoubleLanes<xsimd::avx2>
{
    static DoublesOf<xsimd::avx2> load (const float* x) noexcept { return _mm256_cvtps_pd (_mm_loadu_ps (x)); }
    static void store (float* x, DoublesOf<xsimd::avx2> v) noexcept { _mm_storeu_ps (x, _mm256_cvtpd_ps (v)); }
};
#endif

template <typename Arch>
struct ArrayKernels
{
    using Doubles = DoublesOf<Arch>;
    using Lanes = FloatsInDoubleLanes<Arch>;
    static constexpr int width = (int) Doubles::size;

    static void levelsDb (const float* magnitude, float* levelDb, int numSamples) noexcept
    {
        forEach<Arch> (magnitude, levelDb, numSamples, [] (FloatsOf<Arch> m) { return levelOf<Arch> (m, log2OfMantissa<Arch>); });
    }

    static void gainsOfReductionDb (const double* reductionDb, double* gain, int numSamples) noexcept
    {
        forEach<Arch> (reductionDb, gain, numSamples, [] (Doubles r) { return gainOf<Arch> (r, expOfGainNepers<Arch>); });
    }

    static void saturateSettled (float* samples, int numSamples, double k0, double k1) noexcept
    {
        const Doubles k0s (k0), k1s (k1);
        int i = 0;

        for (; i + width <= numSamples; i += width)
            Lanes::store (samples + i, saturatorShapeOf<Arch> (Lanes::load (samples + i), k0s, k1s));

        if (i < numSamples)
        {
            alignas (Arch::alignment()) float lanes[width] = {};

            for (int k = 0; k < numSamples - i; ++k)
                lanes[k] = samples[i + k];

            Lanes::store (lanes, saturatorShapeOf<Arch> (Lanes::load (lanes), k0s, k1s));

            for (int k = 0; k < numSamples - i; ++k)
                samples[i + k] = lanes[k];
        }
    }

    /** Four interleaved partial sums of squares (sample i into sum i % 4), whatever the width, and
        added up in one order, (s0 + s1) + (s2 + s3): every set gives the same sum. */
    static PeakAndSquares peakAndSquares (const float* samples, int numSamples) noexcept
    {
        constexpr int vectors = 4 / width;
        Doubles peak[vectors], squares[vectors];

        for (int v = 0; v < vectors; ++v)
            peak[v] = squares[v] = Doubles (0.0);

        int i = 0;

        for (; i + 4 <= numSamples; i += 4)
            for (int v = 0; v < vectors; ++v)
            {
                const auto x = Lanes::load (samples + i + v * width);
                peak[v] = xsimd::max (peak[v], xsimd::abs (x));
                squares[v] += x * x;
            }

        alignas (32) double peaks[4], sums[4];

        for (int v = 0; v < vectors; ++v)
        {
            peak[v].store_aligned (peaks + v * width);
            squares[v].store_aligned (sums + v * width);
        }

        const auto larger = [] (double a, double b) { return a < b ? b : a; };
        PeakAndSquares result;
        result.peak = larger (larger (peaks[0], peaks[1]), larger (peaks[2], peaks[3]));
        result.squares = (sums[0] + sums[1]) + (sums[2] + sums[3]);

        for (; i < numSamples; ++i)
        {
            const auto x = (double) samples[i];
            result.peak = larger (result.peak, x < 0.0 ? -x : x);
            result.squares += x * x;
        }

        return result;
    }

    static void staticGainReductions (const float* levelDb, double* target, double* limitAmount, int numSamples,
                                      const CurveConstants& curve) noexcept
    {
        using Floats = FloatsOf<Arch>;
        constexpr int floats = (int) Floats::size;
        int i = 0;

        // A vector of floats is two vectors of doubles.
        const auto curveOfFloats = [&] (const float* levels, double* targets, double* limits)
        {
            for (int half = 0; half < 2; ++half)
            {
                const auto reduction = staticGainReductionOf<Arch> (Lanes::load (levels + half * width), curve);
                const auto limited = curve.limited ? limitedGainReductionOf<Arch> (reduction, curve) : reduction;
                limited.store_unaligned (targets + half * width);
                (reduction - limited).store_unaligned (limits + half * width);
            }
        };

        for (; i + floats <= numSamples; i += floats)
            curveOfFloats (levelDb + i, target + i, limitAmount + i);

        if (i < numSamples)
        {
            alignas (Arch::alignment()) float levels[floats] = {};
            alignas (Arch::alignment()) double targets[floats], limits[floats];

            for (int k = 0; k < numSamples - i; ++k)
                levels[k] = levelDb[i + k];

            curveOfFloats (levels, targets, limits);

            for (int k = 0; k < numSamples - i; ++k)
            {
                target[i + k] = targets[k];
                limitAmount[i + k] = limits[k];
            }
        }
    }

    static constexpr VectorKernels table { Arch::name(),         levelsDb,       gainsOfReductionDb, peakAndSquares,
                                           staticGainReductions, saturateSettled };
};

} // namespace vorel::vectormath
