#include "ModelCurves.h"

#include "EqBands.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace vorel
{

//==============================================================================
double ThreePointMap::interpolate (const std::array<double, 3>& breakpoints, const std::array<double, 3>& values,
                                   double x) noexcept
{
    const auto [x0, x1, x2] = breakpoints;
    const auto [y0, y1, y2] = values;

    // Written so that NaN reads as the first breakpoint.
    x = (x > x0) ? std::min (x, x2) : x0;

    if (x <= x1)
        return y0 + (y1 - y0) * (x - x0) / (x1 - x0);

    return y1 + (y2 - y1) * (x - x1) / (x2 - x1);
}

const std::array<double, 3>& timeMapBreakpoints() noexcept
{
    return timeMapBreakpointValues;
}

double attackTimeMs (double knob) noexcept
{
    return ThreePointMap::interpolate (timeMapBreakpoints(), attackTimeTable, knob);
}

ReleaseShape releaseShape (double knob) noexcept
{
    const auto& breakpoints = timeMapBreakpoints();
    return { ThreePointMap::interpolate (breakpoints, releaseTime1Table, knob),
             ThreePointMap::interpolate (breakpoints, releaseTime2Table, knob),
             ThreePointMap::interpolate (breakpoints, releaseBlendTable, knob) };
}

double releaseTimeMs (double knob) noexcept
{
    // What is left of a released reduction after t ms falls steadily from 1, so the time at which
    // e^-1 is left lies between the two followers' own times: halve that interval until it is
    // far finer than a sample.
    const auto [fastMs, slowMs, fastWeight] = releaseShape (knob);
    // Captured by name: clang before 16 cannot capture structured bindings.
    const auto remaining = [fast = fastMs, slow = slowMs, weight = fastWeight] (double t)
    { return weight * std::exp (-t / fast) + (1.0 - weight) * std::exp (-t / slow); };
    const auto target = std::exp (-1.0);
    auto low = std::min (fastMs, slowMs), high = std::max (fastMs, slowMs);

    for (int i = 0; i < 48; ++i)
    {
        const auto middle = 0.5 * (low + high);
        (remaining (middle) > target ? low : high) = middle;
    }

    return 0.5 * (low + high);
}

//==============================================================================
double effectiveEqQ (int band, double q) noexcept
{
    const auto defaultQ = eqBandDefaultQ[(size_t) std::clamp (band, 0, numEqBands - 1)];

    if (! (std::isfinite (q) && q > 0.0))
        return defaultQ;

    const auto clamped = std::clamp (q, 0.1, 24.0);

    // The parameter stores its default in single precision; snap it back so a band at rest is
    // designed exactly as the default describes.
    return std::abs (clamped - defaultQ) < 0.001 ? defaultQ : clamped;
}

BiquadCoefficients designEqBand (int band, double sampleRate, double frequency, double gainDb, double q) noexcept
{
    band = std::clamp (band, 0, numEqBands - 1);

    // Nothing sensible can be designed from these: pass the signal through rather than produce NaN.
    if (! (std::isfinite (sampleRate) && sampleRate > 0.0 && std::isfinite (frequency) && frequency > 0.0
           && std::isfinite (gainDb)))
        return {};

    // Above Nyquist the design folds over and loses stability; the engine never asks for it, the
    // editor's response page at a low sample rate can.
    frequency = std::min (frequency, 0.49 * sampleRate);

    const auto A = std::pow (10.0, gainDb / 40.0);
    const auto w0 = 2.0 * juce::MathConstants<double>::pi * frequency / sampleRate;
    const auto cosW0 = std::cos (w0);
    const auto alpha = std::sin (w0) / (2.0 * effectiveEqQ (band, q));

    double b0, b1, b2, a0, a1, a2;

    if (band == 0)
    {
        const auto shelfTerm = 2.0 * std::sqrt (A) * alpha;
        b0 = A * ((A + 1.0) - (A - 1.0) * cosW0 + shelfTerm);
        b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cosW0);
        b2 = A * ((A + 1.0) - (A - 1.0) * cosW0 - shelfTerm);
        a0 = (A + 1.0) + (A - 1.0) * cosW0 + shelfTerm;
        a1 = -2.0 * ((A - 1.0) + (A + 1.0) * cosW0);
        a2 = (A + 1.0) + (A - 1.0) * cosW0 - shelfTerm;
    }
    else if (band == numEqBands - 1)
    {
        const auto shelfTerm = 2.0 * std::sqrt (A) * alpha;
        b0 = A * ((A + 1.0) + (A - 1.0) * cosW0 + shelfTerm);
        b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cosW0);
        b2 = A * ((A + 1.0) + (A - 1.0) * cosW0 - shelfTerm);
        a0 = (A + 1.0) - (A - 1.0) * cosW0 + shelfTerm;
        a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cosW0);
        a2 = (A + 1.0) - (A - 1.0) * cosW0 - shelfTerm;
    }
    else
    {
        b0 = 1.0 + alpha * A;
        b1 = -2.0 * cosW0;
        b2 = 1.0 - alpha * A;
        a0 = 1.0 + alpha / A;
        a1 = -2.0 * cosW0;
        a2 = 1.0 - alpha / A;
    }

    return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
}

} // namespace vorel
