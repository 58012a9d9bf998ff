#pragma once

#include <xmmintrin.h>

namespace vorel
{

/** Flush-to-zero and denormals-are-zero for a scope, as juce::ScopedNoDenormals sets them, but
    the control register is written only when the flags are not set already. Each write stalls
    the processor for some tens of cycles, and the usual caller (a host thread that set them, or
    our processor around the signal path) has them set: at small blocks the four writes of two
    nested scopes were a noticeable share of a block. x86_64 only, as the build is. */
class NoDenormals
{
public:
    NoDenormals() noexcept : previous (_mm_getcsr())
    {
        if ((previous & flags) != flags)
            _mm_setcsr (previous | flags);
    }

    ~NoDenormals() noexcept
    {
        if ((previous & flags) != flags)
            _mm_setcsr (previous);
    }

    NoDenormals (const NoDenormals&) = delete;
    NoDenormals& operator= (const NoDenormals&) = delete;

private:
    static constexpr unsigned flags = 0x8040; // flush-to-zero (bit 15), denormals-are-zero (bit 6)
    const unsigned previous;
};

} // namespace vorel
