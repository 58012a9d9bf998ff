#pragma once

#include <xsimd/xsimd.hpp>

#include <cmath>

namespace vorel
{

/** True when no sample is infinite or NaN. Runs on every block of every stage that can overflow,
    so it is vectorised: x - x is 0 for every finite x and NaN otherwise. */
inline bool allFinite (const float* data, int numSamples) noexcept
{
    using Batch = xsimd::batch<float>;
    constexpr int width = (int) Batch::size;
    // Four sums, so that each addition waits on the one four vectors back, not on the last.
    Batch sums[4] = { Batch (0.0f), Batch (0.0f), Batch (0.0f), Batch (0.0f) };
    int i = 0;

    for (; i + 4 * width <= numSamples; i += 4 * width)
        for (int k = 0; k < 4; ++k)
        {
            const auto x = Batch::load_unaligned (data + i + k * width);
            sums[k] += x - x;
        }

    for (; i + width <= numSamples; i += width)
    {
        const auto x = Batch::load_unaligned (data + i);
        sums[0] += x - x;
    }

    if (xsimd::any (((sums[0] + sums[1]) + (sums[2] + sums[3])) != Batch (0.0f)))
        return false;

    for (; i < numSamples; ++i)
        if (! std::isfinite (data[i]))
            return false;

    return true;
}

/** Replaces every sample that is infinite or NaN by 0; true when there was one. */
inline bool scrubNonFinite (float* data, int numSamples) noexcept
{
    if (allFinite (data, numSamples))
        return false;

    for (int i = 0; i < numSamples; ++i)
        if (! std::isfinite (data[i]))
            data[i] = 0.0f;

    return true;
}

} // namespace vorel
