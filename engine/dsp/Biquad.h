#pragma once

#include <cmath>

namespace vorel
{

/** Second-order section coefficients, normalised so that a0 = 1. The defaults pass the signal
    through unchanged. */
struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

/** Direct-form-I memory of one second-order section. */
struct BiquadState
{
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    void reset() noexcept { *this = {}; }

    bool isFinite() const noexcept
    {
        return std::isfinite (x1) && std::isfinite (x2) && std::isfinite (y1) && std::isfinite (y2);
    }

    double process (const BiquadCoefficients& c, double x) noexcept
    {
        // Direct form I keeps the input and output histories apart, so a coefficient change between
        // blocks never turns the stored state into a different signal.
        const auto y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

} // namespace vorel
