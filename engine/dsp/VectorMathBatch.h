#pragma once

// The vector bodies of the VectorMath kernels, written once for any xsimd architecture: the
// engine instantiates them for SSE2 and, where the processor has it, AVX2 (VectorKernels.h).
// Every lane is worked out on its own, by the same operations in the same order at any width,
// so both give bit for bit the same results. The transcendental call is a parameter so that the
// benchmark can time the same kernel with another function in its place.
//
// The level's log2 is a polynomial of our own (log2OfMantissa below): after the kernel's own
// argument reduction it needs only a short series, and at the same accuracy xsimd's log2 (which
// reduces, and checks for specials, again) measured 2.1 to 2.7 times slower.
//
// The gain's exp, in double lanes, is our own too (expOfGainNepers below): xsimd's double exp
// at the same accuracy (1 double ulp) measured 1.6 to 2.0 times slower on SSE2, where it
// converts k to int64 for its ldexp without an instruction for it; ours stays in double
// arithmetic and evaluates its degree 13 polynomial in independent pieces. Note that glibc's
// scalar exp, table-driven, is as fast as either on SSE2 (3.4 against 3.7 ns a sample).

#include "VectorMath.h"

#include <xsimd/xsimd.hpp>

#include <cstdint>
#include <limits>

namespace vorel::vectormath
{

template <typename Arch>
using FloatsOf = xsimd::batch<float, Arch>;
template <typename Arch>
using DoublesOf = xsimd::batch<double, Arch>;

// The baseline every x86_64 processor runs, and the width the benchmark's own kernels use.
using Floats = FloatsOf<xsimd::sse2>;
using Ints = xsimd::batch<std::int32_t, xsimd::sse2>;
using Doubles = DoublesOf<xsimd::sse2>;

/** log2 of a mantissa in [sqrt 0.5, sqrt 2): ln m = 2 atanh s with s = (m - 1) / (m + 1),
    |s| <= 0.172, as its odd series to s^9 (the next term is below 1e-9 relative). */
template <typename Arch>
inline FloatsOf<Arch> log2OfMantissa (FloatsOf<Arch> m) noexcept
{
    using Floats = FloatsOf<Arch>;
    const auto s = (m - Floats (1.0f)) / (m + Floats (1.0f));
    const auto s2 = s * s;
    const auto series =
        Floats (1.0f)
        + s2 * (Floats (1.0f / 3.0f) + s2 * (Floats (0.2f) + s2 * (Floats (1.0f / 7.0f) + s2 * Floats (1.0f / 9.0f))));
    return s * series * Floats (2.8853900817779268f); // 2 / ln 2
}

// 20 log10 (2), split so that its high part times any float exponent (at most 9 bits) is
// exact: a level's whole octaves then carry no rounding of their own.
constexpr double dbPerOctave = 6.020599913279624;
constexpr float dbPerOctaveHigh = 6.0205078125f; // 24661 / 4096
constexpr float dbPerOctaveLow = (float) (dbPerOctave - 6.0205078125);
constexpr float octavesPerDb = (float) (1.0 / dbPerOctave);

/** 20 log10 (magnitude + 1e-9), with log2OfMantissa (m) for m in [sqrt 0.5, sqrt 2).
    A float log2 of the whole value would round to 2^-19 at -180 dB (1.1e-5 dB once scaled);
    splitting off the exponent leaves only the mantissa's log, which is near 0 and precise. */
template <typename Arch, typename Log2OfMantissa>
inline FloatsOf<Arch> levelOf (FloatsOf<Arch> magnitude, Log2OfMantissa log2OfMantissa) noexcept
{
    using Floats = FloatsOf<Arch>;
    using Ints = xsimd::batch<std::int32_t, Arch>;
    const Floats zero (0.0f), infinity (std::numeric_limits<float>::infinity());
    // Written so that a NaN fails both comparisons and reads as silence.
    const auto m = xsimd::select ((magnitude > zero) & (magnitude < infinity), magnitude, zero);
    const auto v = m + Floats (1.0e-9f); // normal and finite, at least 1e-9

    // v = mantissa * 2^octave with the mantissa in [sqrt 0.5, sqrt 2).
    const auto bits = xsimd::bitwise_cast<Ints> (v);
    const auto octave = (bits - Ints (0x3f3504f3)) >> 23;
    const auto mantissa = xsimd::bitwise_cast<Floats> (bits - (octave << 23));
    const auto octaves = xsimd::to_float (octave);

    return octaves * Floats (dbPerOctaveHigh)
           + (octaves * Floats (dbPerOctaveLow) + log2OfMantissa (mantissa) * Floats ((float) dbPerOctave));
}

/** e^x for x in [-749, 89] (what the gain's clamp passes). x = k ln 2 + r with |r| <= ln 2 / 2,
    ln 2 split so that k times its high part is exact; e^r as its Taylor polynomial to degree 13
    (remainder below 5e-18 relative); 2^k in two normal factors, since k reaches -1080. */
template <typename Arch>
inline DoublesOf<Arch> expOfGainNepers (DoublesOf<Arch> x) noexcept
{
    using Doubles = DoublesOf<Arch>;
    using Int64s = xsimd::batch<std::int64_t, Arch>;
    const Doubles ln2High (6.93147180369123816490e-01), ln2Low (1.90821492927058770002e-10);
    // Rounding to an integer by adding and taking away 1.5 * 2^52 (SSE2 has no round for doubles).
    const Doubles shifter (6755399441055744.0);
    const auto k = (x * Doubles (1.4426950408889634) + shifter) - shifter;
    const auto r = (x - k * ln2High) - k * ln2Low;

    // Estrin's scheme: the polynomial's pieces are independent, which a Horner chain of 13
    // multiply-adds is not (that measured 1.5 times slower). 1 + r is added last, to the rest.
    const auto c = [] (double v) { return Doubles (v); };
    const auto r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
    const auto low = r2 * (c (0.5) + r * c (1.0 / 6.0))
                     + r4 * ((c (1.0 / 24.0) + r * c (1.0 / 120.0)) + r2 * (c (1.0 / 720.0) + r * c (1.0 / 5040.0)));
    const auto high = (c (1.0 / 40320.0) + r * c (1.0 / 362880.0)) + r2 * (c (1.0 / 3628800.0) + r * c (1.0 / 39916800.0))
                      + r4 * (c (1.0 / 479001600.0) + r * c (1.0 / 6227020800.0));
    const auto p = c (1.0) + (r + (low + r8 * high));

    // 2^k without an int64 conversion (SSE2 has none): k + 2^52 + 1023 holds k + 1023 in its
    // low mantissa bits, which a shift moves into the exponent field. kA is k / 2 rounded either
    // way; both halves stay within the normal exponents.
    const auto kA = (k * Doubles (0.5) + shifter) - shifter;
    const auto kB = k - kA;
    const Doubles magic (4503599627371519.0); // 2^52 + 1023
    const auto scaleA = xsimd::bitwise_cast<Doubles> (xsimd::bitwise_cast<Int64s> (kA + magic) << 52);
    const auto scaleB = xsimd::bitwise_cast<Doubles> (xsimd::bitwise_cast<Int64s> (kB + magic) << 52);
    return p * scaleA * scaleB;
}

// ln 10 / 20: the gain is exp (-dB * nepersPerDb), the product rounded to double first, exactly
// as the engine's double per-sample path computed it, so that the two agree to the exp's rounding.
constexpr double nepersPerDb = 0.11512925464970229;

/** 10^(-reductionDb / 20) as exp (-reductionDb * nepersPerDb), with exp any double exp that is
    finite and accurate on [-749, 89] (expOfGainNepers in the engine). The clamp keeps the gain
    at most 3.2e38 (-770 dB, as far as a float gain could go) and sends a reduction above 6500 dB
    (exp below -748) to 0; a NaN reads as no reduction. */
template <typename Arch, typename Exp>
inline DoublesOf<Arch> gainOf (DoublesOf<Arch> reductionDb, Exp exp) noexcept
{
    using Doubles = DoublesOf<Arch>;
    const auto finite = xsimd::select (reductionDb == reductionDb, reductionDb, Doubles (0.0));
    const auto dB = xsimd::min (xsimd::max (finite, Doubles (-770.0)), Doubles (6500.0));
    return exp (dB * Doubles (-nepersPerDb));
}

/*  The saturator's settled curve. With tanh (d + b) = (tanh d + tanh b) / (1 + tanh d tanh b)
    the biased curve (tanh (d + b) - tanh b) postGain becomes tanh d (1 - tanh^2 b) postGain /
    (1 + tanh d tanh b), and since postGain = cosh^2 b / preGain,

        y = tanh d / (preGain (1 + tanh d tanh b)),    d = x preGain:

    one tanh and one division instead of a difference of two numbers near 0.7 magnified by a post
    gain of up to 40.

    The lanes are double. In float lanes the same formula costs under half as much but lands up
    to 1.2e-6 from the double curve (5 float ulps near full scale): six roundings and the tanh's
    own 1.3 ulps, magnified by 1 + tanh d tanh b, which falls to 0.28 for negative d with the
    bias on. In double the result is the double curve rounded once to float. */

/** y = tanh d / (k0 + k1 tanh d), d = x k0, for |d| < 0.625. There tanh d is d + d s p(s) / q(s)
    (s = d^2, the rational xsimd's tanh uses on that range); put over one denominator the curve
    then costs a single division instead of two. */
template <typename Arch>
inline DoublesOf<Arch> saturatorShapeOfSmall (DoublesOf<Arch> d, DoublesOf<Arch> k0, DoublesOf<Arch> k1) noexcept
{
    using Doubles = DoublesOf<Arch>;
    const auto s = d * d;
    const auto p = (Doubles (-9.64399179425052238628E-1) * s + Doubles (-9.92877231001918586564E1)) * s
                   + Doubles (-1.61468768441708447952E3);
    const auto q = ((s + Doubles (1.12811678491632931402E2)) * s + Doubles (2.23548839060100448583E3)) * s
                   + Doubles (4.84406305325125486048E3);
    const auto numerator = d * (q + s * p); // tanh d times q
    return numerator / (k0 * q + k1 * numerator);
}

/** The settled curve for x in every lane, k0 = preGain, k1 = preGain tanh b. Each lane takes the
    form its own |d| calls for, whatever its neighbours hold, so any vector width gives the same
    bits; a vector whose lanes are all small (most of them, at sensible drive) skips the tanh. */
template <typename Arch>
inline DoublesOf<Arch> saturatorShapeOf (DoublesOf<Arch> x, DoublesOf<Arch> k0, DoublesOf<Arch> k1) noexcept
{
    using Doubles = DoublesOf<Arch>;
    const auto d = x * k0;
    const auto small = xsimd::abs (d) < Doubles (0.625);
    Doubles y;

    if (xsimd::all (small))
    {
        y = saturatorShapeOfSmall<Arch> (d, k0, k1);
    }
    else
    {
        const auto t = xsimd::tanh (d);
        y = xsimd::select (small, saturatorShapeOfSmall<Arch> (d, k0, k1), t / (k0 + k1 * t));
    }

    // tanh settles infinities; only a NaN gets through, and it must not reach the mix.
    const Doubles limit (4.0);
    return xsimd::select (y == y, xsimd::min (xsimd::max (y, -limit), limit), Doubles (0.0));
}

/** staticCurveGainReduction (ModelCurves.h) lane by lane: the same operations in the same order,
    each branch worked out where some lane takes it and selected per lane. */
template <typename Arch>
inline DoublesOf<Arch> staticGainReductionOf (DoublesOf<Arch> levelDb, const CurveConstants& curve) noexcept
{
    using Doubles = DoublesOf<Arch>;
    const Doubles halfKnee (curve.halfKneeDb);
    const auto excess = (levelDb + Doubles (9.0)) - Doubles (curve.thresholdDb);
    const auto below = excess <= -halfKnee;
    const auto inKnee = excess < halfKnee;
    auto shaped = excess;

    // A hard knee (width 0) never has a lane in it, so never divides by 0.
    if (xsimd::any (inKnee & ! below))
        shaped = xsimd::select (inKnee, ((excess + halfKnee) * (excess + halfKnee)) / Doubles (curve.twiceKneeDb), excess);

    return xsimd::select (below, Doubles (0.0), Doubles (curve.slope) * shaped);
}

/** limitedGainReduction (ModelCurves.h) with the ceiling on, lane by lane. */
template <typename Arch>
inline DoublesOf<Arch> limitedGainReductionOf (DoublesOf<Arch> x, const CurveConstants& curve) noexcept
{
    using Doubles = DoublesOf<Arch>;
    const Doubles zero (0.0), kneeStart (curve.kneeStart), ceiling (curve.ceiling);
    // std::max (v, 0.0) keeps v unless v < 0 (so -0 stays -0, as in the scalar function).
    const auto floored = [zero] (Doubles v) { return xsimd::select (v < zero, zero, v); };
    const auto d = x - kneeStart;
    const auto above = floored (ceiling + (x - ceiling) * Doubles (curve.limitSlope));
    const auto inKnee = floored ((kneeStart + d) + (Doubles (curve.kneeCurvature) * d) * d);
    return xsimd::select (x <= kneeStart, floored (x), xsimd::select (d >= Doubles (curve.limitKneeDb), above, inKnee));
}

/** out[i] = kernel (in[i]) for any length and alignment, T float or double. The tail goes
    through the same vector code, so it gives bit for bit what a full vector would. */
template <typename Arch = xsimd::sse2, typename T, typename Kernel>
inline void forEach (const T* in, T* out, int numSamples, Kernel kernel) noexcept
{
    using Batch = xsimd::batch<T, Arch>;
    constexpr int width = (int) Batch::size;
    int i = 0;

    for (; i + width <= numSamples; i += width)
        kernel (Batch::load_unaligned (in + i)).store_unaligned (out + i);

    if (i < numSamples)
    {
        alignas (Arch::alignment()) T lanes[width] = {};

        for (int k = 0; k < numSamples - i; ++k)
            lanes[k] = in[i + k];

        kernel (Batch::load_aligned (lanes)).store_aligned (lanes);

        for (int k = 0; k < numSamples - i; ++k)
            out[i + k] = lanes[k];
    }
}

} // namespace vorel::vectormath
