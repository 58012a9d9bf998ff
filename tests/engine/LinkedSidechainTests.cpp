// The sidechain filters shape what the detector hears in every stereo mode: linked stereo and the
// summed sidechain filter the audio first and rectify after, so a stereo bus carrying the same
// signal on both sides compresses exactly as a mono bus does, and SOLO plays filtered audio.

#include "SidechainHighPass.h"
#include "support/ProcessorRig.h"
#include "support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace vorel
{
namespace
{

using test::ProcessorRig;

struct FilterSetting
{
    const char* id;
    float value;
};

struct ToneCase
{
    const char* name;
    double frequency;
    double levelDb;
    std::vector<FilterSetting> settings;
    bool summed = false;
    bool external = false;
};

void PrintTo (const ToneCase& c, std::ostream* os)
{
    *os << c.name;
}

/** Settled gain reduction of a bus of the given width with the case's filters, from the meters. */
double settledGainReduction (const ToneCase& c, int channels)
{
    const auto sidechainChannels = c.external ? channels : 0;
    ProcessorRig rig (48000.0, 480, channels, sidechainChannels);
    rig.processor.options.osMode.store (0);
    rig.set ("sumSc", c.summed ? 1.0f : 0.0f);
    rig.set ("scSource", c.external ? 1.0f : 0.0f);

    for (const auto& s : c.settings)
        rig.set (s.id, s.value);

    rig.prepare();

    // External: a quiet main input, the tone on the sidechain, so only the sidechain can compress.
    const auto samples = 48000;
    juce::AudioBuffer<float> input (channels + sidechainChannels, samples);
    const auto tone = test::sine (1, samples, 48000.0, c.frequency, c.levelDb);
    const auto quiet = test::sine (1, samples, 48000.0, 330.0, -70.0);

    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        input.copyFrom (ch, 0, (c.external && ch < channels) ? quiet : tone, 0, 0, samples);

    rig.run (input);
    return rig.processor.meters.channels[0].gainReductionDb.load();
}

class LinkedDetector : public testing::TestWithParam<ToneCase>
{
};

TEST_P (LinkedDetector, StereoWithEqualSidesCompressesAsTheMonoBus)
{
    const auto& c = GetParam();
    const auto mono = settledGainReduction (c, 1);
    const auto stereo = settledGainReduction (c, 2);
    EXPECT_NEAR (stereo, mono, 0.1) << "mono " << mono << " dB, stereo " << stereo << " dB";
}

// The tones sit where the filters act: on the high-pass's skirt, in a boosted or cut band, and
// untouched, so a detector that filtered a rectified signal (DC and twice the frequency) shows.
INSTANTIATE_TEST_SUITE_P (
    Filters, LinkedDetector,
    testing::Values (
        ToneCase { "NoFilter1k", 1000.0, -6.0, {} }, ToneCase { "LowestHighPass1k", 1000.0, -6.0, { { "scHpf", 21.0f } } },
        ToneCase { "HighPass250Cuts50", 50.0, -3.0, { { "scHpf", 250.0f } } },
        ToneCase { "HighPass120On150", 150.0, -6.0, { { "scHpf", 120.0f } } },
        ToneCase { "Band3Boost1k5", 1500.0, -20.0, { { "scEqFreq3", 1500.0f }, { "scEqGain3", 12.0f } } },
        ToneCase { "Band2Cut400", 400.0, -6.0, { { "scEqFreq2", 400.0f }, { "scEqGain2", -12.0f } } },
        ToneCase { "LowShelfCut60", 60.0, -6.0, { { "scEqFreq1", 200.0f }, { "scEqGain1", -12.0f } } },
        ToneCase { "HighShelfBoost9k", 9000.0, -20.0, { { "scEqFreq4", 4000.0f }, { "scEqGain4", 12.0f } } },
        ToneCase { "HighPassAndBand3", 1500.0, -20.0, { { "scHpf", 200.0f }, { "scEqFreq3", 1500.0f }, { "scEqGain3", 9.0f } } },
        ToneCase { "SummedBand3Boost", 1500.0, -20.0, { { "scEqFreq3", 1500.0f }, { "scEqGain3", 12.0f } }, true },
        ToneCase { "SummedHighPass250", 50.0, -3.0, { { "scHpf", 250.0f } }, true },
        ToneCase { "ExternalBand3Boost", 1500.0, -20.0, { { "scEqFreq3", 1500.0f }, { "scEqGain3", 12.0f } }, false, true },
        ToneCase { "ExternalHighPass250", 50.0, -3.0, { { "scHpf", 250.0f } }, false, true }),
    [] (const testing::TestParamInfo<ToneCase>& info) { return std::string (info.param.name); });

TEST (LinkedDetector, TheHighPassTakesALowToneOutOfTheDetector)
{
    // 50 Hz under a 250 Hz high-pass is 29 dB down: a -3 dBFS tone then reaches the detector well
    // under every threshold.
    const ToneCase c { "", 50.0, -3.0, { { "scHpf", 250.0f } } };
    EXPECT_LT (settledGainReduction (c, 2), 0.05);

    const ToneCase open { "", 50.0, -3.0, {} };
    EXPECT_GT (settledGainReduction (open, 2), 3.0);
}

//==============================================================================
/** Magnitude of a biquad's response at a frequency. */
double responseOf (const BiquadCoefficients& c, double frequency, double sampleRate)
{
    const auto z = std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency / sampleRate);
    return std::abs ((c.b0 + c.b1 * z + c.b2 * z * z) / (1.0 + c.a1 * z + c.a2 * z * z));
}

struct ListenCase
{
    const char* name;
    bool summed;
    double rightLevelDb; // the left plays at -6 dBFS
};

void PrintTo (const ListenCase& c, std::ostream* os)
{
    *os << c.name;
}

class SidechainListen : public testing::TestWithParam<ListenCase>
{
};

TEST_P (SidechainListen, PlaysTheFilteredSidechainWithoutDc)
{
    const auto& c = GetParam();
    const double fs = 48000.0, frequency = 150.0, cutoff = 200.0;
    ProcessorRig rig (fs, 512);
    rig.set ("scHpf", (float) cutoff);
    rig.set ("sumSc", c.summed ? 1.0f : 0.0f);
    rig.prepare();
    rig.processor.sidechainListen.store (true);

    auto input = test::sine (2, 48000, fs, frequency, -6.0);
    input.applyGain (1, 0, input.getNumSamples(), (float) std::pow (10.0, (c.rightLevelDb + 6.0) / 20.0));
    const auto output = rig.run (input);

    SidechainHighPass reference;
    reference.setCutoff (fs, cutoff);
    const auto filterGain = responseOf (reference.getCoefficients(), frequency, fs);
    const auto left = std::pow (10.0, -6.0 / 20.0), right = std::pow (10.0, c.rightLevelDb / 20.0);

    // The second half, a whole number of periods: the filter has long settled.
    const auto start = 24000, length = 24000;

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* out = output.getReadPointer (ch, start);
        const auto source = c.summed ? 0.5 * (left + right) : (ch == 0 ? left : right);
        const auto expectedDb = juce::Decibels::gainToDecibels (source * filterGain);
        const auto measuredDb = juce::Decibels::gainToDecibels (test::toneAmplitude (out, length, frequency, fs));

        EXPECT_NEAR (measuredDb, expectedDb, 0.1) << "channel " << ch;
        EXPECT_LT (std::abs (test::mean (out, length)), std::pow (10.0, -80.0 / 20.0)) << "channel " << ch;
        EXPECT_LT (test::toneAmplitude (out, length, 2.0 * frequency, fs), 1.0e-4) << "no rectified second harmonic";
    }
}

