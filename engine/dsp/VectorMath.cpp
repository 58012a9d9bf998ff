#include "VectorMath.h"

#include "VectorKernels.h"

#include <cstdlib>
#include <cstring>

namespace vorel
{

namespace
{
    const VectorKernels& chooseVectorKernels() noexcept
    {
        const auto* requested = std::getenv ("VOREL_VECTOR_KERNELS");
        const auto* avx2 = avx2VectorKernels();

        if (avx2 != nullptr && ! (requested != nullptr && std::strcmp (requested, "sse2") == 0))
            return *avx2;

        return sse2VectorKernels();
    }

    // Chosen while the library loads, on the thread that loads it: the audio thread only reads it.
    const VectorKernels* const chosenVectorKernels = &chooseVectorKernels();
} // namespace

const VectorKernels& vectorKernels() noexcept
{
    // A caller from another library's static initialiser may come before the choice is made.
    const auto* chosen = chosenVectorKernels;
    return chosen != nullptr ? *chosen : sse2VectorKernels();
}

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
