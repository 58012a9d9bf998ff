#pragma once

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

    /** Output is held within +-4 whatever the input. */
    double processSample (double x) const noexcept;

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
