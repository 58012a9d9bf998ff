#pragma once

#include "Biquad.h"
#include "ModelTables.h"
#include "VectorMath.h"

#include <algorithm>
#include <array>
#include <limits>

namespace vorel
{

// The compressor's pure functions. The engine calls them per sample or per block, the editor's
// readouts and curve pages call the very same ones on the message thread; they read nothing but
// the constant tables, so any thread may call them at any time.

//==============================================================================
// The static curve and the GR limit run per detector sample: they are inline so the detector's
// loop sees through them.

/** Gain reduction in dB (positive = reduction) of one static curve for a detector level in dBFS. */
inline double staticCurveGainReduction (double levelDb, const StaticCurve& curve) noexcept
{
    // The detector scale sits 9 dB above dBFS.
    auto excess = levelDb + 9.0 - curve.thresholdDb;
    const auto halfKnee = curve.kneeDb * 0.5;

    if (excess <= -halfKnee)
        return 0.0;

    // Tested in this order a hard knee (width 0) never reaches the division.
    if (excess < halfKnee)
        excess = (excess + halfKnee) * (excess + halfKnee) / (2.0 * curve.kneeDb);

    return (1.0 - 1.0 / curve.ratio) * excess;
}

/** The curve of a ratio and revision index; out-of-range indices read the nearest row. */
inline const StaticCurve& staticCurveFor (int ratio, int revision) noexcept
{
    const auto r = (size_t) std::clamp (ratio, 0, numRatios - 1);
    const auto v = (size_t) std::clamp (revision, 0, numRevisions - 1);
    return staticCurveTable[v][r];
}

/** The same for the curve of a ratio and revision index. */
inline double staticCurveGainReduction (double levelDb, int ratio, int revision) noexcept
{
    return staticCurveGainReduction (levelDb, staticCurveFor (ratio, revision));
}

/** A soft ceiling floored at 0: identity well below the threshold, slope `slope` above it, joined by
    a quadratic knee of width `knee` dB centred on the threshold. */
inline double softLimitGainReduction (double x, double threshold, double knee, double slope) noexcept
{
    const auto kneeStart = threshold - knee * 0.5;

    if (x <= kneeStart)
        return std::max (x, 0.0);

    const auto d = x - kneeStart;

    if (d >= knee)
        return std::max (threshold + (x - threshold) * slope, 0.0);

    return std::max (kneeStart + d + (slope - 1.0) / (2.0 * knee) * d * d, 0.0);
}

/** The GR LIMIT knob's ceiling: the knob (0..100, on above 0.5) sets a ceiling from 20 dB down to
    0 dB, above which the reduction grows with `slope`, through a knee grLimitKneeDb wide. */
struct GrLimitCeiling
{
    double ceilingDb, slope;
};

constexpr double grLimitKneeDb = 4.0;

/** The ceiling the GR LIMIT knob (0..100) sets, in dB of gain reduction: 20 just after "Off",
    down to 0 at full travel. The one formula: the engine, the parameter's text and the editor's
    readout all call it. */
inline double grLimitCeilingDb (double grLimit) noexcept
{
    return 20.0 - std::clamp (grLimit, 0.0, 100.0) / 100.0 * 20.0;
}

inline GrLimitCeiling grLimitCeiling (double grLimit) noexcept
{
    // Full travel brings the ceiling to 0 dB with a flat slope: the knob then only amplifies.
    const auto ceiling = grLimitCeilingDb (grLimit);
    return { ceiling, 0.08 * std::clamp (ceiling * 0.5, 0.0, 1.0) };
}

/** The GR LIMIT knob's ceiling applied to a gain reduction (off up to 0.5). Returns the gain
    reduction that remains. */
inline double limitedGainReduction (double gainReductionDb, double grLimit) noexcept
{
    if (! (grLimit > 0.5))
        return gainReductionDb;

    const auto limit = grLimitCeiling (grLimit);
    return softLimitGainReduction (gainReductionDb, limit.ceilingDb, grLimitKneeDb, limit.slope);
}

/** The constants the vector kernel staticGainReductions (VectorMath.h) runs the two functions
    above on, worked out here in the same operations, so that it gives their bits. */
inline CurveConstants curveConstantsFor (const StaticCurve& curve, double grLimit) noexcept
{
    CurveConstants c;
    c.thresholdDb = curve.thresholdDb;
    c.halfKneeDb = curve.kneeDb * 0.5;
    c.twiceKneeDb = 2.0 * curve.kneeDb;
    c.slope = 1.0 - 1.0 / curve.ratio;
    c.limited = grLimit > 0.5;

    if (c.limited)
    {
        const auto limit = grLimitCeiling (grLimit);
        c.ceiling = limit.ceilingDb;
        c.limitSlope = limit.slope;
        c.kneeStart = c.ceiling - grLimitKneeDb * 0.5;
        c.kneeCurvature = (c.limitSlope - 1.0) / (2.0 * grLimitKneeDb);
        c.limitKneeDb = grLimitKneeDb;
    }

    return c;
}

//==============================================================================
/** A knob map through three breakpoints, linear between them and held beyond the ends. */
struct ThreePointMap
{
    static double interpolate (const std::array<double, 3>& breakpoints, const std::array<double, 3>& values, double x) noexcept;
};

/** The knob positions shared by every time map. */
const std::array<double, 3>& timeMapBreakpoints() noexcept;

/** Attack time in ms for an attack knob position 0..1. */
double attackTimeMs (double knob) noexcept;

/** The release as the model runs it: two followers' release times and the fast one's weight. */
struct ReleaseShape
{
    double fastMs, slowMs, fastWeight;
};

/** The release shape for a release knob position 0..1. */
ReleaseShape releaseShape (double knob) noexcept;

/** Release time in ms for a release knob position 0..1: the time the blended followers take to
    recover 63% of a gain reduction, which is what the RELEASE readout shows. */
double releaseTimeMs (double knob) noexcept;

//==============================================================================
/** Coefficients of one sidechain-equaliser band: band 0 a low shelf, 1 and 2 peaking, 3 a high
    shelf. A q that is not finite or not above 0 (the default argument included) selects the
    band's default Q; any other q is held within 0.1..24. */
BiquadCoefficients designEqBand (int band, double sampleRate, double frequency, double gainDb,
                                 double q = std::numeric_limits<double>::quiet_NaN()) noexcept;

/** The Q that designEqBand uses for a band and a requested q. */
double effectiveEqQ (int band, double q) noexcept;

} // namespace vorel
