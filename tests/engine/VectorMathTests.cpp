// The array kernels against double-precision references, over dense sweeps. Each accuracy
// test prints the worst error it measured, so a change of kernel shows its figure in the log.

#include "FiniteCheck.h"
#include "ModelCurves.h"
#include "Saturator.h"
#include "VectorMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <utility>
#include <vector>

namespace vorel
{
namespace
{

constexpr float infFloat = std::numeric_limits<float>::infinity();
constexpr float nanFloat = std::numeric_limits<float>::quiet_NaN();

/** Magnitudes log-spaced from 1e-12 to 1e4 (a few per float ulp of the exponent near the ends),
    with 0, denormals, the smallest normal and the exact powers of ten among them. */
std::vector<float> levelSweep()
{
    std::vector<float> m { 0.0f, 1.0e-45f, 1.0e-40f, 3.0e-39f, std::numeric_limits<float>::min(), 1.0e-30f };

    for (int e = -12; e <= 4; ++e)
        m.push_back ((float) std::pow (10.0, e));

    for (int i = 0; i <= 400000; ++i)
        m.push_back ((float) std::pow (10.0, -12.0 + 16.0 * i / 400000.0));

    return m;
}

double referenceLevelDb (float m)
{
    return 20.0 * std::log10 ((double) m + 1.0e-9);
}

TEST (VectorLevels, WithinATenThousandthOfADecibelFromSilenceToPlus80Db)
{
    const auto m = levelSweep();
    std::vector<float> dB (m.size());
    levelsDb (m.data(), dB.data(), (int) m.size());

    double worst = 0.0;
    float worstAt = 0.0f;

    for (size_t i = 0; i < m.size(); ++i)
    {
        const auto error = std::abs (dB[i] - referenceLevelDb (m[i]));

        if (error > worst)
            worst = error, worstAt = m[i];
    }

    std::cout << "[ level ] max |error| " << worst << " dB (at magnitude " << worstAt << ")\n";
    EXPECT_LE (worst, 1.0e-5);
}

TEST (VectorLevels, NonFiniteAndNegativeMagnitudesReadAsSilence)
{
    const std::vector<float> m { nanFloat,  -nanFloat, infFloat,
                                 -infFloat, -1.0f,     -1.0e-12f,
                                 -0.0f,     0.0f,      std::numeric_limits<float>::max() };
    std::vector<float> dB (m.size());
    levelsDb (m.data(), dB.data(), (int) m.size());

    const auto silence = dB[7];
    EXPECT_NEAR (silence, -180.0, 1.0e-5);

    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ (dB[i], silence) << "input " << m[i];

    // The largest finite magnitude still has its level.
    EXPECT_NEAR (dB[8], referenceLevelDb (m[8]), 1.0e-4);
}

/** The gain the engine's scalar double path computed: the product rounded to double, then exp. */
double referenceGain (double dB)
{
    return std::exp (-dB * 0.11512925464970229);
}

/** Relative error in units of the double spacing at the exact value. */
double doubleUlps (double value, double exact)
{
    const auto ulp = std::ldexp (1.0, std::ilogb (exact) - 52);
    return std::abs (value - exact) / ulp;
}

TEST (VectorGains, WithinTwoDoubleUlpsOfTheScalarDoubleGain)
{
    struct Range
    {
        double from, to, step;
    };

    // Dense over the model's range, coarser out to where a float gain would stop being normal,
    // and beyond that to where the double gain nears the bottom of its normal range.
    for (const auto range : { Range { -100.0, 200.0, 0.00071 }, Range { -770.0, 750.0, 0.0371 }, Range { 750.0, 6000.0, 0.731 } })
    {
        std::vector<double> dB;

        for (auto r = range.from; r <= range.to; r += range.step)
            dB.push_back (r);

        for (int e = -100; e <= 200; e += 20)
            dB.push_back (e); // exact decades

        std::vector<double> gain (dB.size());
        gainsOfReductionDb (dB.data(), gain.data(), (int) dB.size());

        double worst = 0.0, worstAt = 0.0;

        for (size_t i = 0; i < dB.size(); ++i)
        {
            const auto ulps = doubleUlps (gain[i], referenceGain (dB[i]));

            if (ulps > worst)
                worst = ulps, worstAt = dB[i];
        }

        std::cout << "[ gain ] " << range.from << ".." << range.to << " dB: max error " << worst << " double ulp (at " << worstAt
                  << " dB)\n";
        EXPECT_LE (worst, 2.0);
    }

    // No reduction is unity exactly, and the constant is ln 10 / 20: whole decades land on the
    // powers of ten (to the product's rounding, a few 1e-16 relative).
    double decade[] = { 0.0, 20.0, -20.0, 60.0, -140.0 };
    gainsOfReductionDb (decade, decade, 5);
    EXPECT_EQ (decade[0], 1.0);

    for (const auto& [i, power] :
         { std::pair { 1, 0.1 }, std::pair { 2, 10.0 }, std::pair { 3, 1.0e-3 }, std::pair { 4, 1.0e7 } })
        EXPECT_NEAR (decade[i] / power, 1.0, 1.0e-15) << i;
}

TEST (VectorGains, StayFiniteForAnyReduction)
{
    constexpr double dinf = std::numeric_limits<double>::infinity();
    constexpr double dnan = std::numeric_limits<double>::quiet_NaN();
    constexpr double dmax = std::numeric_limits<double>::max();

    struct Case
    {
        double dB;
        enum
        {
            zero,
            held,
            one
        } expect;
    };

    const std::vector<Case> cases { { 1.0e4, Case::zero }, { 6500.0, Case::zero }, { 7000.0, Case::zero }, { dinf, Case::zero },
                                    { dmax, Case::zero },  { -1.0e4, Case::held }, { -800.0, Case::held }, { -771.0, Case::held },
                                    { -dinf, Case::held }, { -dmax, Case::held },  { dnan, Case::one },    { -dnan, Case::one },
                                    { 0.0, Case::one },    { -0.0, Case::one } };

    std::vector<double> dB, gain (cases.size());

    for (const auto& c : cases)
        dB.push_back (c.dB);

    gainsOfReductionDb (dB.data(), gain.data(), (int) dB.size());
    const auto heldAt = referenceGain (-770.0); // about 3.2e38

    for (size_t i = 0; i < cases.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (gain[i])) << dB[i];

        switch (cases[i].expect)
        {
            case Case::zero: EXPECT_EQ (gain[i], 0.0) << dB[i]; break;
            case Case::held: EXPECT_NEAR (gain[i], heldAt, heldAt * 1.0e-15) << dB[i]; break;
            case Case::one: EXPECT_EQ (gain[i], 1.0) << dB[i]; break;
        }
    }

