#pragma once

#include "VectorMath.h"

namespace vorel
{

/** The array kernels behind VectorMath.h (and the saturator's settled curve) for one instruction
    set. The library carries them for SSE2, which every x86_64 processor runs, and for AVX2, which
    does twice the lanes a vector; the AVX2 set is used only where the processor and the system
    support it. Both sets run the same operations in the same order in every lane, so they give
    bit for bit the same results: the choice changes the speed, never the sound. */
struct VectorKernels
{
    const char* name;
    void (*levelsDb) (const float* magnitude, float* levelDb, int numSamples) noexcept;
    void (*gainsOfReductionDb) (const double* reductionDb, double* gain, int numSamples) noexcept;
    PeakAndSquares (*peakAndSquares) (const float* samples, int numSamples) noexcept;
    void (*staticGainReductions) (const float* levelDb, double* target, double* limitAmount, int numSamples,
                                  const CurveConstants& curve) noexcept;

    /** samples[i] = tanh d / (k0 + k1 tanh d) with d = samples[i] k0, in double, rounded once to
        float: the saturator's settled curve (k0 its pre gain, k1 its pre gain times tanh bias). */
    void (*saturateSettled) (float* samples, int numSamples, double k0, double k1) noexcept;
};

/** The set the engine uses, the one the instruction-set choice names (InstructionSet.h): the
    facade VectorMath.h and the saturator call through. */
const VectorKernels& vectorKernels() noexcept;

/** The baseline set (VectorKernelsSse2.cpp). */
const VectorKernels& sse2VectorKernels() noexcept;

/** The AVX2 set (VectorKernelsAvx2.cpp), or nullptr where this build has none or this processor
    cannot run it. */
const VectorKernels* avx2VectorKernels() noexcept;

} // namespace vorel
