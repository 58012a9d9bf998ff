#pragma once

// The vector bodies of the VectorMath kernels, one SSE2 vector at a time. The transcendental
// call is a parameter so that the benchmark can time the same kernel with xsimd's log2 and exp2
// in place of the two below, which the engine uses: after the kernels' own argument reduction
// they need only a short polynomial, and at the same accuracy xsimd's (which reduce, and check
// for specials, again) measured 2.1 to 2.7 times (log2) and 1.6 to 1.8 times (exp2) slower.

#include <xsimd/xsimd.hpp>

#include <cstdint>
#include <limits>

namespace vorel::vectormath
{

using Floats = xsimd::batch<float>;
using Ints = xsimd::batch<std::int32_t>;
constexpr int width = (int) Floats::size;

/** log2 of a mantissa in [sqrt 0.5, sqrt 2): ln m = 2 atanh s with s = (m - 1) / (m + 1),
    |s| <= 0.172, as its odd series to s^9 (the next term is below 1e-9 relative). */
inline Floats log2OfMantissa (Floats m) noexcept
{
    const auto s = (m - Floats (1.0f)) / (m + Floats (1.0f));
    const auto s2 = s * s;
    const auto series = Floats (1.0f) + s2 * (Floats (1.0f / 3.0f) + s2 * (Floats (0.2f) + s2 * (Floats (1.0f / 7.0f) + s2 * Floats (1.0f / 9.0f))));
    return s * series * Floats (2.8853900817779268f); // 2 / ln 2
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

// 20 log10 (2), split so that its high part times any float exponent (at most 9 bits) is
// exact: a level's whole octaves then carry no rounding of their own.
constexpr double dbPerOctave = 6.020599913279624;
constexpr float dbPerOctaveHigh = 6.0205078125f; // 24661 / 4096
constexpr float dbPerOctaveLow = (float) (dbPerOctave - 6.0205078125);
constexpr float octavesPerDb = (float) (1.0 / dbPerOctave);

/** 20 log10 (magnitude + 1e-9), with log2OfMantissa (m) for m in [sqrt 0.5, sqrt 2).
    A float log2 of the whole value would round to 2^-19 at -180 dB (1.1e-5 dB once scaled);
    splitting off the exponent leaves only the mantissa's log, which is near 0 and precise. */
template <typename Log2OfMantissa>
inline Floats levelOf (Floats magnitude, Log2OfMantissa log2OfMantissa) noexcept
{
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

/** 10^(-reductionDb / 20), with exp2OfFraction (f) for |f| <= 0.5. exp2 of -dB / 6.02 in one
    float would carry that product's rounding, up to 2^-19 relative at 200 dB (16 ulps); taking
    the whole octaves out first (exactly, Cody-Waite) leaves exp2 a small, precise argument. */
template <typename Exp2OfFraction>
inline Floats gainOf (Floats reductionDb, Exp2OfFraction exp2OfFraction) noexcept
{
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

/** out[i] = kernel (in[i]) for any length and alignment. The tail goes through the same vector
    code, so it gives bit for bit what a full vector would. */
template <typename Kernel>
inline void forEach (const float* in, float* out, int numSamples, Kernel kernel) noexcept
{
    int i = 0;

    for (; i + width <= numSamples; i += width)
        kernel (Floats::load_unaligned (in + i)).store_unaligned (out + i);

    if (i < numSamples)
    {
        alignas (16) float lanes[width] = {};

        for (int k = 0; k < numSamples - i; ++k)
            lanes[k] = in[i + k];

        kernel (Floats::load_aligned (lanes)).store_aligned (lanes);

        for (int k = 0; k < numSamples - i; ++k)
            out[i + k] = lanes[k];
    }
}

} // namespace vorel::vectormath
