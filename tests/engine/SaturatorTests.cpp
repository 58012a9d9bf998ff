/*
 * Tests the Saturator's transfer curve through its setters and its per-sample processing. A
 * parameterised suite runs a spread of drive/bias pairs, including out-of-range and non-finite
 * ones, and checks three things: zero maps to zero, the slope at zero is one, and output stays
 * within ±4 for any input. Further tests pin down the exponential pre gain, the post gain's tie to
 * bias and pre gain, and the class's own tanh against the library's. The glide tests check how
 * setTargetDriveAndBias moves drive and bias one step per processed sample and then lands exactly
 * on the directly set values.
 */
#include "Saturator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorel
{
namespace
{

// One drive/bias pair for each parameterised shape test; the values outside 0..1 and the
// non-finite ones are chosen on purpose.
struct DriveCase
{
    double drive, bias;
};

class SaturatorShape : public testing::TestWithParam<DriveCase>
{
};

TEST_P (SaturatorShape, SilenceStaysSilentAndQuietSignalsKeepTheirLevel)
{
    Saturator saturator;
    saturator.setDriveAndBias (GetParam().drive, GetParam().bias);

    EXPECT_EQ (saturator.processSample (0.0), 0.0);

    // A central difference with h = 1e-6 estimates the small-signal slope at zero. A slope of 1
    // means quiet signals keep their level whatever the drive and bias are.
    const auto h = 1.0e-6;
    const auto slope = (saturator.processSample (h) - saturator.processSample (-h)) / (2.0 * h);
    EXPECT_NEAR (slope, 1.0, 1.0e-6);
}

TEST_P (SaturatorShape, NeverLeavesPlusMinusFour)
{
    Saturator saturator;
    saturator.setDriveAndBias (GetParam().drive, GetParam().bias);

    // Steps of 0.37 from -1000 to 1000 give about 5400 probes, far beyond the curve's knee.
    for (auto x = -1000.0; x <= 1000.0; x += 0.37)
    {
        const auto y = saturator.processSample (x);
        ASSERT_GE (y, -4.0) << x;
        ASSERT_LE (y, 4.0) << x;
    }

    // Huge, infinite and NaN inputs are probed on their own. The combined comparison below is
    // false for a NaN output, so a NaN result fails here.
    for (const auto x : { 1.0e300, -1.0e300, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN() })
    {
        const auto y = saturator.processSample (x);
        EXPECT_TRUE (y >= -4.0 && y <= 4.0) << x;
    }
}

// Out-of-range and non-finite drives and biases are held to 0..1 (non-finite read as 0).
INSTANTIATE_TEST_SUITE_P (
    Cases, SaturatorShape,
    testing::Values (DriveCase { 0.0, 0.0 }, DriveCase { 0.0, 1.0 }, DriveCase { 0.3, 0.12 }, DriveCase { 0.7, 0.3 },
                     DriveCase { 1.0, 0.0 }, DriveCase { 1.0, 1.0 }, DriveCase { -2.0, -1.0 }, DriveCase { 5.0, 7.0 },
                     DriveCase { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() }));

TEST (SaturatorGains, PreGainRunsExponentiallyFromAClean005ToAHard7)
{
    Saturator saturator;
    saturator.setDriveAndBias (0.0, 0.0);
    // An exponential law in drive sends 0 to 0.05 and 1 to 7, so drive 0.5 must give the geometric
    // middle, sqrt(0.05 * 7) ≈ 0.187.
    EXPECT_NEAR (saturator.getPreGain(), 0.05, 1.0e-7);
    saturator.setDriveAndBias (1.0, 0.0);
    EXPECT_NEAR (saturator.getPreGain(), 7.0, 1.0e-6);
    saturator.setDriveAndBias (0.5, 0.0);
    EXPECT_NEAR (saturator.getPreGain(), std::sqrt (0.05 * 7.0), 1.0e-6);

    saturator.setDriveAndBias (0.5, 1.0);
    // A bias setting of 1.0 reads back as 0.9, so the stored bias is the setting scaled by 0.9.
    EXPECT_NEAR (saturator.getBias(), 0.9, 1.0e-15);
    // The slope of tanh at b is 1 / cosh²(b). A post gain of cosh²(bias) / preGain is what brings
    // a slope of preGain / cosh²(bias) back to 1.
    EXPECT_NEAR (saturator.getPostGain(), std::pow (std::cosh (0.9), 2.0) / saturator.getPreGain(), 1.0e-12);
}

// Takes the saturator by value, so each measurement runs on a copy and leaves the caller's state
// untouched. The 480 samples cover exactly one period of a full-scale sine.
double peakOfFullScaleSine (Saturator saturator)
{
    auto peak = 0.0;

    for (int n = 0; n < 480; ++n)
        peak = std::max (peak, std::abs (saturator.processSample (std::sin (2.0 * 3.141592653589793 * n / 480.0))));

    return peak;
}

// More drive squeezes a loud signal harder; a bias makes the two half-waves differ (even
// harmonics), without a bias the curve is odd.
TEST (SaturatorGains, DriveSqueezesAndBiasBendsTheCurve)
{
    Saturator saturator;
    // Starts above any possible peak, so the first drive always passes the "smaller than before"
    // check.
    auto previousPeak = 10.0;

    for (const auto drive : { 0.0, 0.25, 0.5, 0.75, 1.0 })
    {
        saturator.setDriveAndBias (drive, 0.0);
        const auto peak = peakOfFullScaleSine (saturator);
        EXPECT_LT (peak, previousPeak) << drive;
        previousPeak = peak;
        // With zero bias the curve must be exactly odd: f(-x) == -f(x) bit for bit.
        EXPECT_DOUBLE_EQ (saturator.processSample (0.8), -saturator.processSample (-0.8));
    }

    EXPECT_GT (peakOfFullScaleSine (Saturator {}), 0.999); // drive 0 is nearly clean

    saturator.setDriveAndBias (0.8, 0.5);
    // A bias of 0.5 at drive 0.8 must break that symmetry by more than 0.01.
    EXPECT_GT (std::abs (saturator.processSample (0.8) + saturator.processSample (-0.8)), 0.01);
}

TEST (SaturatorGains, ItsTanhMatchesTheLibrarys)
{
    double worst = 0.0;

    for (int i = -300000; i <= 300000; ++i)
    {
        // 600 001 points spaced 1e-4 apart.
        const auto z = i * 1e-4; // -30 .. 30, through the cut-over at 20
        worst = std::max (worst, std::abs (Saturator::tanhOf (z) - std::tanh (z)));
        // Odd symmetry is required bit for bit, not just within a tolerance.
        ASSERT_EQ (Saturator::tanhOf (-z), -Saturator::tanhOf (z)) << z;
    }

    EXPECT_LT (worst, 4e-16);
    // The infinite inputs must saturate to exactly ±1, and a NaN input must come out as NaN.
    EXPECT_EQ (Saturator::tanhOf (std::numeric_limits<double>::infinity()), 1.0);
    EXPECT_EQ (Saturator::tanhOf (-std::numeric_limits<double>::infinity()), -1.0);
    EXPECT_TRUE (std::isnan (Saturator::tanhOf (std::numeric_limits<double>::quiet_NaN())));
}

//==============================================================================
TEST (SaturatorGlide, MovesEvenlyInDriveAndLandsExactlyOnTheTarget)
{
    Saturator gliding, direct;
    gliding.setDriveAndBias (0.0, 0.3);
    // A 100-sample ramp from drive 0 to drive 1, with the bias held at 0.3.
    gliding.setTargetDriveAndBias (1.0, 0.3, 100);

    for (int n = 0; n < 50; ++n)
        gliding.processSample (0.1);

    // Halfway in drive is the geometric middle of the pre gains, the small-signal gain still 1.
    direct.setDriveAndBias (0.5, 0.3);
    EXPECT_NEAR (gliding.getPreGain(), direct.getPreGain(), 1.0e-12 * direct.getPreGain());
    EXPECT_NEAR (gliding.getPreGain() * gliding.getPostGain(), direct.getPreGain() * direct.getPostGain(), 1.0e-12);
    // After 50 of the 100 samples the ramp is still under way.
    EXPECT_TRUE (gliding.isRamping());

    for (int n = 0; n < 50; ++n)
        gliding.processSample (0.1);

    direct.setDriveAndBias (1.0, 0.3);
    EXPECT_FALSE (gliding.isRamping());
    // After the full ramp the gains equal the direct setting exactly, so the glide leaves no
    // rounding drift.
    EXPECT_EQ (gliding.getPreGain(), direct.getPreGain());
    EXPECT_EQ (gliding.getPostGain(), direct.getPostGain());
    EXPECT_EQ (gliding.processSample (0.4), direct.processSample (0.4));
}

TEST (SaturatorGlide, ARevisionsBiasGlidesWithSilenceStayingSilent)
{
    Saturator saturator;
    saturator.setDriveAndBias (0.2, 0.1);
    // The bias goes from 0.1 (stored as 0.09) to 0.9 (stored as 0.81). That is 0.72 over 64
    // samples, or 0.01125 per sample, which is the bound checked below.
    saturator.setTargetDriveAndBias (0.6, 0.9, 64);
    auto previousBias = saturator.getBias();

    for (int n = 0; n < 64; ++n)
    {
        // Input zero must give exactly zero on every sample while the bias moves.
        ASSERT_EQ (saturator.processSample (0.0), 0.0) << n;
        EXPECT_GT (saturator.getBias(), previousBias) << n;
        EXPECT_LT (saturator.getBias() - previousBias, 0.9 * 0.8 / 64 + 1.0e-12) << "one even step per sample";
        previousBias = saturator.getBias();
    }

    EXPECT_DOUBLE_EQ (saturator.getBias(), 0.9 * 0.9);
}

TEST (SaturatorGlide, TheSameTargetKeepsTheGlideGoingAndANewOneStartsFromWhereItIs)
{
    Saturator saturator;
    // Ramps to full drive over 10 samples from the freshly constructed state.
    saturator.setTargetDriveAndBias (1.0, 0.0, 10);

    for (int n = 0; n < 5; ++n)
        saturator.processSample (0.0);

    const auto halfway = saturator.getPreGain();
    saturator.setTargetDriveAndBias (1.0, 0.0, 10); // the next block asks for the same: no restart
    saturator.processSample (0.0);
    EXPECT_GT (saturator.getPreGain(), halfway);

    // Back down from where it stands: the first step moves from there, not from either end.
    const auto now = saturator.getPreGain();
    saturator.setTargetDriveAndBias (0.0, 0.0, 10);
    saturator.processSample (0.0);
    EXPECT_LT (saturator.getPreGain(), now);
    // Still above the drive-0 value of 0.05, so the reversal did not jump to either end.
    EXPECT_GT (saturator.getPreGain(), 0.05);

    // Damaged settings read as 0, as a direct setting does: the glide already heads there.
    saturator.setTargetDriveAndBias (std::numeric_limits<double>::quiet_NaN(), -3.0, 0);

    for (int n = 0; n < 20; ++n)
        saturator.processSample (0.0);

    EXPECT_FALSE (saturator.isRamping());
    EXPECT_NEAR (saturator.getPreGain(), 0.05, 1.0e-7);

    // A ramp of no length still takes one sample.
    saturator.setTargetDriveAndBias (1.0, 0.0, 0);
    EXPECT_TRUE (saturator.isRamping());
    saturator.processSample (0.0);
    EXPECT_NEAR (saturator.getPreGain(), 7.0, 1.0e-5);
}

} // namespace
} // namespace vorel
