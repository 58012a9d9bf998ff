/*
 * Forwards each public array kernel to the matching member of the kernel set that vectorKernels()
 * returns, so callers get plain functions while the vector width and the kernel bodies stay behind
 * that one call.
 */
#include "VectorMath.h"

#include "VectorKernels.h"

namespace vorel
{

// Each wrapper is a single call, so lengths, aliasing and edge cases are exactly those of the
// kernel set.
void levelsDb (const float* magnitude, float* levelDb, int numSamples) noexcept
{
    vectorKernels().levelsDb (magnitude, levelDb, numSamples);
}

void gainsOfReductionDb (const double* reductionDb, double* gain, int numSamples) noexcept
{
    vectorKernels().gainsOfReductionDb (reductionDb, gain, numSamples);
}

PeakAndSquares peakAndSquares (const float* samples, int numSamples) noexcept
{
    return vectorKernels().peakAndSquares (samples, numSamples);
}

void staticGainReductions (const float* levelDb, double* target, double* limitAmount, int numSamples,
                           const CurveConstants& curve) noexcept
{
    vectorKernels().staticGainReductions (levelDb, target, limitAmount, numSamples, curve);
}

} // namespace vorel
