#pragma once

#include <cmath>

namespace vorel
{

/** The output stage's soft saturation: a biased tanh whose small-signal gain is exactly 1, so
    the drive changes colour, not level, and silence stays silence. */
class Saturator
{
public:
    /** Drive 0..1 sets the pre gain from 0.05 (clean) to 7 (hard); bias 0..1 makes the curve
        asymmetric. Values outside 0..1 are held at the ends, values that are not finite read 0. */
    void setDriveAndBias (double drive, double bias) noexcept;

    /** Output is held within +-4 whatever the input. Inline: it runs per sample, and per
        oversampled sample. */
    double processSample (double x) const noexcept
    {
        const auto y = (tanhOf (x * preGain + bias) - tanhBias) * postGain;

        // tanh settles infinities; only a NaN gets through, and it must not reach the mix.
        if (std::isnan (y))
            return 0.0;

        return y < -4.0 ? -4.0 : (y > 4.0 ? 4.0 : y);
    }

    /** tanh through one exp: within about 1e-16 of std::tanh (absolute) at a fraction of the
        cost, and exactly odd. Beyond |z| = 20 tanh is 1 to double precision. */
    static double tanhOf (double z) noexcept
    {
        const auto magnitude = std::abs (z);

        if (! (magnitude <= 20.0))
            return std::isnan (z) ? z : std::copysign (1.0, z);

        const auto e = std::exp (-2.0 * magnitude);
        return std::copysign ((1.0 - e) / (1.0 + e), z);
    }

    double getPreGain() const noexcept { return preGain; }
    double getPostGain() const noexcept { return postGain; }
    double getBias() const noexcept { return bias; }

private:
    double preGain = 0.05;  // exp (-2.9957323)
    double postGain = 20.0; // its reciprocal
    double bias = 0.0;
    double tanhBias = 0.0;
};

} // namespace vorel
