#include "Saturator.h"

#include "VectorKernels.h"

#include <algorithm>
#include <cmath>

namespace vorel
{

namespace
{
double finiteUnit (double v) noexcept
{
    return std::isfinite (v) ? std::clamp (v, 0.0, 1.0) : 0.0;
}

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

void Saturator::processSettled (float* samples, int numSamples) const noexcept
{
    // The closed form of the settled curve is in VectorMathBatch.h, beside the other kernels.
    vectorKernels().saturateSettled (samples, numSamples, preGain, preGain * tanhBias);
}

} // namespace vorel
