#include "Saturator.h"

#include <xsimd/xsimd.hpp>

#include <algorithm>
#include <cmath>

namespace vorel
{

namespace
{
    double finiteUnit (double v) noexcept { return std::isfinite (v) ? std::clamp (v, 0.0, 1.0) : 0.0; }

    // Exponential in the drive so the knob's travel sounds even: 0.05 at 0, 7 at 1.
    constexpr double driveRange = 4.9416424;
    constexpr double driveOffset = -2.9957323;
} // namespace

void Saturator::setDriveAndBias (double newDrive, double newBias) noexcept
{
    targetDrive = finiteUnit (newDrive);
    targetBias = finiteUnit (newBias);
    rampSamplesLeft = 0;
    applySetting (targetDrive, targetBias);
}

void Saturator::setTargetDriveAndBias (double newDrive, double newBias, int rampSamples) noexcept
{
    newDrive = finiteUnit (newDrive);
    newBias = finiteUnit (newBias);

    if (newDrive == targetDrive && newBias == targetBias)
        return;

    targetDrive = newDrive;
    targetBias = newBias;
    rampSamplesLeft = std::max (rampSamples, 1);
    driveStep = (targetDrive - drive) / rampSamplesLeft;
    biasStep = (targetBias - biasSetting) / rampSamplesLeft;
    preGainFactor = std::exp (driveStep * driveRange);
    postGainFactor = 1.0 / preGainFactor;
}

void Saturator::applySetting (double newDrive, double newBias) noexcept
{
    drive = newDrive;
    biasSetting = newBias;
    preGain = std::exp (drive * driveRange + driveOffset);
    bias = biasSetting * 0.9;
    tanhBias = tanhOf (bias); // the same function as per sample, so silence maps to exactly 0

    // The slope of tanh at the bias point is 1 / cosh^2: undo it and the pre gain, so a quiet
    // signal leaves at the level it came in.
    const auto coshBias = std::cosh (bias);
    postGain = coshBias * coshBias / preGain;
}

void Saturator::advanceRamp() noexcept
{
    // The last step lands exactly on the target, free of the drift the running product gathers.
    if (--rampSamplesLeft == 0)
    {
        applySetting (targetDrive, targetBias);
        return;
    }

    drive += driveStep;
    preGain *= preGainFactor;

    // A drive-only glide (the DRIVE knob) costs two multiplications. The bias moves only with the
    // revision; its terms then cost one exp, with cosh^2 taken from tanh as 1 / (1 - tanh^2).
    if (biasStep == 0.0)
    {
        postGain *= postGainFactor;
        return;
    }

    biasSetting += biasStep;
    bias = biasSetting * 0.9;
    tanhBias = tanhOf (bias);
    postGain = 1.0 / ((1.0 - tanhBias * tanhBias) * preGain);
}

void Saturator::processBlock (float* samples, int numSamples) noexcept
{
    int i = 0;

    for (; i < numSamples && rampSamplesLeft > 0; ++i)
        samples[i] = (float) processSample (samples[i]);

    processSettled (samples + i, numSamples - i);
}

/*  With tanh (d + b) = (tanh d + tanh b) / (1 + tanh d tanh b) the biased curve
    (tanh (d + b) - tanh b) postGain becomes tanh d (1 - tanh^2 b) postGain / (1 + tanh d tanh b),
    and since postGain = cosh^2 b / preGain,

        y = tanh d / (preGain (1 + tanh d tanh b)),    d = x preGain:

    one tanh and one division instead of a difference of two numbers near 0.7 magnified by a post
    gain of up to 40.

    The lanes are double. In float lanes the same formula costs under half as much but lands up
    to 1.2e-6 from the double curve (5 float ulps near full scale): six roundings and the tanh's
    own 1.3 ulps, magnified by 1 + tanh d tanh b, which falls to 0.28 for negative d with the
    bias on. In double the result is the double curve rounded once to float, at about half the
    cost of the per-sample path (bench, "kernel"). */
namespace
{
    using Doubles = xsimd::batch<double, xsimd::sse2>;
    using Floats = xsimd::batch<float, xsimd::sse2>;

    /** y = tanh d / (k0 + k1 tanh d), d = x k0, for |d| < 0.625 in every lane. There tanh d is
        d + d s p(s) / q(s) (s = d^2, the rational xsimd's tanh uses on that range); put over one
        denominator the curve then costs a single division instead of two. */
    inline Doubles shapeOfSmall (Doubles d, Doubles k0, Doubles k1) noexcept
    {
        const auto s = d * d;
        const auto p = (Doubles (-9.64399179425052238628E-1) * s + Doubles (-9.92877231001918586564E1)) * s
                       + Doubles (-1.61468768441708447952E3);
        const auto q = ((s + Doubles (1.12811678491632931402E2)) * s + Doubles (2.23548839060100448583E3)) * s
                       + Doubles (4.84406305325125486048E3);
        const auto numerator = d * (q + s * p); // tanh d times q
        return numerator / (k0 * q + k1 * numerator);
    }

    inline Doubles shapeOf (Doubles x, Doubles k0, Doubles k1) noexcept
    {
        const auto d = x * k0;
        Doubles y;

        if (xsimd::all (xsimd::abs (d) < Doubles (0.625)))
        {
            y = shapeOfSmall (d, k0, k1);
        }
        else
        {
            const auto t = xsimd::tanh (d);
            y = t / (k0 + k1 * t);
        }

        // tanh settles infinities; only a NaN gets through, and it must not reach the mix.
        const Doubles limit (4.0);
        return xsimd::select (y == y, xsimd::min (xsimd::max (y, -limit), limit), Doubles (0.0));
    }
} // namespace

void Saturator::processSettled (float* samples, int numSamples) const noexcept
{
    const Doubles k0 (preGain), k1 (preGain * tanhBias);

    // Four floats at a time, as two pairs of doubles.
    const auto shapeFour = [&] (float* x) noexcept
    {
        const auto in = Floats::load_unaligned (x).data;
        const Doubles low (_mm_cvtps_pd (in)), high (_mm_cvtps_pd (_mm_movehl_ps (in, in)));
        const auto out = _mm_movelh_ps (_mm_cvtpd_ps (shapeOf (low, k0, k1)), _mm_cvtpd_ps (shapeOf (high, k0, k1)));
        _mm_storeu_ps (x, out);
    };

    int i = 0;

    for (; i + 4 <= numSamples; i += 4)
        shapeFour (samples + i);

    if (i < numSamples)
    {
        alignas (16) float lanes[4] = {};

        for (int k = 0; k < numSamples - i; ++k)
            lanes[k] = samples[i + k];

        shapeFour (lanes);

        for (int k = 0; k < numSamples - i; ++k)
            samples[i + k] = lanes[k];
    }
}

} // namespace vorel
