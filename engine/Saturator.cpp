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
void Saturator::processSettled (float* samples, int numSamples) const noexcept
{
    using Doubles = xsimd::batch<double>;
    constexpr int width = (int) Doubles::size;

    const Doubles k0 (preGain), k1 (preGain * tanhBias), limit (4.0), zero (0.0);

    const auto shape = [&] (const float* in, float* out, int count) noexcept
    {
        alignas (16) double lanes[width] = {};

        for (int k = 0; k < count; ++k)
            lanes[k] = in[k];

        const auto t = xsimd::tanh (Doubles::load_aligned (lanes) * k0);
        const auto y = t / (k0 + k1 * t);
        // tanh settles infinities; only a NaN gets through, and it must not reach the mix.
        xsimd::select (y == y, xsimd::min (xsimd::max (y, -limit), limit), zero).store_aligned (lanes);

        for (int k = 0; k < count; ++k)
            out[k] = (float) lanes[k];
    };

    int i = 0;

    for (; i + width <= numSamples; i += width)
        shape (samples + i, samples + i, width);

    if (i < numSamples)
        shape (samples + i, samples + i, numSamples - i);
}

} // namespace vorel