    // Between the accurate range and 0 the gain only falls, finite and not negative.
    std::vector<double> deep;

    for (double r = 5900.0; r <= 6600.0; r += 0.0137)
        deep.push_back (r);

    std::vector<double> deepGain (deep.size());
    gainsOfReductionDb (deep.data(), deepGain.data(), (int) deep.size());

    for (size_t i = 0; i < deep.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (deepGain[i]) && deepGain[i] >= 0.0) << deep[i];

        if (i > 0)
        {
            ASSERT_LE (deepGain[i], deepGain[i - 1]) << deep[i];
        }
    }

    EXPECT_EQ (deepGain.back(), 0.0);
}

// Any length and any alignment: the tail goes through the same vector code, so a sub-array run
// from an odd address gives bit for bit what the whole-array run gave.
using Kernel = void (*) (const float*, float*, int);

void saturate (const float* in, float* out, int n)
{
    Saturator s;
    s.setDriveAndBias (0.6, 0.7);
    std::memmove (out, in, sizeof (float) * (size_t) n);
    s.processBlock (out, n);
}

/** Runs kernel over sub-arrays of input at odd offsets and lengths, and in place, against one
    run over the whole array. */
template <typename T, typename ArrayKernel>
void expectSameSamplesForAnyLayout (ArrayKernel kernel, const std::vector<T>& input)
{
    std::vector<T> whole (input.size());
    kernel (input.data(), whole.data(), (int) input.size());

    for (const int offset : { 1, 2, 3, 5 })
        for (const int length : { 0, 1, 2, 3, 5, 7, 63, 64, 65, 1001 })
        {
            std::vector<T> out (input.size() + 1, T (12345));
            kernel (input.data() + offset, out.data() + 1, length);

            for (int i = 0; i < length; ++i)
                ASSERT_EQ (out[(size_t) i + 1], whole[(size_t) (offset + i)])
                    << "offset " << offset << " length " << length << " i " << i;

            // Nothing written past the end.
            EXPECT_EQ (out[(size_t) length + 1], T (12345));
            EXPECT_EQ (out[0], T (12345));
        }

    // In place, from an odd address.
    auto inPlace = input;
    kernel (inPlace.data() + 1, inPlace.data() + 1, 1001);

    for (int i = 0; i < 1001; ++i)
        ASSERT_EQ (inPlace[(size_t) i + 1], whole[(size_t) i + 1]) << i;
}

/** Signed values up to +-3 decaying in cycles: levels and saturator inputs. */
std::vector<double> layoutSignal()
{
    std::vector<double> x (1100);

    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 3.0 * std::sin (0.37 * (double) i) * std::exp (-0.01 * (double) (i % 97));

    return x;
}

class VectorKernelLayout : public testing::TestWithParam<Kernel>
{
};

