#pragma once

// A hand-written saturator curve, kept in the benchmark only: in double lanes it measured about
// three times slower than the engine's xsimd tanh (xsimd's double exp is slow on SSE2), so the
// engine does not use it. The benchmark prints its accuracy beside its cost.

#include <xsimd/xsimd.hpp>

#include <cstdint>
#include <limits>

namespace vorel::bench
{

using Doubles = xsimd::batch<double>;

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
