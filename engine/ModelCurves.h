#pragma once

#include "Biquad.h"
#include "ModelTables.h"

#include <array>
#include <limits>

namespace vorel
{

// The compressor's pure functions. The engine calls them per sample or per block, the editor's
// readouts and curve pages call the very same ones on the message thread; they read nothing but
// the constant tables, so any thread may call them at any time.

//==============================================================================
/** Gain reduction in dB (positive = reduction) of one static curve for a detector level in dBFS. */
double staticCurveGainReduction (double levelDb, const StaticCurve& curve) noexcept;

/** The same for the curve of a ratio and revision index; out-of-range indices read the nearest row. */
double staticCurveGainReduction (double levelDb, int ratio, int revision) noexcept;

/** A soft ceiling floored at 0: identity well below the threshold, slope `slope` above it, joined by
    a quadratic knee of width `knee` dB centred on the threshold. */
double softLimitGainReduction (double x, double threshold, double knee, double slope) noexcept;

/** The GR LIMIT knob's ceiling applied to a gain reduction: the knob (0..100, off up to 0.5) sets
    a ceiling from 20 dB down to 0 dB, above which the reduction grows ever more slowly. Returns the
    gain reduction that remains. */
double limitedGainReduction (double gainReductionDb, double grLimit) noexcept;

//==============================================================================
/** A knob map through three breakpoints, linear between them and held beyond the ends. */
struct ThreePointMap
{
    static double interpolate (const std::array<double, 3>& breakpoints,
                               const std::array<double, 3>& values,
                               double x) noexcept;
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