TEST_P (VectorKernelLayout, OddLengthsAndUnalignedPointersGiveTheSameSamples)
{
    const auto x = layoutSignal();
    expectSameSamplesForAnyLayout (GetParam(), std::vector<float> (x.begin(), x.end()));
}

INSTANTIATE_TEST_SUITE_P (Kernels, VectorKernelLayout, testing::Values (Kernel { levelsDb }, Kernel { saturate }));

// Two lanes a vector: odd lengths leave a one-sample tail, which must match its full-vector value.
TEST (VectorGainLayout, OddLengthsAndUnalignedPointersGiveTheSameSamples)
{
    auto reductions = layoutSignal();

    for (auto& r : reductions)
        r *= 20.0; // +-60 dB, with a fine fractional part

    reductions[7] = std::numeric_limits<double>::quiet_NaN(); // a special in a tail lane
    expectSameSamplesForAnyLayout (gainsOfReductionDb, reductions);
}

// The block saturator against the double per-sample one: within one float rounding of the output
// range (half a float spacing at 2..4 is 1.2e-7), inside and outside +-2.
constexpr double saturatorTolerance = 1.5e-7;

TEST (VectorSaturator, MatchesTheDoubleShapeOverDrivesBiasesAndInputs)
{
    std::vector<float> inputs;

    for (int i = -80000; i <= 80000; ++i)
        inputs.push_back ((float) i * 1.0e-4f);

    for (const auto x :
         { infFloat, -infFloat, 1.0e-30f, -1.0e-30f, 1.0e-40f, -1.0e-40f, std::numeric_limits<float>::max(), -0.0f })
        inputs.push_back (x);

    double worstWithinTwo = 0.0, worstBeyond = 0.0;

    for (int d = 0; d <= 10; ++d)
        for (int b = 0; b <= 10; ++b)
        {
            Saturator block, scalar;
            block.setDriveAndBias (d / 10.0, b / 10.0);
            scalar.setDriveAndBias (d / 10.0, b / 10.0);

            auto out = inputs;
            block.processBlock (out.data(), (int) out.size());

            for (size_t i = 0; i < inputs.size(); ++i)
            {
                const auto exact = scalar.processSample (inputs[i]);
                const auto error = std::abs (out[i] - exact);
                ASSERT_LE (error, saturatorTolerance) << "drive " << d / 10.0 << " bias " << b / 10.0 << " x " << inputs[i];
                auto& worst = std::abs (inputs[i]) <= 2.0f ? worstWithinTwo : worstBeyond;
                worst = std::max (worst, error);
            }

            Saturator special;
            special.setDriveAndBias (d / 10.0, b / 10.0);
            float zeroAndNaN[] = { 0.0f, nanFloat, -nanFloat };
            special.processBlock (zeroAndNaN, 3);
            EXPECT_EQ (zeroAndNaN[0], 0.0f);
            EXPECT_EQ (zeroAndNaN[1], 0.0f);
            EXPECT_EQ (zeroAndNaN[2], 0.0f);
        }

    std::cout << "[ saturator ] max |block - double| " << worstWithinTwo << " for |x| <= 2, " << worstBeyond
              << " for 2 < |x| <= 8 and the specials\n";
}

class VectorSaturatorRamp : public testing::TestWithParam<int>
{
};

TEST_P (VectorSaturatorRamp, AGlideMidStreamMatchesPerSampleProcessing)
{
    const int blockSize = GetParam();
    Saturator block, scalar;
    block.setDriveAndBias (0.2, 0.1);
    scalar.setDriveAndBias (0.2, 0.1);

    std::vector<float> signal (4000);

    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = (float) (1.9 * std::sin (0.05 * (double) i) * std::sin (0.0013 * (double) i + 0.3));

    bool rampSeen = false;
    double worst = 0.0;

    for (int start = 0; start < (int) signal.size(); start += blockSize)
    {
        const auto length = std::min (blockSize, (int) signal.size() - start);

        // Two glides: the drive and bias together, then the drive alone.
        if (start >= 500 && start - blockSize < 500)
        {
            block.setTargetDriveAndBias (0.8, 0.6, 700);
            scalar.setTargetDriveAndBias (0.8, 0.6, 700);
        }

        if (start >= 2200 && start - blockSize < 2200)
        {
            block.setTargetDriveAndBias (0.1, 0.6, 333);
            scalar.setTargetDriveAndBias (0.1, 0.6, 333);
        }

        rampSeen = rampSeen || block.isRamping();
        std::vector<float> out (signal.begin() + start, signal.begin() + start + length);
        block.processBlock (out.data(), length);

        for (int i = 0; i < length; ++i)
        {
            const auto exact = scalar.processSample (signal[(size_t) (start + i)]);
            const auto error = std::abs (out[(size_t) i] - exact);
            ASSERT_LE (error, saturatorTolerance) << "sample " << start + i;
            worst = std::max (worst, error);
        }

        EXPECT_EQ (block.isRamping(), scalar.isRamping());
    }

    EXPECT_TRUE (rampSeen);
    EXPECT_FALSE (block.isRamping());
    EXPECT_DOUBLE_EQ (block.getPreGain(), scalar.getPreGain());
    std::cout << "[ saturator ramp, block " << blockSize << " ] max |block - double| " << worst << "\n";
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, VectorSaturatorRamp, testing::Values (1, 3, 64, 1000));

} // namespace
} // namespace vorel

