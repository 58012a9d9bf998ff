#pragma once

namespace vorel
{

/** The instruction sets the engine's kernels are built for: SSE2, the baseline every x86_64
    processor runs, and AVX2, twice the lanes a vector. Every kernel family (the vector maths, the
    oversampler's loops) gives the same bits on either, so the choice changes the speed, never the
    sound; this is the one place it is made. */
enum class InstructionSet
{
    sse2,
    avx2
};

/** Whether this processor and system run the set. */
bool processorRuns (InstructionSet set) noexcept;

/** The set every kernel family uses: AVX2 where it runs, else SSE2. Picked once, while the
    library loads. Setting the environment variable VOREL_VECTOR_KERNELS to "sse2" before then
    keeps the baseline, so that the tests can run the whole engine on either. */
InstructionSet chosenInstructionSet() noexcept;

} // namespace vorel
