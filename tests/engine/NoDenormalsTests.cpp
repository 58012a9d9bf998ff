#include "NoDenormals.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

namespace vorel
{
namespace
{

// The signal path flushes denormals whether or not the host's thread does, writing the control
// register only when it must, and always hands the thread back in the host's own mode.
TEST (FloatingPointMode, ArithmeticFlushesInsideAndTheHostsModeComesBack)
{
    constexpr unsigned flushFlags = 0x8040; // flush-to-zero, denormals-are-zero
    const auto hostMode = _mm_getcsr();

    for (const auto hostFlushes : { false, true })
    {
        const auto mode = hostFlushes ? (hostMode | flushFlags) : (hostMode & ~flushFlags);
        _mm_setcsr (mode);
        volatile float tiny = 1.0e-39f, one = 1.0f;
        float inside = -1.0f, nested = -1.0f;

        {
            NoDenormals outer;
            inside = tiny * one;

            {
                NoDenormals inner;
                nested = tiny * one;
            }

            EXPECT_EQ (_mm_getcsr() & flushFlags, flushFlags) << "after an inner scope, host flushes: " << hostFlushes;
        }

        const auto after = _mm_getcsr();
        const auto outside = tiny * one;
        _mm_setcsr (hostMode);

        EXPECT_EQ (inside, 0.0f) << "host flushes: " << hostFlushes;
        EXPECT_EQ (nested, 0.0f) << "host flushes: " << hostFlushes;
        EXPECT_EQ (after & flushFlags, mode & flushFlags) << "host flushes: " << hostFlushes;
        EXPECT_EQ (outside == 0.0f, hostFlushes);
    }
}

} // namespace
} // namespace vorel
