#include "Saturator.h"

#include <algorithm>
#include <cmath>

namespace vorel
{

namespace
{
    double finiteUnit (double v) noexcept { return std::isfinite (v) ? std::clamp (v, 0.0, 1.0) : 0.0; }
} // namespace

void Saturator::setDriveAndBias (double drive, double newBias) noexcept
{
    // Exponential in the drive so the knob's travel sounds even: 0.05 at 0, 7 at 1.
    preGain = std::exp (finiteUnit (drive) * 4.9416424 - 2.9957323);
    bias = finiteUnit (newBias) * 0.9;
    tanhBias = tanhOf (bias); // the same function as per sample, so silence maps to exactly 0

    // The slope of tanh at the bias point is 1 / cosh^2: undo it and the pre gain, so a quiet
    // signal leaves at the level it came in.
    const auto coshBias = std::cosh (bias);
    postGain = coshBias * coshBias / preGain;
}

} // namespace vorel
