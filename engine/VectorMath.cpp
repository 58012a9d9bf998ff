/*
 * Turns the vector kernels into array functions and measures a block's peak and sum of squares.
 * levelsDb sends each four-float vector through levelOf with the file's own mantissa log.
 * peakAndSquares widens each group of four floats into two double pairs, keeps per-lane maxima and
 * sums, then folds the lanes and finishes the leftover samples one at a time.
 */
#include "VectorMath.h"

#include "VectorMathBatch.h"

#include <algorithm>
#include <cmath>

namespace vorel
{

void levelsDb (const float* magnitude, float* levelDb, int numSamples) noexcept
{
    using namespace vectormath;
    forEach (magnitude, levelDb, numSamples, [] (Floats m) { return levelOf (m, log2OfMantissa); });
}

void gainsOfReductionDb (const double* reductionDb, double* gain, int numSamples) noexcept
{
    using namespace vectormath;
    forEach (reductionDb, gain, numSamples, [] (Doubles r) { return gainOf (r, expOfGainNepers); });
}

// An empty or zero-length block returns peak 0 and squares 0. Callers divide the squares by the
// count for RMS.
PeakAndSquares peakAndSquares (const float* samples, int numSamples) noexcept
{
    using Doubles = xsimd::batch<double, xsimd::sse2>;
    using Floats = xsimd::batch<float, xsimd::sse2>;
    Doubles peakLow (0.0), peakHigh (0.0), squaresLow (0.0), squaresHigh (0.0);
    int i = 0;

    for (; i + 4 <= numSamples; i += 4)
    {
        const auto in = Floats::load_unaligned (samples + i).data;
        // low holds lanes 0 and 1. movehl brings lanes 2 and 3 down for high.
        const Doubles low (_mm_cvtps_pd (in)), high (_mm_cvtps_pd (_mm_movehl_ps (in, in)));
        peakLow = xsimd::max (peakLow, xsimd::abs (low));
        peakHigh = xsimd::max (peakHigh, xsimd::abs (high));
        squaresLow += low * low;
        squaresHigh += high * high;
    }

    PeakAndSquares result;
    alignas (16) double peaks[4];
    peakLow.store_aligned (peaks);
    peakHigh.store_aligned (peaks + 2);
    result.peak = std::max (std::max (peaks[0], peaks[1]), std::max (peaks[2], peaks[3]));
    // The lanes are folded before the tail, so the last one to three samples add onto the full
    // total.
    result.squares = xsimd::hadd (squaresLow) + xsimd::hadd (squaresHigh);

    for (; i < numSamples; ++i)
    {
        const auto v = (double) samples[i];
        result.peak = std::max (result.peak, std::abs (v));
        result.squares += v * v;
    }

    return result;
}

} // namespace vorel
