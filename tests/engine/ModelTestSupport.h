#pragma once

#include "ModelCurves.h"

#include <cmath>

namespace vorel::test
{

/** Release time in ms (63% of a step) that the tables promise for a release knob: the blend of two
    one-pole followers, solved by bisection in the time domain, independent of any sample rate. */
inline double blendedReleaseTimeMs (double knob, double fractionLeft = std::exp (-1.0))
{
    const auto& bp = timeMapBreakpoints();
    const auto t1 = ThreePointMap::interpolate (bp, releaseTime1Table, knob);
    const auto t2 = ThreePointMap::interpolate (bp, releaseTime2Table, knob);
    const auto blend = ThreePointMap::interpolate (bp, releaseBlendTable, knob);
    auto lo = 0.0, hi = 1.0e6;

    for (int i = 0; i < 200; ++i)
    {
        const auto mid = (lo + hi) / 2.0;
        const auto left = blend * std::exp (-mid / t1) + (1.0 - blend) * std::exp (-mid / t2);
        (left > fractionLeft ? lo : hi) = mid;
    }

    return lo;
}

/** Share of a released gain reduction still left t ms after the release began. */
inline double releaseRemaining (double knob, double timeMs)
{
    const auto& bp = timeMapBreakpoints();
    const auto t1 = ThreePointMap::interpolate (bp, releaseTime1Table, knob);
    const auto t2 = ThreePointMap::interpolate (bp, releaseTime2Table, knob);
    const auto blend = ThreePointMap::interpolate (bp, releaseBlendTable, knob);
    return blend * std::exp (-timeMs / t1) + (1.0 - blend) * std::exp (-timeMs / t2);
}

} // namespace vorel::test
