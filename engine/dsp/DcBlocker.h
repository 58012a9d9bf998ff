#pragma once

#include <cmath>

namespace vorel
{

/** First-order DC blocker for the wet signal: the biased saturator leaves an offset that must not
    reach the mix. */
struct DcBlocker
{
    double R = 0.999;
    double x1 = 0.0, y1 = 0.0;

    static constexpr double cornerRadians = 50.26548245743669; // 2 pi x 8 Hz, below anything musical

    /** A rate too low (or not finite) for the corner keeps the current one rather than turn the
        filter unstable. */
    void setSampleRate (double sampleRate) noexcept
    {
        if (sampleRate > cornerRadians && sampleRate < 1.0e12)
            R = 1.0 - cornerRadians / sampleRate;
    }

    void reset() noexcept { x1 = y1 = 0.0; }

    bool isFinite() const noexcept { return std::isfinite (x1) && std::isfinite (y1); }

    double processSample (double x) noexcept
    {
        const auto y = x - x1 + R * y1;
        x1 = x;
        y1 = y;
        return y;
    }
};

} // namespace vorel