INSTANTIATE_TEST_SUITE_P (Modes, SidechainListen,
                          testing::Values (ListenCase { "LinkedEqualSides", false, -6.0 },
                                           ListenCase { "LinkedQuieterRight", false, -20.0 },
                                           ListenCase { "Summed", true, -20.0 }),
                          [] (const testing::TestParamInfo<ListenCase>& info) { return std::string (info.param.name); });

TEST (LinkedDetector, JoiningARunningSignalRingsNoStaleFilterMemory)
{
    // The summed sidechain runs one filter; the linked detector's second memory meanwhile holds
    // whatever it last heard. Back in linked stereo that memory must not ring into the detector.
    ProcessorRig rig (48000.0, 256);
    rig.processor.options.osMode.store (0);
    rig.set ("scHpf", 150.0f);
    rig.set ("release", 1.0f); // fast: the loud phase has long released when the test looks
    rig.prepare();

    const auto blocks = 256 * 40;
    rig.run (test::sine (2, blocks, 48000.0, 300.0, 0.0)); // linked and loud: both memories full

    // Summed, equal and opposite: the sum is silent, the second memory keeps the loud history.
    auto opposite = test::sine (2, 48000 * 3, 48000.0, 300.0, 0.0);
    opposite.applyGain (1, 0, opposite.getNumSamples(), -1.0f);
    rig.set ("sumSc", 1.0f);
    rig.run (opposite);
    ASSERT_LT (rig.processor.meters.channels[0].gainReductionDb.load(), 0.01f);

    rig.set ("sumSc", 0.0f);
    float worst = 0.0f;
    rig.run (test::sine (2, blocks, 48000.0, 300.0, -60.0), 256,
             [&] (int) { worst = juce::jmax (worst, rig.processor.meters.channels[0].gainReductionDb.load()); });
    worst = juce::jmax (worst, rig.processor.meters.channels[0].gainReductionDb.load());
    EXPECT_LT (worst, 0.01f);
}

} // namespace
} // namespace vorel
