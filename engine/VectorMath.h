#pragma once

namespace vorel
{

/** Array kernels for the per-sample transcendental work of the detector and the gain stage, in
    float, four samples at a time (SSE2 through xsimd; the log2 and exp2 are short polynomials of
    our own, see VectorMathBatch.h). Any length and any alignment: the tail
    that does not fill a vector goes through the same vector code, padded, so it gives bit for bit
    what a full vector would. The input and
    output arrays may be the same array; otherwise they must not overlap. */

/** levelDb[i] = 20 * log10 (magnitude[i] + 1e-9): the detector's level, -180 dB for silence.
    Within 1e-5 dB of the double-precision formula for magnitudes from 0 to 1e6 (+120 dB; above
    that the float spacing of the result itself is coarser).

    A magnitude that is NaN, infinite or negative reads as silence and gives the -180 dB floor,
    as the model treats non-finite detector input: never a NaN, never an infinity. */
void levelsDb (const float* magnitude, float* levelDb, int numSamples) noexcept;

/** gain[i] = 10^(-reductionDb[i] / 20): a gain reduction in dB as a linear gain, within about
    two float ulps of the exact value while the gain is a normal float (reductions from -760 to
    +750 dB).

    Always finite: a reduction above about 903 dB gives 0, one below -770 dB (a gain above 3.2e38,
    which in float would overflow) is held there, and a NaN reads as no reduction (gain 1). */
void gainsOfReductionDb (const float* reductionDb, float* gain, int numSamples) noexcept;

} // namespace vorel
