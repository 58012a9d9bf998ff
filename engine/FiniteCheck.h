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
    Batch sum (0.0f);
    int i = 0;

    for (; i + width <= numSamples; i += width)
    {
        const auto x = Batch::load_unaligned (data + i);
        sum += x - x;
    }

    if (xsimd::any (sum != Batch (0.0f)))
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
