#pragma once

// Hand-written kernels kept in the benchmark only, so that it prints their cost and accuracy
// beside the engine's:
// - a saturator curve through one exp: in double lanes it measured about three times slower
//   than the engine's xsimd tanh;
// - the float gain the engine used before its gain went to double lanes (a float gain is not
//   precise enough for the double gain stage), with its own exp2 polynomial.

#include <xsimd/xsimd.hpp>

#include <cstdint>
#include <limits>

namespace vorel::bench
{

using Doubles = xsimd::batch<double>;
using Floats = xsimd::batch<float>;
using Ints = xsimd::batch<std::int32_t>;

/** The settled saturator curve, y = tanh d / (k0 + k1 tanh d) with d = x k0, through one exp
    and one division: with e = exp (-2 |d|), tanh |d| = (1 - e) / (1 + e), so
    y = sign (1 - e) / ((k0 + sign k1) + (k0 - sign k1) e). Below |d| = 2^-26 the 1 - e loses
    too much, and there tanh d = d to double precision. */
inline Doubles ownSaturatorShape (Doubles x, Doubles k0, Doubles k1) noexcept
{
    const auto d = x * k0;
    const auto magnitude = xsimd::abs (d);
    const auto sign = xsimd::copysign (Doubles (1.0), d);
    const auto e = xsimd::exp (Doubles (-2.0) * magnitude);
    const auto signedK1 = sign * k1;
    const auto curve = sign * (Doubles (1.0) - e) / ((k0 + signedK1) + (k0 - signedK1) * e);
    const auto y = xsimd::select (magnitude < Doubles (1.4901161193847656e-8), d / (k0 + k1 * d), curve);
    const Doubles limit (4.0);
    return xsimd::select (y == y, xsimd::min (xsimd::max (y, -limit), limit), Doubles (0.0));
}

/** 2^f for |f| <= 0.5: e^(f ln 2) as its Taylor polynomial to degree 7 (remainder below 6e-9). */
inline Floats exp2OfFraction (Floats f) noexcept
{
    const auto x = f * Floats (0.6931471805599453f);
    auto p = Floats (1.0f / 5040.0f);
    p = p * x + Floats (1.0f / 720.0f);
    p = p * x + Floats (1.0f / 120.0f);
    p = p * x + Floats (1.0f / 24.0f);
    p = p * x + Floats (1.0f / 6.0f);
    p = p * x + Floats (0.5f);
    p = p * x + Floats (1.0f);
    return p * x + Floats (1.0f);
}

/** The float gain, 10^(-reductionDb / 20), with exp2OfFraction (f) for |f| <= 0.5. The whole
    octaves come out first (exactly, Cody-Waite) so that exp2 gets a small, precise argument. */
template <typename Exp2OfFraction>
inline Floats floatGainOf (Floats reductionDb, Exp2OfFraction exp2OfFraction) noexcept
{
    constexpr double dbPerOctave = 6.020599913279624;
    constexpr float dbPerOctaveHigh = 6.0205078125f; // 24661 / 4096
    constexpr float dbPerOctaveLow = (float) (dbPerOctave - 6.0205078125);
    constexpr float octavesPerDb = (float) (1.0 / dbPerOctave);

    const auto finite = xsimd::select (reductionDb == reductionDb, reductionDb, Floats (0.0f));
    const auto dB = xsimd::min (xsimd::max (finite, Floats (-770.0f)), Floats (1000.0f));

    const auto octaves = xsimd::nearbyint (dB * Floats (octavesPerDb)); // -128..166
    const auto remainderDb = (dB - octaves * Floats (dbPerOctaveHigh)) - octaves * Floats (dbPerOctaveLow);
    const auto fraction = exp2OfFraction (remainderDb * Floats (-octavesPerDb));

    // 2^-octaves in two normal factors, since -octaves may reach 128 or -166.
    const auto shift = -xsimd::to_int (octaves);
    const auto half = shift >> 1;
    const auto scaleA = xsimd::bitwise_cast<Floats> ((half + Ints (127)) << 23);
    const auto scaleB = xsimd::bitwise_cast<Floats> ((shift - half + Ints (127)) << 23);
    return fraction * scaleA * scaleB;
}

} // namespace vorel::bench
