/*
 * Checks the channel's detector model and its gain smoothers by driving them one sample at a time
 * through gainReductionOf and comparing each result with the reference formulas: the static curve,
 * the reduction limit, the attack time and the blended release. The state tests cover defaults,
 * what prepare resets and keeps, and how rates and knobs are held to sane values. The
 * parameterised suites check steady-state levels and attack and release timing at several rates.
 * The last tests cover which filter set is chosen, non-finite input, and that per-sample work
 * allocates nothing.
 */
#include "ChannelModel.h"
#include "GainSmoothers.h"
#include "ModelCurves.h"
#include "engine/ModelTestSupport.h"
#include "engine/ReferenceModel.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorel
{
namespace
{
using test::gainReductionOf;

// Used for the test sines' phase and for the DC blocker's expected pole at a given rate.
constexpr auto pi = 3.141592653589793;

// Starts from a default ChannelSettings, so only the ratio, revision and limit differ from the
// model's defaults.
ChannelSettings makeSettings (int ratio, int revision, double grLimit = 0.0)
{
    ChannelSettings s;
    s.ratio = ratio;
    s.revision = revision;
    s.grLimit = grLimit;
    return s;
}

// The detector computes its level in float: within this of the double formula, which the curve's
// slope (at most 1) carries into every reduction below.
constexpr double levelPrecisionDb = 1.0e-5;

// Decibels to linear peak: -6 dB gives about 0.501 and 0 dB gives exactly 1.0.
double amplitudeOf (double levelDb)
{
    return std::pow (10.0, levelDb / 20.0);
}

/** The reduction the static curve and the limit promise for a steady detector value. */
double promisedReduction (double x, const ChannelSettings& s)
{
    // The level is taken from the magnitude, so -x is promised the same reduction as x; the 1e-9
    // keeps the log finite for x = 0 (about -180 dB).
    const auto level = 20.0 * std::log10 (std::abs (x) + 1.0e-9);
    return limitedGainReduction (staticCurveGainReduction (level, s.ratio, s.revision), s.grLimit);
}

// Feeds the same sample `samples` times and returns only the last output; with zero samples it
// returns the value-initialised output.
test::DetectorOutput run (ChannelModel& model, const ChannelSettings& s, double x, int samples)
{
    test::DetectorOutput out {};

    for (int n = 0; n < samples; ++n)
        out = gainReductionOf (model, x, s, false);

    return out;
}

//==============================================================================
TEST (ChannelModelState, FreshModelHoldsItsDefaults)
{
    // Never prepared: these are the values a model carries before any rate is given.
    const ChannelModel model;
    EXPECT_EQ (model.getDetectorRate(), 48000.0);
    EXPECT_EQ (model.getAttackKnob(), 0.5);
    EXPECT_EQ (model.getReleaseKnob(), 0.5);
    EXPECT_EQ (model.getReleaseBlend(), 1.0);
    EXPECT_EQ (model.getGainReduction(), 0.0);
    EXPECT_NEAR (model.getSaturator().getPreGain(), 0.05, 1.0e-7);
    EXPECT_NEAR (model.getSaturator().getPostGain(), 20.0, 1.0e-5);
    EXPECT_FALSE (model.getHighPass (false).isEnabled());
    EXPECT_FALSE (model.getEqualiser (false).isBandActive (0));
    EXPECT_EQ (model.getEqualiser (false).getSampleRate(), 48000.0);
    EXPECT_EQ (model.getDcBlocker().R, 0.999);
}

TEST (GainSmoothersState, FreshOnesHoldUnityAndPreparedOnesStartAtTheSettings)
{
    GainSmoothers smoothers;
    // Collects all eight smoothers, both sets plus the two trims, so each check below runs on
    // every one of them.
    const auto all = [&]
    {
        return std::array { &smoothers.sets[0].inputGain, &smoothers.sets[0].outputGain, &smoothers.sets[0].mix,
                            &smoothers.sets[1].inputGain, &smoothers.sets[1].outputGain, &smoothers.sets[1].mix,
                            &smoothers.inputTrim,         &smoothers.outputTrim };
    };

    for (const auto* smoother : all())
    {
        EXPECT_EQ (smoother->getCurrentValue(), 1.0f);
        EXPECT_EQ (smoother->getTargetValue(), 1.0f);
        EXPECT_FALSE (smoother->isSmoothing());
    }

    ChannelSettings setA, setB;
    setA.inputGain = 0.5;
    setB.mix = 0.25;
    // The trims start at 2.0 and 1.0 here, so the input trim's start value can be told apart from
    // a fresh unity one.
    smoothers.prepare (48000.0, setA, setB, 2.0f, 1.0f);

    // No glide into the first block, and a new target glides over 50 ms.
    EXPECT_EQ (smoothers.sets[0].inputGain.getCurrentValue(), 0.5f);
    EXPECT_EQ (smoothers.sets[1].mix.getCurrentValue(), 0.25f);
    EXPECT_EQ (smoothers.inputTrim.getCurrentValue(), 2.0f);

    for (const auto* smoother : all())
        EXPECT_FALSE (smoother->isSmoothing());

    // Set 0 now aims at setB's default input gain of 1.0 from 0.5. At 48 kHz a 50 ms glide is 2400
    // samples: still moving after 2399, arrived after one more.
    smoothers.setTargets (setB, setB, 1.0f, 1.0f);
    smoothers.sets[0].inputGain.skip (2399);
    EXPECT_TRUE (smoothers.sets[0].inputGain.isSmoothing());
    smoothers.sets[0].inputGain.skip (1);
    EXPECT_EQ (smoothers.sets[0].inputGain.getCurrentValue(), 1.0f);
    EXPECT_FALSE (smoothers.sets[0].inputGain.isSmoothing());
}

TEST (ChannelModelState, PrepareRestartsTheStateButKeepsTheSettings)
{
    ChannelModel model;
    ChannelSettings filters;
    filters.scHpfFrequency = 120.0;
    filters.eqFrequency = { 80.0, 300.0, 1500.0, 6000.0 };
    filters.eqGainDb = { 0.0, 6.0, 0.0, 0.0 };
    // Filters are set before prepare so the test can show that prepare keeps them enabled while
    // clearing their memories.
    model.setDetectorFilters (filters, 48000.0);

    // About 42 ms of a 1 kHz sine builds up more than 1 dB of reduction, so the reset to zero that
    // follows is observable.
    for (int n = 0; n < 2000; ++n)
        gainReductionOf (model, std::sin (2.0 * pi * 1000.0 * n / 48000.0), makeSettings (2, 3), false);

    ASSERT_GT (model.getGainReduction(), 1.0);

    model.prepare (44100.0);

    EXPECT_EQ (model.getDetectorRate(), 44100.0);
    EXPECT_EQ (model.getGainReduction(), 0.0);
    EXPECT_EQ (model.getFollower1(), 0.0);
    EXPECT_EQ (model.getFollower2(), 0.0);
    EXPECT_EQ (model.getEqualiser (false).getSampleRate(), 44100.0);
    EXPECT_EQ (model.getEqualiser (true).getSampleRate(), 44100.0);
    // The blocker's pole follows the new rate: 1 - 2π·8/44100 ≈ 0.99886, where a fresh model holds
    // 0.999.
    EXPECT_DOUBLE_EQ (model.getDcBlocker().R, 1.0 - 2.0 * pi * 8.0 / 44100.0);
    EXPECT_TRUE (model.getHighPass (false).isEnabled());
    EXPECT_TRUE (model.getEqualiser (false).isBandActive (1));

    // The filters start from silence: the first output is the input through b0 alone.
    const auto x = 0.25;
    // With zeroed filter state the high-pass output is b0·x, and the active EQ band multiplies
    // that by its own b0.
    const auto hpOut = model.getHighPass (false).getCoefficients().b0 * x;
    const auto expected = model.getEqualiser (false).getBandCoefficients (1).b0 * hpOut;
    EXPECT_DOUBLE_EQ (gainReductionOf (model, x, makeSettings (0, 4), false).filtered, expected);
}

TEST (ChannelModelState, RateThatIsNoRateKeepsTheLastOne)
{
    // Each value is passed both to prepare and to setDetectorRate, and every one must leave the
    // default 48 kHz in place.
    for (const auto rate : { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        ChannelModel model;
        model.prepare (rate);
        model.setDetectorRate (rate);
        EXPECT_EQ (model.getDetectorRate(), 48000.0);

        // The model still compresses with finite values.
        const auto out = run (model, makeSettings (0, 4), 1.0, 48000);
        EXPECT_NEAR (out.gainReductionDb, promisedReduction (1.0, makeSettings (0, 4)), 1.0e-6) << rate;
        EXPECT_TRUE (std::isfinite (model.blockDc (0.5))) << rate;
    }
}

TEST (ChannelModelState, KnobsAreHeldToTheirTravel)
{
    ChannelModel model;
    // Out-of-travel knobs are clamped to 0 and 1. The attack coefficient is then exp(-1/(τ·fs))
    // with τ taken from attackTimeMs(0) in ms, and the release knob at 1.0 gives entry 2 of the
    // blend table.
    model.setAttackRelease (-3.0, 7.0);
    EXPECT_EQ (model.getAttackKnob(), 0.0);
    EXPECT_EQ (model.getReleaseKnob(), 1.0);
    EXPECT_DOUBLE_EQ (model.getAttackCoefficient(), std::exp (-1.0 / (attackTimeMs (0.0) * 0.001 * 48000.0)));
    EXPECT_DOUBLE_EQ (model.getReleaseBlend(), releaseBlendTable[2]);
}

//==============================================================================
struct SteadyCase
{
    // Printed by PrintTo and used as the instance name.
    const char* name;
    double levelDb;
    int ratio, revision;
    double grLimit;
};

// Without this overload gtest would print the struct's raw bytes in failure messages.
void PrintTo (const SteadyCase& c, std::ostream* os)
{
    *os << c.name;
}

class SteadyLevel : public testing::TestWithParam<SteadyCase>
{
};

TEST_P (SteadyLevel, DcSettlesToTheStaticCurveFromBelowAndAbove)
{
    const auto& c = GetParam();
    const auto settings = makeSettings (c.ratio, c.revision, c.grLimit);
    const auto x = amplitudeOf (c.levelDb);

    // Approaches the level from silence with a one-second run.
    ChannelModel rising;
    rising.prepare (48000.0);
    rising.setAttackRelease (0.5, 1.0);
    const auto up = run (rising, settings, x, 48000);
    EXPECT_NEAR (up.gainReductionDb, promisedReduction (x, settings), 1.0e-6);

    // Without the limit; limitAmountDb must be the part the limit took off the static curve. The
    // tolerance is the float detector's precision.
    const auto staticReduction = staticCurveGainReduction (20.0 * std::log10 (x + 1.0e-9), c.ratio, c.revision);
    EXPECT_NEAR (up.limitAmountDb, staticReduction - promisedReduction (x, settings), levelPrecisionDb);

    // From a louder passage the release brings it down to the same figure.
    ChannelModel falling;
    falling.prepare (48000.0);
    falling.setAttackRelease (0.5, 1.0);
    run (falling, settings, amplitudeOf (6.0), 4800);
    EXPECT_NEAR (run (falling, settings, -x, 6 * 48000).gainReductionDb, promisedReduction (x, settings), 1.0e-4);
}

TEST_P (SteadyLevel, SineSettlesToTheReductionOfItsPeak)
{
    const auto& c = GetParam();
    const auto settings = makeSettings (c.ratio, c.revision, c.grLimit);
    const auto peak = amplitudeOf (c.levelDb);

    ChannelModel model;
    model.prepare (48000.0);
    model.setAttackRelease (1.0, 0.0); // fastest attack, slowest release: the detector rides the peaks

    auto sum = 0.0;
    // Averages the last 100 ms of two seconds. 997 Hz does not divide 48 kHz evenly, so the
    // averaged samples fall at many different phases of the sine.
    const int total = 96000, window = 4800;

    for (int n = 0; n < total; ++n)
    {
        const auto out = gainReductionOf (model, peak * std::sin (2.0 * pi * 997.0 * n / 48000.0), settings, false);

        if (n >= total - window)
            sum += out.gainReductionDb;
    }

    EXPECT_NEAR (sum / window, promisedReduction (peak, settings), 0.05);
}

// Each case gives the level in dB, the ratio and revision indices, and the reduction limit.
INSTANTIATE_TEST_SUITE_P (
    Cases, SteadyLevel,
    testing::Values (SteadyCase { "BelowThreshold", -40.0, 0, 4, 0.0 }, SteadyCase { "RevHFourToOne", -6.0, 0, 4, 0.0 },
                     SteadyCase { "RevAEightInKnee", -17.0, 1, 0, 0.0 }, SteadyCase { "LnTwelve", 0.0, 2, 2, 0.0 },
                     SteadyCase { "RevFHardKneeTwenty", -10.0, 3, 3, 0.0 }, SteadyCase { "RevAeAll", -3.0, 4, 1, 0.0 },
                     SteadyCase { "LimitedAtTenDb", 3.0, 4, 4, 50.0 }, SteadyCase { "LimitInItsKnee", -6.0, 3, 0, 60.0 },
                     SteadyCase { "LimitAtAmp", 0.0, 2, 4, 100.0 }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
struct TimingCase
{
    // Rate in Hz and the attack or release knob position in 0..1.
    double sampleRate, knob;
};

std::string timingName (const testing::TestParamInfo<TimingCase>& info)
{
    // Truncates both values: 44100 Hz with knob 0.3 gives "At44100Knob30".
    return "At" + std::to_string ((int) info.param.sampleRate) + "Knob" + std::to_string ((int) (info.param.knob * 100));
}

class Ballistics : public testing::TestWithParam<TimingCase>
{
};

/** Time in ms at which the gain reduction first crosses a level, interpolated between samples;
    sample 0 is the value before the step. */
template <typename Step>
double crossingTimeMs (double sampleRate, double startValue, double level, Step&& step)
{
    // Sample 0 is the value before the step, so the first value step() returns counts as sample 1.
    auto previous = startValue;

    // Gives up after 20 s worth of samples and returns -1.
    for (int n = 1; n < (int) (20.0 * sampleRate); ++n)
    {
        const auto value = step();

        // The product is zero or negative when the level lies between the two samples. The linear
        // fraction is added to n - 1: with previous 2, value 4, level 3 and n = 10, the crossing
        // is at 9.5 samples, about 0.198 ms at 48 kHz.
        if ((value - level) * (previous - level) <= 0.0)
            return (n - 1 + (level - previous) / (value - previous)) * 1000.0 / sampleRate;

        previous = value;
    }

    return -1.0;
}

TEST_P (Ballistics, AttackReachesSixtyThreePercentInTheKnobsTime)
{
    const auto [rate, knob] = GetParam();
    const auto settings = makeSettings (0, 4);

    ChannelModel model;
    model.prepare (rate);
    model.setAttackRelease (knob, 0.5);
    // The coefficient is exp(-1/(τ·fs)), with the knob's time τ converted to samples at this rate.
    EXPECT_DOUBLE_EQ (model.getAttackCoefficient(), std::exp (-1.0 / (attackTimeMs (knob) * 0.001 * rate)));

    // The 63.2 % point, 1 - e^-1, of the settled reduction for a full-scale step from silence.
    const auto target = promisedReduction (1.0, settings);
    const auto measured = crossingTimeMs (rate, 0.0, target * (1.0 - std::exp (-1.0)),
                                          [&] { return gainReductionOf (model, 1.0, settings, false).gainReductionDb; });

    // The crossing is interpolated on an exponential: allow a quarter of a sample.
    EXPECT_NEAR (measured, attackTimeMs (knob), 250.0 / rate);
}

TEST_P (Ballistics, ReleaseRecoversSixtyThreePercentAsTheBlendedFollowersSay)
{
    const auto [rate, knob] = GetParam();
    const auto settings = makeSettings (0, 4);

    ChannelModel model;
    model.prepare (rate);
    model.setAttackRelease (1.0, knob);
    // Fastest attack for one second so the reduction is fully settled before the release starts.
    const auto held = run (model, settings, 1.0, (int) rate).gainReductionDb;
    ASSERT_NEAR (held, promisedReduction (1.0, settings), levelPrecisionDb);

    // Silence from here on; the crossing sought is where e^-1, or 36.8 %, of the held reduction
    // remains. The tolerance is half a sample.
    const auto measured = crossingTimeMs (rate, held, held * std::exp (-1.0),
                                          [&] { return gainReductionOf (model, 0.0, settings, false).gainReductionDb; });
    EXPECT_NEAR (measured, test::blendedReleaseTimeMs (knob), 500.0 / rate);
}

// Program dependence, first face: a release is two slopes, a quick recovery carried by the fast
// follower and a long tail held by the slow one, in the proportion the blend gives.
TEST_P (Ballistics, ReleaseFollowsTheTwoSlopeCurve)
{
    const auto [rate, knob] = GetParam();
    const auto settings = makeSettings (1, 4);

    ChannelModel model;
    model.prepare (rate);
    model.setAttackRelease (1.0, knob);
    const auto held = run (model, settings, 1.0, (int) rate).gainReductionDb;

    for (const auto timeMs : { 20.0, 100.0, 400.0, 1500.0 })
    {
        // Each time is measured on a copy, so every measurement starts from the same held state.
        ChannelModel releasing = model;
        // The rounded sample count is converted back to ms for the reference, so rounding does not
        // enter the comparison.
        const auto samples = (int) std::lround (timeMs * 0.001 * rate);
        const auto left = run (releasing, settings, 0.0, samples).gainReductionDb / held;
        EXPECT_NEAR (left, test::releaseRemaining (knob, samples * 1000.0 / rate), 1.0e-6) << timeMs;
    }

    // A single exponential with the same 63% time would leave e^-4 after four of those times; the
    // slow follower's tail holds well over twice that.
    ChannelModel releasing = model;
    // Four times the blended 63 % time, counted in samples.
    const auto fourTimes = (int) (4.0 * test::blendedReleaseTimeMs (knob) * 0.001 * rate);
    EXPECT_GT (run (releasing, settings, 0.0, fourTimes).gainReductionDb / held, 2.0 * std::exp (-4.0));
}

INSTANTIATE_TEST_SUITE_P (Rates, Ballistics,
                          testing::Values (TimingCase { 44100.0, 0.0 }, TimingCase { 44100.0, 0.5 }, TimingCase { 44100.0, 1.0 },
                                           TimingCase { 48000.0, 0.0 }, TimingCase { 48000.0, 0.3 }, TimingCase { 48000.0, 1.0 },
                                           TimingCase { 96000.0, 0.0 }, TimingCase { 96000.0, 0.75 },
                                           TimingCase { 96000.0, 1.0 }),
                          timingName);

// Program dependence, second face: dense material (short hits with gaps) leaves the slow follower
// charged above the fast one, so it lets go more slowly than one sustained note.
TEST (ProgramDependentRelease, DenseMaterialReleasesMoreSlowlyThanASustainedNote)
{
    const auto rate = 48000.0;
    const auto settings = makeSettings (0, 4);
    const auto loud = amplitudeOf (0.0);

    // Measures from whatever reduction the model holds, so a shallow and a deep model are compared
    // on the same relative scale.
    const auto normalisedReleaseMs = [&] (ChannelModel& model)
    {
        const auto start = model.getGainReduction();
        return crossingTimeMs (rate, start, start * std::exp (-1.0),
                               [&] { return gainReductionOf (model, 0.0, settings, false).gainReductionDb; });
    };

    ChannelModel sustained;
    sustained.prepare (rate);
    sustained.setAttackRelease (0.0, 0.5);
    // Two seconds of steady level let both followers settle to the same value.
    run (sustained, settings, loud, (int) (2.0 * rate));
    EXPECT_NEAR (sustained.getFollower1(), sustained.getFollower2(), 1.0e-6);
    const auto sustainedMs = normalisedReleaseMs (sustained);
    EXPECT_NEAR (sustainedMs, test::blendedReleaseTimeMs (0.5), 0.05);

    ChannelModel dense;
    dense.prepare (rate);
    dense.setAttackRelease (0.0, 0.5);

    // Eighty cycles of 20 ms silence and 5 ms at full level, two seconds in all, ending on a hit.
    for (int hit = 0; hit < 80; ++hit)
    {
        run (dense, settings, 0.0, (int) (0.020 * rate));
        run (dense, settings, loud, (int) (0.005 * rate));
    }

    // The slow follower must end more than 1 above the fast one, and the release must be at least
    // 10 % slower than the sustained note's.
    EXPECT_GT (dense.getFollower2(), dense.getFollower1() + 1.0);
    EXPECT_GT (normalisedReleaseMs (dense), 1.1 * sustainedMs);
}

//==============================================================================
TEST (DetectorFilters, OversampledFlagSelectsTheOtherFilterSet)
{
    ChannelModel model;
    model.prepare (48000.0);
    ChannelSettings baseFilters, oversampledFilters;
    // Each flag gets a filter that is easy to recognise at DC: the base set removes it and the
    // oversampled set lifts it 6 dB.
    baseFilters.scHpfFrequency = 200.0; // base rate: DC blocked
    oversampledFilters.eqFrequency = { 80.0, 300.0, 1500.0, 6000.0 };
    oversampledFilters.eqGainDb = { 6.0, 0.0, 0.0, 0.0 }; // oversampled: DC +6 dB
    model.setDetectorFilters (baseFilters, 48000.0);
    model.setOversampledFilterRate (192000.0);
    model.setOversampledDetectorFilters (oversampledFilters, 192000.0);

    const auto settings = makeSettings (0, 4);
    test::DetectorOutput base {}, oversampled {};

    // Interleaving the two flags on one model each sample shows that each flag keeps its own
    // filter memory.
    for (int n = 0; n < 192000; ++n)
    {
        base = gainReductionOf (model, 0.5, settings, false);
        oversampled = gainReductionOf (model, 0.5, settings, true);
    }

    EXPECT_NEAR (base.filtered, 0.0, 1.0e-9);
    // 0.5·10^(6/20) ≈ 0.998.
    EXPECT_NEAR (oversampled.filtered, 0.5 * std::pow (10.0, 6.0 / 20.0), 1.0e-6);
}

TEST (DetectorFilters, NonFiniteDetectorInputCountsAsSilence)
{
    ChannelModel model;
    model.prepare (48000.0);
    auto settings = makeSettings (0, 4);
    settings.scHpfFrequency = 80.0;
    settings.eqFrequency = { 80.0, 300.0, 1500.0, 6000.0 };
    settings.eqGainDb = { 0.0, 3.0, 0.0, 0.0 };
    model.setDetectorFilters (settings, 48000.0);

    for (const auto bad : { std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN() })
    {
        // Each of +inf, -inf and NaN must leave both the filtered value and the reduction finite.
        const auto out = gainReductionOf (model, bad, settings, false);
        EXPECT_TRUE (std::isfinite (out.filtered));
        EXPECT_TRUE (std::isfinite (out.gainReductionDb));
    }

    // The filter memories were not poisoned: the detector still settles on silence.
    const auto settled = run (model, settings, 0.0, 48000);
    EXPECT_TRUE (std::isfinite (settled.gainReductionDb));
    EXPECT_NEAR (settled.filtered, 0.0, 1.0e-9);
}

//==============================================================================
TEST (ChannelModelRealtime, PerSampleWorkAllocatesNothing)
{
    if (! test::allocationCountingAvailable)
        GTEST_SKIP() << "allocation counting is unavailable under sanitizers";

    ChannelModel model;
    model.prepare (48000.0);
    auto settings = makeSettings (2, 1, 40.0);
    settings.eqGainDb = { 3.0, -2.0, 4.0, 1.0 };
    settings.eqFrequency = { 80.0, 300.0, 1500.0, 6000.0 };
    settings.eqQ = { 0.7, 2.0, 3.0, 0.7 };
    auto sum = 0.0;
    GainSmoothers smoothers;
    smoothers.prepare (48000.0, settings, settings, 1.0f, 1.0f);

    // Created after all setup, so only the loop below is counted.
    test::AllocationCounter counter;

    // Twenty blocks of 256 samples. Each block changes coefficients and time constants, alternates
    // the rate and the oversampled flag, and the amplitude factor block % 3 makes every third
    // block silent.
    for (int block = 0; block < 20; ++block)
    {
        // What a block does once: coefficients and time constants.
        settings.scHpfFrequency = 90.0 + block;
        model.setDetectorFilters (settings, 48000.0);
        model.setOversampledDetectorFilters (settings, 96000.0);
        model.setAttackRelease (0.01 * block, 1.0 - 0.01 * block);
        model.setDetectorRate (block % 2 == 0 ? 48000.0 : 96000.0);
        model.setSaturation (0.05 * block, 0.3);
        smoothers.setTargets (settings, settings, 1.0f - 0.01f * (float) block, 1.0f);

        for (int n = 0; n < 256; ++n)
        {
            const auto x = std::sin (0.03 * n) * (block % 3);
            const auto out = gainReductionOf (model, x, settings, block % 2 == 1);
            // Applies the reduction as a gain of 10^(-dB/20) before the saturator and the DC
            // blocker.
            auto y = (float) (x * std::pow (10.0, -out.gainReductionDb / 20.0));
            model.saturate (&y, 1);
            sum += model.blockDc ((double) y);
            sum += smoothers.sets[0].inputGain.getNextValue() + smoothers.inputTrim.getNextValue();
        }
    }

    EXPECT_EQ (counter.count(), 0u);
    // The sum uses every output, so the work cannot be skipped, and stays finite.
    EXPECT_TRUE (std::isfinite (sum));
}

} // namespace
} // namespace vorel
