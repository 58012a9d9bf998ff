#pragma once

namespace vorel
{

/** Array kernels for the per-sample transcendental work of the detector and the gain stage, one
    SSE2 vector at a time through xsimd: the level in float, four samples a vector, the gain in
    double, two a vector; the log2 and exp are short polynomials of our own (VectorMathBatch.h
    says why). Any length and any alignment: the tail that does not fill a vector goes through
    the same vector code, padded, so it gives bit for bit what a full vector would. The input and
    output arrays may be the same array; otherwise they must not overlap. */

/** levelDb[i] = 20 * log10 (magnitude[i] + 1e-9): the detector's level, -180 dB for silence.
    Within 1e-5 dB of the double-precision formula for magnitudes from 0 to 1e6 (+120 dB; above
    that the float spacing of the result itself is coarser).

    A magnitude that is NaN, infinite or negative reads as silence and gives the -180 dB floor,
    as the model treats non-finite detector input: never a NaN, never an infinity. */
void levelsDb (const float* magnitude, float* levelDb, int numSamples) noexcept;

/** gain[i] = 10^(-reductionDb[i] / 20), computed as exp (-reductionDb[i] * 0.11512925464970229)
    (the product rounded to double, as a scalar double path would), within two double ulps of
    std::exp of that product for reductions from -770 to +6000 dB. Double because the gain stage
    multiplies in double and rounds once to float: a gain off by even a float ulp moves that
    rounding in many samples.

    Always finite: a reduction above 6470 dB gives 0 (above about 6150 dB the gain is a denormal,
    0 under flush-to-zero), one below -770 dB (a gain above 3.2e38, beyond what a float sample
    could carry) is held there, and a NaN reads as no reduction (gain 1). */
void gainsOfReductionDb (const double* reductionDb, double* gain, int numSamples) noexcept;

/** The largest magnitude and the sum of squares of a run of samples, in double, for the meters.
    The squares are summed in four interleaved partial sums (a single running sum would make every
    sample wait on the one before). The meters read scrubbed audio; a non-finite sample makes the
    sum of squares non-finite, which the meters show as silence. */
struct PeakAndSquares
{
    double peak = 0.0, squares = 0.0;
};

PeakAndSquares peakAndSquares (const float* samples, int numSamples) noexcept;

/** The constants of a static curve and of the GR limit's ceiling, worked out once a block by
    curveConstantsFor (ModelCurves.h) the way the scalar curve functions work them out. */
struct CurveConstants
{
    double thresholdDb = 0.0, halfKneeDb = 0.0, twiceKneeDb = 0.0, slope = 0.0; // slope = 1 - 1 / ratio
    bool limited = false;
    double ceiling = 0.0, kneeStart = 0.0, limitSlope = 0.0, kneeCurvature = 0.0, limitKneeDb = 0.0;
};

/** For each detector level in dB: target[i] the gain reduction the static curve asks for after
    the GR limit's ceiling, limitAmount[i] what the ceiling took off; bit for bit what
    staticCurveGainReduction and limitedGainReduction give, without a branch per sample (a level
    that hovers around the knee would mislead the branch predictor every few samples). */
void staticGainReductions (const float* levelDb, double* target, double* limitAmount, int numSamples,
                           const CurveConstants& curve) noexcept;

} // namespace vorel
