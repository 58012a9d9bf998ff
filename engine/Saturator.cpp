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
    tanhBias = std::tanh (bias);

    // The slope of tanh at the bias point is 1 / cosh^2: undo it and the pre gain, so a quiet
    // signal leaves at the level it came in.
    const auto coshBias = std::cosh (bias);
    postGain = coshBias * coshBias / preGain;
}

double Saturator::processSample (double x) const noexcept
{
    const auto y = (std::tanh (x * preGain + bias) - tanhBias) * postGain;

    // tanh settles infinities; only a NaN gets through, and it must not reach the mix.
    return std::isnan (y) ? 0.0 : std::clamp (y, -4.0, 4.0);
}

} // namespace vorel
