#pragma once

// Hand-written counterparts of the xsimd functions the engine's kernels use, kept in the
// benchmark only, to show what writing our own would gain. Each takes the same argument
// reduction as the engine's kernel and replaces just the xsimd call, so the two differ only in
// that call and can be compared at equal accuracy (the benchmark prints the accuracy of both).

#include <xsimd/xsimd.hpp>

#include <cstdint>
#include <limits>

namespace vorel::bench
{

using Floats = xsimd::batch<float>;
using Doubles = xsimd::batch<double>;
using Ints = xsimd::batch<std::int32_t>;

/** log2 of a mantissa in [sqrt 0.5, sqrt 2): ln m = 2 atanh s with s = (m - 1) / (m + 1),
    |s| <= 0.172, as an odd series to s^9 (next term below 1e-9 relative). */
inline Floats ownLog2OfMantissa (Floats m) noexcept
{
    const auto s = (m - Floats (1.0f)) / (m + Floats (1.0f));
    const auto s2 = s * s;
    const auto series = Floats (1.0f) + s2 * (Floats (1.0f / 3.0f) + s2 * (Floats (0.2f) + s2 * (Floats (1.0f / 7.0f) + s2 * Floats (1.0f / 9.0f))));
    return s * series * Floats (2.8853900817779268f); // 2 / ln 2
}

/** 2^f for |f| <= 0.5: e^(f ln 2) as its Taylor polynomial to degree 7 (remainder below 6e-9). */
inline Floats ownExp2OfFraction (Floats f) noexcept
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

} // namespace vorel::bench
