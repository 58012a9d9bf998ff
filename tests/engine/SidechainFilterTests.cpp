/*
 * Checks the sidechain filters by measuring their steady-state gain on test signals. Covered are
 * designEqBand's shelves and peaks against their expected levels, its Q rule, SidechainEq's
 * chaining and its dropping of near-zero bands, SidechainHighPass's enable threshold and
 * Butterworth response, and DcBlocker's corner. measureGainDb accepts any filter as a
 * double-to-double function, and biquad builds such a function with its own memory from designed
 * coefficients. Several tests compare a filter that was switched off and on again with a freshly
 * built one, sample by sample, to pin down when filter memory is cleared and when it is kept.
 */
#include "DcBlocker.h"
#include "ModelCurves.h"
#include "SidechainEq.h"
#include "SidechainHighPass.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace vorel
{
namespace
{

constexpr auto nanInput = std::numeric_limits<double>::quiet_NaN();
constexpr auto infInput = std::numeric_limits<double>::infinity();
constexpr auto piRadians = 3.141592653589793;

using Filter = std::function<double (double)>;

/** Gain in dB that a filter gives a steady sine, measured on its output after it has settled. DC and
    Nyquist are measured with a constant and an alternating sequence. */
double measureGainDb (const Filter& filter, double frequency, double sampleRate)
{
    // Two seconds of settling and half a second of measurement, for example 96 000 and 24 000
    // samples at 48 kHz.
    const auto settle = (int) (2.0 * sampleRate);
    const auto window = (int) (0.5 * sampleRate);
    const auto w = 2.0 * piRadians * frequency / sampleRate;
    // DC and anything at or above Nyquist count as edges. DC is tested first below and gets a
    // constant 1; the other edges get the alternating ±1 sequence, which is the Nyquist tone.
    const auto isEdge = frequency <= 0.0 || frequency >= sampleRate / 2.0;
    auto inSquares = 0.0, outSquares = 0.0;

    for (int n = 0; n < settle + window; ++n)
    {
        const auto x = frequency <= 0.0 ? 1.0 : (isEdge ? (n % 2 == 0 ? 1.0 : -1.0) : std::sin (w * n));
        const auto y = filter (x);

        if (n >= settle)
        {
            inSquares += x * x;
            outSquares += y * y;
        }
    }

    // A ratio of sums of squares taken through 10·log10 equals the RMS ratio taken through
    // 20·log10.
    return 10.0 * std::log10 (outSquares / inSquares);
}

Filter biquad (const BiquadCoefficients& c)
{
    // The coefficients and a fresh BiquadState are captured by value in a mutable lambda, so each
    // Filter carries its own memory.
    return [c, state = BiquadState {}] (double x) mutable { return state.process (c, x); };
}

//==============================================================================
struct EqCase
{
    const char* name;
    // From the cases below: 0 is a low shelf, 1 and 2 are peaks, and 3 is a high shelf.
    int band;
    double sampleRate, frequency, gainDb, q;
    double probeFrequency; // where to measure: 0 = DC, sampleRate / 2 = Nyquist
    double expectedDb;
};

// Makes gtest show the case name in failure messages instead of raw bytes.
void PrintTo (const EqCase& c, std::ostream* os)
{
    *os << c.name;
}

class EqBandResponse : public testing::TestWithParam<EqCase>
{
};

TEST_P (EqBandResponse, MeasuredGainMatchesTheGainAsked)
{
    const auto& c = GetParam();
    const auto coefficients = designEqBand (c.band, c.sampleRate, c.frequency, c.gainDb, c.q);
    // The tolerance is 0.02 dB. For example, a +6 dB low shelf at 80 Hz must read 3 dB at 80 Hz
    // and 6 dB at DC.
    EXPECT_NEAR (measureGainDb (biquad (coefficients), c.probeFrequency, c.sampleRate), c.expectedDb, 0.02);
}

// A peak reaches its full gain at its centre; a shelf reaches half of it (in dB) at its corner and
// the full gain deep in the shelf.
INSTANTIATE_TEST_SUITE_P (Cases, EqBandResponse,
                          testing::Values (EqCase { "LowShelfCorner", 0, 48000.0, 80.0, 6.0, 0.707, 80.0, 3.0 },
                                           EqCase { "LowShelfPlateau", 0, 48000.0, 80.0, 6.0, 0.707, 0.0, 6.0 },
                                           EqCase { "LowShelfCutCorner", 0, 44100.0, 300.0, -12.0, 0.5, 300.0, -6.0 },
                                           EqCase { "LowShelfCutPlateau", 0, 44100.0, 300.0, -12.0, 0.5, 0.0, -12.0 },
                                           EqCase { "PeakCentre", 1, 44100.0, 1000.0, -9.0, 2.0, 1000.0, -9.0 },
                                           EqCase { "PeakNarrowCentre", 2, 96000.0, 3000.0, 12.0, 24.0, 3000.0, 12.0 },
                                           EqCase { "PeakFarAway", 1, 48000.0, 300.0, 12.0, 4.0, 20000.0, 0.0 },
                                           EqCase { "HighShelfCorner", 3, 48000.0, 6000.0, 4.0, 0.707, 6000.0, 2.0 },
                                           EqCase { "HighShelfPlateau", 3, 48000.0, 6000.0, 4.0, 0.707, 24000.0, 4.0 },
                                           EqCase { "HighShelfCutAt96k", 3, 96000.0, 18000.0, -8.0, 1.0, 18000.0, -4.0 }),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
struct QCase
{
    const char* name;
    int band;
    // q is the Q asked for; used is the Q the rule is expected to turn it into.
    double q, used;
};

void PrintTo (const QCase& c, std::ostream* os)
{
    *os << c.name;
}

class EqQRule : public testing::TestWithParam<QCase>
{
};

TEST_P (EqQRule, DesignsWithTheRuledQ)
{
    const auto& c = GetParam();
    EXPECT_EQ (effectiveEqQ (c.band, c.q), c.used);

    // Bit-equal coefficients show that designEqBand runs its Q through the same rule as
    // effectiveEqQ.
    const auto asked = designEqBand (c.band, 48000.0, 1000.0, 6.0, c.q);
    const auto ruled = designEqBand (c.band, 48000.0, 1000.0, 6.0, c.used);
    EXPECT_EQ (asked.b0, ruled.b0);
    EXPECT_EQ (asked.b1, ruled.b1);
    EXPECT_EQ (asked.b2, ruled.b2);
    EXPECT_EQ (asked.a1, ruled.a1);
    EXPECT_EQ (asked.a2, ruled.a2);
}

// Shelves (bands 0 and 3) default to 0.707 and peaks (bands 1 and 2) to 0.9. Q is held within
// 0.1..24. Values within a hair of a default snap to it. Band 7 falls back to the nearest band, 3.
INSTANTIATE_TEST_SUITE_P (
    Cases, EqQRule,
    testing::Values (QCase { "ZeroIsDefault", 0, 0.0, 0.707 }, QCase { "NegativeIsDefault", 1, -2.0, 0.9 },
                     QCase { "InfinityIsDefault", 2, infInput, 0.9 }, QCase { "NaNIsDefault", 3, nanInput, 0.707 },
                     QCase { "TooNarrowHeldAt24", 1, 30.0, 24.0 }, QCase { "TooWideHeldAtATenth", 2, 0.05, 0.1 },
                     QCase { "FloatDefaultSnapsBack", 0, (double) 0.707f, 0.707 },
                     QCase { "NearDefaultSnapsBack", 1, 0.9009, 0.9 }, QCase { "OrdinaryQIsKept", 1, 2.5, 2.5 },
                     QCase { "OutOfRangeBandUsesNearest", 7, nanInput, 0.707 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (EqBandDesign, WithoutQUsesTheBandDefault)
{
    // With no Q given, band 1 designs exactly as with Q 0.9.
    const auto implicitQ = designEqBand (1, 48000.0, 500.0, 6.0);
    const auto explicitQ = designEqBand (1, 48000.0, 500.0, 6.0, 0.9);
    EXPECT_EQ (implicitQ.b0, explicitQ.b0);
    EXPECT_EQ (implicitQ.a2, explicitQ.a2);
}

TEST (EqBandDesign, UnusableInputsPassTheSignalThrough)
{
    // A zero or NaN rate, a NaN frequency or an infinite gain each yield the identity biquad: b0 =
    // 1 and everything else 0.
    for (const auto& c : { designEqBand (1, 0.0, 1000.0, 6.0), designEqBand (1, nanInput, 1000.0, 6.0),
                           designEqBand (1, 48000.0, nanInput, 6.0), designEqBand (1, 48000.0, 1000.0, infInput) })
    {
        EXPECT_EQ (c.b0, 1.0);
        EXPECT_EQ (c.b1, 0.0);
        EXPECT_EQ (c.b2, 0.0);
        EXPECT_EQ (c.a1, 0.0);
        EXPECT_EQ (c.a2, 0.0);
    }

    // A band asked above Nyquist (the editor at a low rate) stays stable: its poles lie inside the
    // unit circle.
    const auto c = designEqBand (3, 32000.0, 18000.0, 12.0, 0.707);
    EXPECT_LT (std::abs (c.a2), 1.0);
    EXPECT_LT (std::abs (c.a1), 1.0 + c.a2);
}

//==============================================================================
SidechainEq::BandValues defaultFrequencies()
{
    return { 80.0, 300.0, 1500.0, 6000.0 };
}

TEST (SidechainEqualiser, BandsWithinATwentiethOfADecibelAreOutOfThePath)
{
    SidechainEq eq;
    // 0.05 and -0.05 dB are still out, so the cut-off is inclusive. A NaN gain is out as well.
    eq.update (defaultFrequencies(), { 0.05, -0.05, 0.0, nanInput });

    for (int b = 0; b < SidechainEq::numBands; ++b)
        EXPECT_FALSE (eq.isBandActive (b));

    // A fixed seed keeps the noise reproducible.
    juce::Random random (7);

    for (int n = 0; n < 1000; ++n)
    {
        const auto x = random.nextDouble() * 2.0 - 1.0;
        // With every band out, the output must equal the input bit for bit.
        ASSERT_EQ (eq.processSample (x), x);
    }

    // 0.06 dB on either side is enough to bring a band in.
    eq.update (defaultFrequencies(), { 0.06, 0.0, 0.0, -0.06 });
    EXPECT_TRUE (eq.isBandActive (0));
    EXPECT_TRUE (eq.isBandActive (3));
}

TEST (SidechainEqualiser, MeasuredResponseIsTheProductOfItsBands)
{
    SidechainEq eq;
    eq.update (defaultFrequencies(), { 6.0, -4.0, 3.0, -5.0 }, { 0.707, 2.0, 1.5, 0.707 });

    // At 1500 Hz: band 3's full peak plus the tails of the other three, each designed alone.
    auto expected = 0.0;
    const std::array<double, 4> q { 0.707, 2.0, 1.5, 0.707 }, gains { 6.0, -4.0, 3.0, -5.0 };

    // The bands run in series, so their steady-state gains multiply. In dB, the cascade's gain at
    // 1500 Hz is the sum of each band's gain measured alone.
    for (int b = 0; b < 4; ++b)
        expected +=
            measureGainDb (biquad (designEqBand (b, 48000.0, defaultFrequencies()[(size_t) b], gains[(size_t) b], q[(size_t) b])),
                           1500.0, 48000.0);

    EXPECT_NEAR (measureGainDb ([&eq] (double x) { return eq.processSample (x); }, 1500.0, 48000.0), expected, 0.02);
}

TEST (SidechainEqualiser, HoldsGainsAndFrequenciesToTheBandRanges)
{
    SidechainEq eq;
    // Every value here is out of range and must be clamped. Band 0 goes 10 → 30 Hz and +20 → +12
    // dB. Band 1 goes 5000 → 2000 Hz and -30 → -12 dB. Band 2 goes 100 → 500 Hz. Band 3 goes 30
    // 000 → 18 000 Hz and +15 → +12 dB.
    eq.update ({ 10.0, 5000.0, 100.0, 30000.0 }, { 20.0, -30.0, 9.0, 15.0 });

    const auto expectBand = [&eq] (int band, double frequency, double gainDb)
    {
        const auto& c = eq.getBandCoefficients (band);
        // The equaliser is never given a rate here, yet its coefficients match a design at 48 kHz
        // with the default Q.
        const auto d = designEqBand (band, 48000.0, frequency, gainDb);
        EXPECT_EQ (c.b0, d.b0) << band;
        EXPECT_EQ (c.b1, d.b1) << band;
        EXPECT_EQ (c.a1, d.a1) << band;
        EXPECT_EQ (c.a2, d.a2) << band;
    };

    expectBand (0, 30.0, 12.0);
    expectBand (1, 2000.0, -12.0);
    expectBand (2, 500.0, 9.0);
    expectBand (3, 18000.0, 12.0);
}

// A band that leaves the path keeps its memory untouched; when it comes back it starts from
// silence, exactly like a fresh equaliser, instead of releasing a stale transient.
TEST (SidechainEqualiser, BandComingBackStartsFromSilence)
{
    SidechainEq eq, fresh;
    juce::Random random (11);
    const auto noise = [&random] { return random.nextDouble() * 2.0 - 1.0; };

    // A narrow +9 dB peak on band 1 (Q 8) gets a long run of noise, so its memory holds plenty of
    // energy.
    eq.update (defaultFrequencies(), { 0.0, 9.0, 0.0, 0.0 }, { 0.707, 8.0, 0.9, 0.707 });

    for (int n = 0; n < 500; ++n)
        eq.processSample (noise());

    eq.update (defaultFrequencies(), { 0.0, 0.04, 0.0, 0.0 });
    EXPECT_FALSE (eq.isBandActive (1));
    // With no band active the sample passes through unchanged.
    EXPECT_EQ (eq.processSample (0.25), 0.25);

    eq.update (defaultFrequencies(), { 0.0, 9.0, 0.0, 0.0 }, { 0.707, 8.0, 0.9, 0.707 });
    fresh.update (defaultFrequencies(), { 0.0, 9.0, 0.0, 0.0 }, { 0.707, 8.0, 0.9, 0.707 });

    for (int n = 0; n < 200; ++n)
    {
        const auto x = noise();
        // Exact agreement with a fresh equaliser proves that reactivating the band cleared its
        // stale memory.
        ASSERT_EQ (eq.processSample (x), fresh.processSample (x)) << n;
    }
}

// Re-designing a band that stays in the path (every block does) must not clear its memory: the
// signal runs on as if nothing happened.
TEST (SidechainEqualiser, UpdateWhileActiveKeepsTheSignalRunning)
{
    SidechainEq updated, untouched;
    const SidechainEq::BandValues gains { 3.0, 0.0, -6.0, 0.0 };
    updated.update (defaultFrequencies(), gains);
    untouched.update (defaultFrequencies(), gains);

    for (int n = 0; n < 2000; ++n)
    {
        // Redesigns with the same values every 64 samples, as a per-block update would.
        if (n % 64 == 0)
            updated.update (defaultFrequencies(), gains);

        const auto x = std::sin (0.05 * n);
        ASSERT_EQ (updated.processSample (x), untouched.processSample (x)) << n;
    }

    // reset clears the memory, so silence in gives exactly zero out, yet the band stays in the
    // path.
    updated.reset();
    EXPECT_EQ (updated.processSample (0.0), 0.0);
    EXPECT_TRUE (updated.isBandActive (0));
}

//==============================================================================
TEST (SidechainHighPassFilter, AtOrBelowTwentyAndAHalfHertzItIsOutOfThePath)
{
    // 0, 20, 20.5 and NaN all leave the filter off. 20.6 turns it on, so the threshold is
    // inclusive at 20.5.
    for (const auto frequency : { 0.0, 20.0, 20.5, nanInput })
    {
        SidechainHighPass hp;
        hp.setCutoff (48000.0, frequency);
        EXPECT_FALSE (hp.isEnabled()) << frequency;
        EXPECT_EQ (hp.processSample (0.3), 0.3);
    }

    SidechainHighPass hp;
    hp.setCutoff (48000.0, 20.6);
    EXPECT_TRUE (hp.isEnabled());
}

struct HighPassCase
{
    double sampleRate, cutoff, probe, expectedDb, tolerance;
};

class HighPassResponse : public testing::TestWithParam<HighPassCase>
{
};

TEST_P (HighPassResponse, MeasuredGainIsSecondOrderButterworth)
{
    const auto& c = GetParam();
    SidechainHighPass hp;
    hp.setCutoff (c.sampleRate, c.cutoff);
    EXPECT_NEAR (measureGainDb ([&hp] (double x) { return hp.processSample (x); }, c.probe, c.sampleRate), c.expectedDb,
                 c.tolerance);
}

// -3.01 dB at the cutoff and 0 dB well above it. In the last case, 20 Hz lies one decade, about
// 3.32 octaves, below 200 Hz, so 12 dB per octave gives about -40 dB.
INSTANTIATE_TEST_SUITE_P (Cases, HighPassResponse,
                          testing::Values (HighPassCase { 48000.0, 100.0, 100.0, -3.01, 0.02 },
                                           HighPassCase { 44100.0, 250.0, 250.0, -3.01, 0.02 },
                                           HighPassCase { 96000.0, 60.0, 60.0, -3.01, 0.02 },
                                           HighPassCase { 48000.0, 100.0, 2000.0, 0.0, 0.02 },
                                           HighPassCase { 48000.0, 200.0, 20.0, -40.0, 0.1 })); // 12 dB per octave

TEST (SidechainHighPassFilter, SwitchingOnClearsItsMemoryOnce)
{
    SidechainHighPass hp, fresh;
    hp.setCutoff (48000.0, 150.0);

    for (int n = 0; n < 300; ++n)
        hp.processSample (std::sin (0.01 * n));

    // Off: bypassed, memory kept. On again: from silence, like a fresh filter.
    hp.setCutoff (48000.0, 20.0);
    EXPECT_EQ (hp.processSample (0.7), 0.7);
    hp.setCutoff (48000.0, 150.0);
    fresh.setCutoff (48000.0, 150.0);

    for (int n = 0; n < 100; ++n)
        ASSERT_EQ (hp.processSample (0.5), fresh.processSample (0.5)) << n;

    // A new cutoff while on keeps the memory: the output runs on instead of restarting.
    hp.setCutoff (48000.0, 151.0);
    fresh = SidechainHighPass {};
    fresh.setCutoff (48000.0, 151.0);
    // A cutoff change while on keeps the old memory, so the output differs from a fresh filter's
    // first sample.
    EXPECT_NE (hp.processSample (0.5), fresh.processSample (0.5));
}

//==============================================================================
TEST (DcBlockerFilter, RemovesOffsetAndPassesTheBand)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        DcBlocker blocker;
        blocker.setSampleRate (rate);
        // At 48 kHz this gives R = 1 - 2π·8 / 48000 ≈ 0.998953, which puts the corner near 8 Hz.
        EXPECT_DOUBLE_EQ (blocker.R, 1.0 - 2.0 * piRadians * 8.0 / rate);

        const auto through = [&blocker] (double x) { return blocker.processSample (x); };
        EXPECT_LT (measureGainDb (through, 0.0, rate), -60.0) << rate;
        // Each measurement starts from a cleared blocker so the previous tone's memory does not
        // leak in.
        blocker.reset();
        EXPECT_NEAR (measureGainDb (through, 8.0, rate), -3.0, 0.1) << rate;
        blocker.reset();
        EXPECT_NEAR (measureGainDb (through, 1000.0, rate), 0.0, 0.01) << rate;
    }
}

TEST (DcBlockerFilter, RateThatIsNoRateKeepsTheCorner)
{
    // None of these is a usable rate. At 20 Hz, for example, the formula would give 1 - 2π·8 / 20
    // ≈ -1.51, so R keeps its fallback of 0.999.
    for (const auto rate : { 0.0, -48000.0, 20.0, nanInput, infInput })
    {
        DcBlocker blocker;
        blocker.setSampleRate (rate);
        EXPECT_EQ (blocker.R, 0.999) << rate;
    }
}

} // namespace
} // namespace vorel
