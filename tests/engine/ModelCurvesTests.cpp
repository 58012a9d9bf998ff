/*
 * Tests the engine's gain and time curves against hand-worked numbers and against a soft-knee gain
 * computer written here from the textbook formula. Static curves are checked three ways: one given
 * curve at chosen levels, table indices (out-of-range ones too) that must read a clamped row, and
 * every table row swept across -60 to +12 dB. The soft limiter, the gain-reduction ceiling knob,
 * the three-point breakpoint map and the attack and release maps each get cases for segment
 * values, the joins between segments and the ends. No test keeps state for another.
 */
#include "ModelCurves.h"
#include "Parameters.h"
#include "engine/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorel
{
namespace
{

// Fed to ThreePointMap::interpolate below, where NaN must give the first breakpoint's value and
// infinity the last's.
constexpr auto nanInput = std::numeric_limits<double>::quiet_NaN();
constexpr auto infInput = std::numeric_limits<double>::infinity();

// The textbook soft-knee gain computer, written independently of the engine's code: below the
// knee nothing, inside it a quadratic blend, above it the line of slope 1/R (in output level).
double referenceReduction (double levelDb, const StaticCurve& c)
{
    // The +9 moves the level onto the detector scale the thresholds use: a -10 threshold is met at
    // -19 dBFS, where the overshoot is 0.
    const auto overshoot = levelDb + 9.0 - c.thresholdDb;

    // At or below the knee's lower edge (overshoot at most -knee/2) nothing is reduced; with a
    // zero knee this takes every level at or under the threshold.
    if (2.0 * overshoot <= -c.kneeDb)
        return 0.0;

    // Strictly inside the knee the reduction grows as a square from zero and reaches (1 - 1/R) *
    // knee/2 at the upper edge, where the line starts; e.g. knee 4, ratio 4, overshoot -1 gives
    // 0.75 * 1 / 8. A zero knee never gets here, so the division by 2 * knee never sees zero.
    if (2.0 * std::abs (overshoot) < c.kneeDb)
        return (1.0 - 1.0 / c.ratio) * std::pow (overshoot + c.kneeDb / 2.0, 2.0) / (2.0 * c.kneeDb);

    // Above the knee the output rises at 1/R, so the reduction is the overshoot times 1 - 1/R.
    return (1.0 - 1.0 / c.ratio) * overshoot;
}

//==============================================================================
struct CurveCase
{
    const char* name;
    // Braced in the cases as { threshold, knee, ratio }: { 0, 0, 2 } is a hard knee at ratio 2,
    // which gives 0.5 dB for 1 dB over.
    StaticCurve curve;
    double levelDb;
    double expectedDb;
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo (const CurveCase& c, std::ostream* os)
{
    *os << c.name;
}

class StaticCurveFormula : public testing::TestWithParam<CurveCase>
{
};

TEST_P (StaticCurveFormula, GivesTheHandComputedReduction)
{
    const auto& c = GetParam();
    const auto reduction = staticCurveGainReduction (c.levelDb, c.curve);
    // Checked apart from the value so that a NaN or infinite result is reported as such.
    EXPECT_TRUE (std::isfinite (reduction));
    EXPECT_NEAR (reduction, c.expectedDb, 1.0e-12);
}

// Threshold -10 on the detector scale is -19 dBFS; a 4 dB knee runs from -21 to -17 dBFS.
INSTANTIATE_TEST_SUITE_P (Cases, StaticCurveFormula,
                          testing::Values (CurveCase { "WellBelowKnee", { -10.0, 4.0, 4.0 }, -30.0, 0.0 },
                                           CurveCase { "AtKneeStart", { -10.0, 4.0, 4.0 }, -21.0, 0.0 },
                                           CurveCase {
                                               "KneeMiddleIsAnEighthOfTheKnee", { -10.0, 4.0, 4.0 }, -19.0, 0.75 * 4.0 / 8.0 },
                                           CurveCase { "QuarterIntoKnee", { -10.0, 4.0, 4.0 }, -20.0, 0.75 * 1.0 / 8.0 },
                                           CurveCase { "AtKneeEnd", { -10.0, 4.0, 4.0 }, -17.0, 0.75 * 2.0 },
                                           CurveCase { "AboveKnee", { -10.0, 4.0, 4.0 }, -9.0, 0.75 * 10.0 },
                                           CurveCase { "HardKneeAtThreshold", { 0.0, 0.0, 2.0 }, -9.0, 0.0 },
                                           CurveCase { "HardKneeJustAbove", { 0.0, 0.0, 2.0 }, -8.0, 0.5 },
                                           CurveCase { "HardKneeJustBelow", { 0.0, 0.0, 2.0 }, -9.001, 0.0 },
                                           CurveCase { "SilenceFloor", { -10.0, 4.0, 20.0 }, -180.0, 0.0 }),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
struct IndexCase
{
    double levelDb;
    int ratio, revision;
    int rowRatio, rowRevision; // the table row the indices must read
};

class StaticCurveTable : public testing::TestWithParam<IndexCase>
{
};

TEST_P (StaticCurveTable, IndicesReadTheirRowClampedToTheTable)
{
    const auto& c = GetParam();
    // The table is indexed revision first, then ratio.
    const auto& row = staticCurveTable[(size_t) c.rowRevision][(size_t) c.rowRatio];
    EXPECT_NEAR (staticCurveGainReduction (c.levelDb, c.ratio, c.revision), referenceReduction (c.levelDb, row), 1.0e-12);
}

// Out-of-range indices must clamp, each on its own: -1 reads row 0 and 7 reads row 4, for ratio
// and revision alike.
INSTANTIATE_TEST_SUITE_P (Cases, StaticCurveTable,
                          testing::Values (IndexCase { -6.0, 0, 4, 0, 4 }, IndexCase { 0.0, 3, 2, 3, 2 },
                                           IndexCase { -15.0, 4, 0, 4, 0 }, IndexCase { -3.0, -1, 4, 0, 4 },
                                           IndexCase { -3.0, 7, 4, 4, 4 }, IndexCase { -3.0, 2, -1, 2, 0 },
                                           IndexCase { -3.0, 2, 7, 2, 4 }, IndexCase { -3.0, -1, 7, 0, 4 },
                                           IndexCase { -12.0, 3, 3, 3, 3 }, // Rev F's hard-knee 20
                                           IndexCase { 6.0, 1, 1, 1, 1 }));

// Sweeps every row in quarter-dB steps over -60..+12 dB, covering levels below, inside and above
// each knee, and stops at the first mismatch.
TEST (StaticCurveTable, EveryRowMatchesTheTextbookCurveAcrossItsRange)
{
    for (int v = 0; v < numRevisions; ++v)
        for (int r = 0; r < numRatios; ++r)
            for (auto level = -60.0; level <= 12.0; level += 0.25)
                ASSERT_NEAR (staticCurveGainReduction (level, r, v),
                             referenceReduction (level, staticCurveTable[(size_t) v][(size_t) r]), 1.0e-9)
                    << "revision " << v << " ratio " << r << " level " << level;
}

TEST (StaticCurveTable, RevisionsAreDistinctCharacters)
{
    for (size_t a = 0; a < (size_t) numRevisions; ++a)
    {
        for (size_t b = a + 1; b < (size_t) numRevisions; ++b)
        {
            for (size_t r = 0; r < (size_t) numRatios; ++r)
            {
                // Each pair of revisions must differ in threshold and in knee at every ratio, not
                // just somewhere in the row.
                EXPECT_NE (staticCurveTable[a][r].thresholdDb, staticCurveTable[b][r].thresholdDb) << a << " " << b << " " << r;
                EXPECT_NE (staticCurveTable[a][r].kneeDb, staticCurveTable[b][r].kneeDb) << a << " " << b << " " << r;
            }

            // The drive floor, drive scale and bias arrays are indexed by revision and must also
            // differ for every pair.
            EXPECT_NE (revisionDriveFloor[a], revisionDriveFloor[b]);
            EXPECT_NE (revisionDriveScale[a], revisionDriveScale[b]);
            EXPECT_NE (revisionBias[a], revisionBias[b]);
        }

        // Higher ratios compress more for the same loud input in every revision.
        for (size_t r = 1; r < (size_t) numRatios - 1; ++r)
            EXPECT_GT (staticCurveGainReduction (6.0, (int) r, (int) a), staticCurveGainReduction (6.0, (int) r - 1, (int) a));
    }
}

TEST (StaticCurveTable, IsContinuousThroughEveryKnee)
{
    for (int v = 0; v < numRevisions; ++v)
    {
        for (int r = 0; r < numRatios; ++r)
        {
            const auto& row = staticCurveTable[(size_t) v][(size_t) r];

            // The knee edges in dBFS: the threshold less the 9 dB offset, minus and plus half the
            // knee; threshold -10, knee 4 gives -21 and -17.
            for (const auto edge : { row.thresholdDb - 9.0 - row.kneeDb / 2.0, row.thresholdDb - 9.0 + row.kneeDb / 2.0 })
                EXPECT_NEAR (staticCurveGainReduction (edge - 1.0e-7, r, v), staticCurveGainReduction (edge + 1.0e-7, r, v),
                             1.0e-6);
        }
    }
}

//==============================================================================
TEST (SoftLimit, IsIdentityBelowTheKneeAndTheSlopeAboveIt)
{
    // threshold 10, knee 4: the knee spans 8..12.
    EXPECT_DOUBLE_EQ (softLimitGainReduction (5.0, 10.0, 4.0, 0.08), 5.0);
    // At the knee's lower edge (10 - 4/2 = 8) the input still passes unchanged.
    EXPECT_DOUBLE_EQ (softLimitGainReduction (8.0, 10.0, 4.0, 0.08), 8.0);
    // Above the knee the slope applies to the excess over the threshold: 10 + 20 * 0.08 = 11.6.
    EXPECT_DOUBLE_EQ (softLimitGainReduction (30.0, 10.0, 4.0, 0.08), 10.0 + 20.0 * 0.08);
    // The upper edge (10 + 4/2 = 12) already lies on that line: 10 + 2 * 0.08 = 10.16.
    EXPECT_DOUBLE_EQ (softLimitGainReduction (12.0, 10.0, 4.0, 0.08), 10.0 + 2.0 * 0.08);
    // Middle of the knee: 8 + 2 + (0.08 - 1) / 8 * 4.
    EXPECT_DOUBLE_EQ (softLimitGainReduction (10.0, 10.0, 4.0, 0.08), 10.0 - 0.92 * 0.5);
}

TEST (SoftLimit, NeverReturnsANegativeValue)
{
    // The sweep includes negative thresholds and inputs down to -30, where the identity segment
    // alone would be negative, so the result is required to stay at zero or above.
    for (const auto threshold : { -5.0, 0.0, 0.5, 10.0 })
        for (const auto slope : { 0.0, 0.08, 1.0 })
            for (auto x = -30.0; x <= 40.0; x += 0.125)
                ASSERT_GE (softLimitGainReduction (x, threshold, 4.0, slope), 0.0) << x << " " << threshold << " " << slope;
}

TEST (SoftLimit, JoinsItsSegmentsWithoutAStep)
{
    // 8 and 12 are threshold 10 minus and plus half the 4 dB knee; values 1e-8 either side may
    // differ by at most 1e-7.
    for (const auto edge : { 8.0, 12.0 })
        EXPECT_NEAR (softLimitGainReduction (edge - 1.0e-8, 10.0, 4.0, 0.08),
                     softLimitGainReduction (edge + 1.0e-8, 10.0, 4.0, 0.08), 1.0e-7);
}

struct LimitCase
{
    // grLimit is the knob position, reduction the unlimited amount and expected the limited
    // result.
    double grLimit, reduction, expected;
};

class GainReductionLimit : public testing::TestWithParam<LimitCase>
{
};

TEST_P (GainReductionLimit, CeilingFollowsTheKnob)
{
    EXPECT_NEAR (limitedGainReduction (GetParam().reduction, GetParam().grLimit), GetParam().expected, 1.0e-12);
}

// Worked values: knob 50 gives a 10 dB ceiling with slope 0.08, so 30 dB in comes out as 11.6;
// knob 95 gives a 1 dB ceiling with slope 0.04, so 2.16; knob 150 gives the same as 100.
INSTANTIATE_TEST_SUITE_P (Cases, GainReductionLimit,
                          testing::Values (LimitCase { 0.0, 30.0, 30.0 },                // off
                                           LimitCase { 0.5, 30.0, 30.0 },                // still off
                                           LimitCase { 50.0, 5.0, 5.0 },                 // below the 10 dB ceiling
                                           LimitCase { 50.0, 30.0, 10.0 + 20.0 * 0.08 }, // above it
                                           LimitCase { 95.0, 30.0, 1.0 + 29.0 * 0.04 },  // 1 dB ceiling, half slope
                                           LimitCase { 100.0, 30.0, 0.0 },               // "AMP": no reduction left
                                           LimitCase { 150.0, 30.0, 0.0 }));             // held to the knob's range

//==============================================================================
TEST (ThreePointMap, IsLinearBetweenBreakpointsAndHeldBeyond)
{
    // The values rise then fall, so both a positive and a negative slope are interpolated.
    const std::array<double, 3> x { 0.2, 0.4, 0.9 };
    const std::array<double, 3> y { 10.0, 20.0, 0.0 };

    EXPECT_DOUBLE_EQ (ThreePointMap::interpolate (x, y, -1.0), 10.0);
    EXPECT_DOUBLE_EQ (ThreePointMap::interpolate (x, y, 0.2), 10.0);
    // 0.3 is halfway from 0.2 to 0.4, so halfway from 10 to 20; likewise 0.65 lies halfway between
    // 0.4 and 0.9 and gives 10.
    EXPECT_DOUBLE_EQ (ThreePointMap::interpolate (x, y, 0.3), 15.0);
    EXPECT_DOUBLE_EQ (ThreePointMap::interpolate (x, y, 0.4), 20.0);
    EXPECT_DOUBLE_EQ (ThreePointMap::interpolate (x, y, 0.65), 10.0);
    EXPECT_DOUBLE_EQ (ThreePointMap::interpolate (x, y, 0.9), 0.0);
    EXPECT_DOUBLE_EQ (ThreePointMap::interpolate (x, y, 5.0), 0.0);
    // NaN lands on the first value and infinity on the last, the same as the held ends.
    EXPECT_DOUBLE_EQ (ThreePointMap::interpolate (x, y, nanInput), 10.0);
    EXPECT_DOUBLE_EQ (ThreePointMap::interpolate (x, y, infInput), 0.0);
}

using test::blendedReleaseTimeMs;

TEST (TimeMaps, CoverTheRangesAnEngineerExpects)
{
    // Attack from well under a millisecond to tens of milliseconds, "SLOW" at the left end.
    EXPECT_LT (attackTimeMs (1.0), 0.2);
    // Knob 0 is the slowest attack, held between 20 and 100 ms.
    EXPECT_GE (attackTimeMs (0.0), 20.0);
    EXPECT_LE (attackTimeMs (0.0), 100.0);

    // Release from tens of milliseconds to over a second.
    EXPECT_GE (blendedReleaseTimeMs (1.0), 20.0);
    EXPECT_LE (blendedReleaseTimeMs (1.0), 100.0);
    EXPECT_GT (blendedReleaseTimeMs (0.0), 1000.0);

    // Both times must fall strictly with every 0.01 step of the knob, the last comparison reaching
    // just past 0.99.
    for (auto knob = 0.0; knob < 1.0; knob += 0.01)
    {
        EXPECT_GT (attackTimeMs (knob), attackTimeMs (knob + 0.01)) << knob;
        EXPECT_GT (blendedReleaseTimeMs (knob), blendedReleaseTimeMs (knob + 0.01)) << knob;
    }

    // The readout's function names the release the followers really give, between breakpoints too.
    for (auto knob = 0.0; knob <= 1.0; knob += 0.05)
        EXPECT_NEAR (releaseTimeMs (knob), blendedReleaseTimeMs (knob), 1.0e-6 * blendedReleaseTimeMs (knob)) << knob;

    for (const auto& blend : releaseBlendTable)
    {
        EXPECT_GT (blend, 0.0);
        EXPECT_LT (blend, 1.0); // both followers are always heard: that is the program dependence
    }
}

} // namespace
} // namespace vorel
