#pragma once

// The vector bodies of the VectorMath kernels, one SSE2 vector at a time. The transcendental
// call is a parameter so that the benchmark can time the same kernel with a hand-written one in
// its place; the engine passes xsimd's.

#include <xsimd/xsimd.hpp>

#include <cstdint>
#include <limits>

namespace vorel::vectormath
{

using Floats = xsimd::batch<float>;
using Ints = xsimd::batch<std::int32_t>;
constexpr int width = (int) Floats::size;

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