namespace vorel
{
namespace
{
// The meters' peak and sum of squares against a plain double loop, for lengths around the
// vector width and an odd start.
TEST (VectorMeters, PeakAndSquaresMatchADoubleLoop)
{
    std::vector<float> samples (1031);

    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (float) (std::sin (0.731 * (double) i) * (1.0 + (double) (i % 13)) * 0.1);

    samples[517] = -3.5f; // the peak, negative

    for (const int offset : { 0, 1, 3 })
        for (const int length : { 0, 1, 3, 4, 5, 8, 9, 1000, 1028 })
        {
            double peak = 0.0, squares = 0.0;

            for (int i = 0; i < length; ++i)
            {
                const auto v = (double) samples[(size_t) (offset + i)];
                peak = std::max (peak, std::abs (v));
                squares += v * v;
            }

            const auto measured = peakAndSquares (samples.data() + offset, length);
            EXPECT_EQ (measured.peak, peak) << offset << " " << length;
            EXPECT_NEAR (measured.squares, squares, 1.0e-12 * std::max (1.0, squares)) << offset << " " << length;
        }

    samples[9] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE (std::isfinite (peakAndSquares (samples.data(), 16).squares));
}
} // namespace
} // namespace vorel

namespace vorel
{
namespace
{

// The detector's curve kernel against the scalar curve functions the editor and the per-sample
// path call: every curve of the table, the GR limit off, at its edge and across its travel, for
// levels from silence to far over the top in steps finer than a float's spacing near the knees.
TEST (StaticGainReductions, GiveTheScalarCurvesBitForBit)
{
    std::vector<float> levels;

    for (double dB = -200.0; dB <= 60.0; dB += 0.00731)
        levels.push_back ((float) dB);

    for (int ratio = 0; ratio < numRatios; ++ratio)
        for (int revision = 0; revision < numRevisions; ++revision)
            for (const double grLimit : { 0.0, 0.5, 0.51, 10.0, 45.0, 90.0, 95.0, 100.0, 250.0 })
            {
                const auto& curve = staticCurveFor (ratio, revision);
                std::vector<double> target (levels.size()), limit (levels.size());
                staticGainReductions (levels.data(), target.data(), limit.data(), (int) levels.size(),
                                      curveConstantsFor (curve, grLimit));

                for (size_t i = 0; i < levels.size(); ++i)
                {
                    const auto reduction = staticCurveGainReduction ((double) levels[i], curve);
                    const auto limited = limitedGainReduction (reduction, grLimit);
                    ASSERT_EQ (std::memcmp (&target[i], &limited, sizeof (double)), 0)
                        << "ratio " << ratio << ", revision " << revision << ", limit " << grLimit << ", level " << levels[i]
                        << ": " << target[i] << " against " << limited;
                    ASSERT_EQ (limit[i], reduction - limited) << levels[i];
                }
            }
}

} // namespace
} // namespace vorel

namespace vorel
{
namespace
{

// The input and output scrub's check: one NaN or infinity anywhere, in any lane of the four
// interleaved sums or in the tail, and the block is not finite.
TEST (FiniteCheck, FindsOneNonFiniteSampleAtAnyPositionOfAnyLength)
{
    for (int length = 0; length <= 70; ++length)
    {
        std::vector<float> block ((size_t) length, 0.5f);
        ASSERT_TRUE (allFinite (block.data(), length)) << length;

        for (int at = 0; at < length; ++at)
            for (const float bad : { nanFloat, infFloat, -infFloat })
            {
                auto damaged = block;
                damaged[(size_t) at] = bad;
                ASSERT_FALSE (allFinite (damaged.data(), length)) << length << ", " << at;
                ASSERT_TRUE (scrubNonFinite (damaged.data(), length));
                ASSERT_EQ (damaged[(size_t) at], 0.0f);
                ASSERT_TRUE (allFinite (damaged.data(), length));
            }
    }

    // The largest finite values stay finite: x - x is 0 for them too.
    std::vector<float> loud (67, std::numeric_limits<float>::max());
    loud[3] = -loud[3];
    EXPECT_TRUE (allFinite (loud.data(), (int) loud.size()));
    EXPECT_FALSE (scrubNonFinite (loud.data(), (int) loud.size()));
}

} // namespace
} // namespace vorel
