#pragma once

#include <cmath>

namespace vorel
{

/** The output stage's soft saturation: a biased tanh whose small-signal gain is exactly 1, so
    the drive changes colour, not level, and silence stays silence.

    Drive and bias move to a new setting along a ramp, one step per processed sample: a knob turned
    or automated between blocks, or a revision change, would otherwise change the curve within one
    sample and put a step (and its high-frequency splash) into the audio. */
class Saturator
{
public:
    /** Drive 0..1 sets the pre gain from 0.05 (clean) to 7 (hard); bias 0..1 makes the curve
        asymmetric. Values outside 0..1 are held at the ends, values that are not finite read 0.
        Takes effect at once and ends any ramp. */
    void setDriveAndBias (double drive, double bias) noexcept;

    /** Moves towards a new drive and bias over the next rampSamples processed samples (at least
        one), linearly in drive (so the pre gain moves by a constant factor per sample) and in bias.
        A target equal to the current one changes nothing; a new one restarts the ramp from where
        the curve is now. */
    void setTargetDriveAndBias (double drive, double bias, int rampSamples) noexcept;

    /** Output is held within +-4 whatever the input. Inline: it runs per sample, and per
        oversampled sample; while settled the ramp costs one comparison. */
    double processSample (double x) noexcept
    {
        if (rampSamplesLeft > 0)
            advanceRamp();

        return shape (x);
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

    /** processSample over a block of float samples, in place: what calling processSample on each
        sample and rounding to float gives, to within about one float rounding. While a ramp runs
        the samples go through processSample one at a time (a ramp is rare and short); once the
        curve is settled the rest of the block is vectorised. */
    void processBlock (float* samples, int numSamples) noexcept;

    double getPreGain() const noexcept { return preGain; }
    double getPostGain() const noexcept { return postGain; }
    double getBias() const noexcept { return bias; }
    bool isRamping() const noexcept { return rampSamplesLeft > 0; }

private:
    double shape (double x) const noexcept
    {
        const auto y = (tanhOf (x * preGain + bias) - tanhBias) * postGain;

        // tanh settles infinities; only a NaN gets through, and it must not reach the mix.
        if (std::isnan (y))
            return 0.0;

        return y < -4.0 ? -4.0 : (y > 4.0 ? 4.0 : y);
    }

    void applySetting (double drive, double biasSetting) noexcept;
    void advanceRamp() noexcept;

    void processSettled (float* samples, int numSamples) const noexcept;

    double preGain = 0.05;  // exp (-2.9957323)
    double postGain = 20.0; // its reciprocal
    double bias = 0.0;
    double tanhBias = 0.0;

    // The setting as the user sees it (both 0..1), where the ramp stands and where it goes.
    double drive = 0.0, biasSetting = 0.0;
    double targetDrive = 0.0, targetBias = 0.0;
    double driveStep = 0.0, biasStep = 0.0, preGainFactor = 1.0, postGainFactor = 1.0;
    int rampSamplesLeft = 0;
};

} // namespace vorel
