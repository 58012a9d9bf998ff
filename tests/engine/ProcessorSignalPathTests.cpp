/*
 * Runs the whole processor through a ProcessorRig, which prepares it at a chosen rate and block
 * size and feeds buffers block by block, optionally calling back before each block to change
 * settings. The tests check the reported latency against an independent look-ahead table and
 * against where an impulse lands, and that mix 0 and bypass null to the delayed, trimmed input.
 * They also cover the oversampling switch, detector, sidechain routing and meters. The rest call
 * processBlock directly with odd block sizes, non-finite samples, denormal tails, empty blocks and
 * changing settings.
 */
#include "ModelCurves.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <xmmintrin.h>

namespace vorel
{
namespace
{

using test::ProcessorRig;

// Settings that keep the compressor out of the way: a revision-independent way to get no gain
// reduction is a signal far below every threshold, so tests that need a clean path play quietly.
constexpr double quietDb = -60.0;

// Reference look-ahead, written independently of the processor. Modes 0 to 2 are off or behind and
// add nothing, while 3 to 5 look ahead 5, 10 and 20 ms. lround rounds halves away from zero, so
// mode 3 at 44.1 kHz gives 220.5, then 221, and mode 5 at 48 kHz gives 960. lookMode must be 0 to
// 5.
int lookAheadSamples (int lookMode, double fs)
{
    const double ms[] { 0, 0, 0, 5, 10, 20 };
    return (int) std::lround (ms[lookMode] * fs / 1000.0);
}

//==============================================================================
struct LatencyCase
{
    // One latency case: osMode selects the main oversampling index and lookMode the look setting.
    double sampleRate;
    int osMode;
    int lookMode;
};

// Prints a case in GoogleTest's output, e.g. 48000Hz_os0_look4.
void PrintTo (const LatencyCase& c, std::ostream* os)
{
    *os << c.sampleRate << "Hz_os" << c.osMode << "_look" << c.lookMode;
}

class Latency : public testing::TestWithParam<LatencyCase>
{
};

TEST_P (Latency, IsTheOversamplerLatencyPlusTheLookAhead)
{
    // The options are stored before prepare so that preparation sees the chosen oversampling. The
    // reported figure is the oversampler's fractional latency, rounded, plus the look-ahead.
    const auto [fs, osMode, lookMode] = GetParam();
    ProcessorRig rig (fs, 256);
    rig.processor.options.osMode.store (osMode);
    rig.set ("lookMode", (float) lookMode);
    rig.prepare();

    const auto oversampler = (int) std::lround (rig.processor.getMainOversamplerLatency (osMode));
    EXPECT_EQ (rig.processor.getLatencySamples(), oversampler + lookAheadSamples (lookMode, fs));

    // Without oversampling the oversampler counts zero; with it, the unrounded latency must be
    // positive.
    if (osMode == 0)
        EXPECT_EQ (oversampler, 0);
    else
        EXPECT_GT (rig.processor.getMainOversamplerLatency (osMode), 0.0f);
}

TEST_P (Latency, AnImpulseLeavesAtTheReportedLatency)
{
    const auto [fs, osMode, lookMode] = GetParam();
    ProcessorRig rig (fs, 256);
    rig.processor.options.osMode.store (osMode);
    rig.set ("lookMode", (float) lookMode);
    rig.prepare();

    // A quiet impulse (no gain reduction) must peak where the host expects it.
    juce::AudioBuffer<float> input (2, (int) fs / 4);
    input.clear();
    const int at = 1000;
    input.setSample (0, at, 0.01f);
    input.setSample (1, at, 0.01f);
    const auto output = rig.run (input);

    // The first sample of largest magnitude on channel 0 wins, and a later equal sample does not
    // replace it.
    int peak = 0;

    for (int i = 1; i < output.getNumSamples(); ++i)
        if (std::abs (output.getSample (0, i)) > std::abs (output.getSample (0, peak)))
            peak = i;

    const auto latency = rig.processor.getLatencySamples();

    // An oversampler's latency is fractional, so after rounding the peak may land one sample
    // either side.
    if (osMode == 0)
        EXPECT_EQ (peak - at, latency);
    else
        EXPECT_NEAR (peak - at, latency, 1);
}

// The cases cover all four oversampling indices, the off, behind and ahead look settings, and
// rates from 44.1 to 192 kHz.
INSTANTIATE_TEST_SUITE_P (Settings, Latency,
                          testing::Values (LatencyCase { 48000.0, 0, 0 }, LatencyCase { 48000.0, 0, 4 },
                                           LatencyCase { 48000.0, 0, 5 }, LatencyCase { 44100.0, 0, 3 },
                                           LatencyCase { 48000.0, 1, 0 }, LatencyCase { 48000.0, 2, 0 },
                                           LatencyCase { 48000.0, 3, 0 }, LatencyCase { 96000.0, 3, 5 },
                                           LatencyCase { 44100.0, 2, 2 }, LatencyCase { 192000.0, 1, 3 }));

TEST (LatencyRules, DryAndWetLineUpAtEveryFactor)
{
    // A loud click, compressed: the wet path (mix 100) and the dry path (mix 0) must put it on the
    // same sample, or a parallel mix would comb.
    for (int osMode = 0; osMode < 4; ++osMode)
    {
        // Slot 0 holds the dry run's peak and slot 1 the wet run's.
        std::array<int, 2> peaks {};

        for (const auto mix : { 0.0f, 100.0f })
        {
            ProcessorRig rig (48000.0, 256);
            rig.processor.options.osMode.store (osMode);
            rig.set ("mix", mix);
            // +12 dB of channel input on a 0.9 click makes the wet path compress, and mode 4's 10
            // ms look-ahead delays both paths.
            rig.set ("input", 12.0f);
            rig.set ("lookMode", 4.0f);
            rig.prepare();

            juce::AudioBuffer<float> input (2, 8000);
            input.clear();
            input.setSample (0, 2000, 0.9f);
            input.setSample (1, 2000, 0.9f);
            const auto output = rig.run (input);

            int peak = 0;

            for (int i = 1; i < output.getNumSamples(); ++i)
                if (std::abs (output.getSample (0, i)) > std::abs (output.getSample (0, peak)))
                    peak = i;

            peaks[mix > 0.0f ? 1 : 0] = peak;
        }

        EXPECT_EQ (peaks[0], peaks[1]) << "os " << osMode;
    }
}

TEST (LatencyRules, KnownFigures)
{
    // Mode 5 looks 20 ms ahead, and 0.02 × 48000 gives 960 samples of latency.
    ProcessorRig rig (48000.0, 512);
    rig.processor.options.osMode.store (0);
    rig.set ("lookMode", 5.0f);
    rig.prepare();
    EXPECT_EQ (rig.processor.getLatencySamples(), 960);
    EXPECT_EQ (rig.processor.getLookDelayLines().size(), 1024);

    rig.set ("lookMode", 2.0f); // behind adds nothing
    // updateLookTimes applies the new mode without a fresh preparation. Behind 10 ms is 480
    // samples held as behindSamples, while the reported latency drops to 0.
    rig.processor.updateLookTimes();
    EXPECT_EQ (rig.processor.getLatencySamples(), 0);
    EXPECT_EQ (rig.processor.getLookDelayLines().behindSamples.load(), 480);

    ProcessorRig at441 (44100.0, 512);
    at441.processor.options.osMode.store (0);
    at441.set ("lookMode", 3.0f);
    at441.prepare();
    EXPECT_EQ (at441.processor.getLatencySamples(), 221); // lround (220.5)
}

TEST (LatencyRules, OfflineRenderingUsesItsOwnSetting)
{
    ProcessorRig rig (48000.0, 512);
    rig.processor.options.osMode.store (1);
    rig.processor.options.osOffline.store (3); // 4x while offline
    rig.processor.setNonRealtime (true);
    rig.prepare();
    // An offline setting of 3 maps to oversampling index 2, and while non-realtime it wins over
    // the realtime osMode of 1.
    EXPECT_EQ (rig.processor.activeOversamplingIndex(), 2);
    EXPECT_EQ (rig.processor.getLatencySamples(), (int) std::lround (rig.processor.getMainOversamplerLatency (2)));

    rig.processor.options.osOffline.store (0); // "Same as Realtime"
    // updateLatency re-reads the options, and an offline setting of 0 falls back to the realtime
    // index.
    rig.processor.updateLatency();
    EXPECT_EQ (rig.processor.activeOversamplingIndex(), 1);
    EXPECT_EQ (rig.processor.getLatencySamples(), (int) std::lround (rig.processor.getMainOversamplerLatency (1)));
}

TEST (LatencyRules, BeforePreparationTheOversamplersCountZero)
{
    VorelProcessor processor;
    // Unprepared, the oversamplers report zero latency, so the total is zero.
    processor.updateLatency();
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getMainOversamplerLatency (3), 0.0f);
}

//==============================================================================
TEST (NullTests, MixZeroGivesTheDelayedTrimmedInput)
{
    // Mode 3 looks 5 ms ahead, 240 samples at 48 kHz, and the trims add to +3 dB, a gain of about
    // 1.413.
    ProcessorRig rig (48000.0, 512);
    rig.processor.options.osMode.store (0);
    rig.set ("lookMode", 3.0f); // 5 ms ahead
    rig.set ("mix", 0.0f);
    rig.set ("inputTrim", 6.0f);
    rig.set ("outputTrim", -3.0f);
    rig.set ("input", 12.0f); // channel gains never reach the dry path
    rig.prepare();

    const auto input = test::sine (2, 24000, 48000.0, 997.0, -6.0);
    const auto output = rig.run (input);
    const auto delay = rig.processor.getLatencySamples();
    const auto trims = (float) std::pow (10.0, 3.0 / 20.0);
    ASSERT_EQ (delay, 240);

    juce::AudioBuffer<float> expected (2, input.getNumSamples());
    expected.clear();

    // Shifts the input by the latency, so the first 240 expected samples stay silent and the
    // input's last 240 never appear.
    for (int c = 0; c < 2; ++c)
        expected.addFrom (c, delay, input, c, 0, input.getNumSamples() - delay, trims);

    EXPECT_LT (test::maxDifference (output, 0, expected, 0, 0), 1e-5f);
    EXPECT_LT (test::maxDifference (output, 1, expected, 1, 0), 1e-5f);
}

TEST (NullTests, MidSideAtMixZeroGivesTheInputTimesTrims)
{
    // No oversampling and no look setting leave no latency, so output and input compare sample for
    // sample. Both sets' mix is 0 because a non-linked mode also uses set B, and the trims add to
    // −1.5 dB.
    ProcessorRig rig (48000.0, 256);
    rig.processor.options.osMode.store (0);
    rig.set ("stereoMode", 2.0f);
    rig.set ("mix", 0.0f);
    rig.set ("mixB", 0.0f);
    rig.set ("inputTrim", -4.0f);
    rig.set ("outputTrim", 2.5f);
    rig.prepare();

    auto input = test::sine (2, 9600, 48000.0, 440.0, -3.0);
    input.applyGain (1, 0, input.getNumSamples(), 0.3f); // left and right differ
    const auto output = rig.run (input);
    const auto trims = (float) std::pow (10.0, -1.5 / 20.0);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (output.getSample (c, i), input.getSample (c, i) * trims, 2e-6f) << c << ":" << i;
}

TEST (NullTests, BypassWithoutLatencyIsBitExact)
{
    // Large gain, ratio and saturation would change any processed sample, so exact equality shows
    // that the bypass path passes the input through.
    ProcessorRig rig (48000.0, 480);
    rig.processor.options.osMode.store (0);
    rig.set ("bypass", 1.0f);
    rig.set ("input", 24.0f);
    rig.set ("ratio", 4.0f);
    rig.set ("saturation", 1.0f);
    rig.prepare();

    const auto input = test::sine (2, 9600, 48000.0, 220.0, -1.0);

    // Prepared while bypassed, the processor starts on the bypass path: no processed audio, not
    // even in the first block; and again after a second preparation mid-stream.
    for (int preparation = 0; preparation < 2; ++preparation)
    {
        // The second pass prepares again mid-stream, and this too must start on the bypass path.
        if (preparation > 0)
            rig.prepare();

        const auto output = rig.run (input);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (c, i), input.getSample (c, i)) << preparation << ", " << c << ":" << i;
    }
}

struct BypassCase
{
    // blockSize also fixes where the switch lands, because bypass is set only between whole
    // blocks.
    int osMode, lookMode, blockSize;
};

void PrintTo (const BypassCase& c, std::ostream* os)
{
    *os << "os" << c.osMode << "_look" << c.lookMode << "_block" << c.blockSize;
}

class EngagedBypass : public testing::TestWithParam<BypassCase>
{
};

TEST_P (EngagedBypass, ReachesTheDelayedInputAfterFifteenMillisecondsWithoutAClick)
{
    const auto [osMode, lookMode, blockSize] = GetParam();
    ProcessorRig rig (48000.0, blockSize);
    rig.processor.options.osMode.store (osMode);
    rig.set ("lookMode", (float) lookMode);
    rig.set ("input", 18.0f);
    rig.set ("ratio", 3.0f);
    rig.prepare();

    const auto input = test::sine (2, 48000, 48000.0, 110.0, -2.0);
    const auto switchAt = 12800; // on a running signal
    // Bypass is set before the block that holds sample 12800, so the switch begins at that block's
    // start. That is sample 12800 for blocks of 64, 100 or 512, but 12288 for blocks of 1024.
    const auto switchBlock = switchAt / blockSize;
    const auto output = rig.run (input, blockSize,
                                 [&] (int block)
                                 {
                                     if (block == switchBlock)
                                         rig.set ("bypass", 1.0f);
                                 });

    const auto latency = rig.processor.getLatencySamples();
    // Only oversampling or an ahead look mode (3 to 5) adds latency.
    ASSERT_EQ (latency > 0, osMode > 0 || lookMode >= 3);
    // 720 samples is 15 ms at 48 kHz. From there the output must equal the input delayed by the
    // latency, bit for bit.
    const auto settled = switchBlock * blockSize + 720;

    for (int i = settled; i < input.getNumSamples(); ++i)
        ASSERT_EQ (output.getSample (0, i), input.getSample (0, i - latency)) << i;

    // No click: the crossfade's steps stay small next to the signal's own steps.
    float largestStep = 0.0f;

    // The click window runs from 200 samples before the switch to 200 after it settles. The window
    // starts above sample 12000, so i − 1 stays in range.
    for (int i = switchBlock * blockSize - 200; i < settled + 200; ++i)
        largestStep = juce::jmax (largestStep, std::abs (output.getSample (0, i) - output.getSample (0, i - 1)));

    // A sine of amplitude A moves at most about A·2πf/fs per sample: 0.794 × 2π × 110 / 48000 ≈
    // 0.0114, so steps must stay under about 0.046.
    const auto signalStep = (float) (std::pow (10.0, -2.0 / 20.0) * juce::MathConstants<double>::twoPi * 110.0 / 48000.0);
    EXPECT_LT (largestStep, 4.0f * signalStep);
}

INSTANTIATE_TEST_SUITE_P (Settings, EngagedBypass,
                          testing::Values (BypassCase { 2, 0, 64 }, BypassCase { 0, 5, 64 }, BypassCase { 1, 5, 1024 },
                                           BypassCase { 3, 4, 100 }, BypassCase { 0, 0, 512 }));

//==============================================================================
TEST (OversamplingSwitch, FadesOutSwitchesAndFadesBackIn)
{
    // With mix 0 the dry signal shows the switch's fade gain plainly. The callback runs before
    // each block, so the osMode change takes effect from block 2 on.
    ProcessorRig rig (48000.0, 512);
    rig.processor.options.osMode.store (0);
    rig.set ("mix", 0.0f);
    rig.prepare();

    const auto input = test::sine (2, 512 * 8, 48000.0, 1000.0, -6.0);
    const auto output =
        rig.run (input, 512,
                 [&] (int block)
                 {
                     if (block == 2)
                         rig.processor.options.osMode.store (1);

                     if (block == 3)
                     {
                         EXPECT_EQ (rig.processor.getOversamplingSwitch().currentIndex, 0); // not yet: it faded out first
                         EXPECT_TRUE (rig.processor.getOversamplingSwitch().fadedOut);
                     }
                 });

    EXPECT_EQ (rig.processor.getOversamplingSwitch().currentIndex, 1);

    // Block 2 keeps full level until its last 239 samples fade to silence on its last sample, so
    // block 3 switches and fades in at once.
    for (int i = 2 * 512; i < 3 * 512 - 239; ++i)
        ASSERT_EQ (output.getSample (0, i), input.getSample (0, i)) << i;

    // The fade reaches exactly zero on block 2's last sample.
    EXPECT_EQ (output.getSample (0, 3 * 512 - 1), 0.0f);
    // The first 60 samples of the fade still reach more than half of the 0.5 amplitude.
    EXPECT_GT (output.getMagnitude (0, 3 * 512 - 239, 60), 0.25f);

    // Block 3 switched and faded in again; later blocks carry the signal at full level.
    EXPECT_GT (output.getMagnitude (0, 6 * 512, 512), 0.45f);
}

TEST (OversamplingSwitch, TheDetectorsBallisticsCarryOver)
{
    // Switching the detector to the oversampled rate changes its time constants, never its state.
    ProcessorRig rig (48000.0, 256);
    // Index 2 runs the detector at four times the rate once it moves to the oversampled side, as
    // the 4 × 48000 check below shows.
    rig.processor.options.osMode.store (2);
    rig.set ("input", 12.0f);
    rig.set ("release", 1.0f); // slow release: a reset would show as a jump
    rig.prepare();

    const auto loud = test::sine (2, 256 * 40, 48000.0, 150.0, -3.0);
    rig.run (loud);
    const auto before = rig.processor.getChannelModel (0).getGainReduction();
    ASSERT_GT (before, 3.0);

    rig.processor.options.detOs.store (1);
    rig.run (test::sine (2, 256 * 3, 48000.0, 150.0, -3.0));
    // detOs 1 moves the detector to the oversampled rate. Three blocks later the reduction must
    // still be within 25 % of its value before the move.
    EXPECT_EQ (rig.processor.getChannelModel (0).getDetectorRate(), 4 * 48000.0);
    EXPECT_NEAR (rig.processor.getChannelModel (0).getGainReduction(), before, 0.25 * before);
}

TEST (DualMono, ChannelBStartsFromRestWhenDualOperationBegins)
{
    // Dual mono gives each channel its own model. Model 1 follows the loud right channel, while
    // slot 0's meter stays at zero because the left is silent.
    ProcessorRig rig (48000.0, 256);
    rig.processor.options.osMode.store (0);
    rig.set ("stereoMode", 1.0f);
    rig.prepare();

    // Loud on the right only: model B builds up reduction.
    auto input = test::sine (2, 256 * 40, 48000.0, 150.0, -1.0);
    input.clear (0, 0, input.getNumSamples());
    rig.run (input);
    ASSERT_GT (rig.processor.getChannelModel (1).getGainReduction(), 3.0);
    EXPECT_LT (rig.processor.meters.channels[0].gainReductionDb.load(), 1e-6f);

    // Back to linked stereo (model B idles and keeps its state), then dual again: B starts at rest.
    rig.set ("stereoMode", 0.0f);
    juce::AudioBuffer<float> silence (2, 256);
    silence.clear();
    rig.run (silence);
    EXPECT_GT (rig.processor.getChannelModel (1).getGainReduction(), 3.0);

    rig.set ("stereoMode", 1.0f);
    rig.run (silence);
    // Re-entering dual mono zeroes both of model 1's followers, even though linked mode left them
    // charged.
    EXPECT_EQ (rig.processor.getChannelModel (1).getFollower1(), 0.0);
    EXPECT_EQ (rig.processor.getChannelModel (1).getFollower2(), 0.0);
}

//==============================================================================
double settledGainReduction (ProcessorRig& rig, const juce::AudioBuffer<float>& input, int slot = 0)
{
    rig.run (input);
    return rig.processor.meters.channels[(size_t) slot].gainReductionDb.load();
}

TEST (Compression, ASteadyToneSettlesOnTheStaticCurve)
{
    for (const auto levelDb : { -30.0, -12.0, -3.0 })
    {
        ProcessorRig rig (48000.0, 512);
        rig.processor.options.osMode.store (0);
        rig.prepare();

        // A 40 Hz square wave keeps its level steady sample after sample, so the detector's
        // instantaneous level is the level.
        juce::AudioBuffer<float> square (2, 48000);
        const auto amplitude = (float) std::pow (10.0, levelDb / 20.0);

        // Half periods of 600 samples make a 1200-sample cycle, which is 40 Hz at 48 kHz.
        for (int i = 0; i < square.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                square.setSample (c, i, (i / 600) % 2 == 0 ? amplitude : -amplitude);

        const auto expected = staticCurveGainReduction (levelDb, 0, 4);
        // The tolerance is 0.05 dB plus 2 %, so an expected 10 dB allows 0.25 dB.
        EXPECT_NEAR (settledGainReduction (rig, square), expected, 0.05 + 0.02 * expected) << levelDb;
    }
}

TEST (Sidechain, LinkedStereoFollowsTheLouderChannel)
{
    ProcessorRig rig (48000.0, 512);
    rig.processor.options.osMode.store (0);
    rig.prepare();

    // Left only here and right only in a second rig: linked detection must give the same reduction
    // either way and publish one value to both slots.
    auto input = test::sine (2, 24000, 48000.0, 200.0, -3.0);
    input.clear (1, 0, input.getNumSamples());
    const auto louderLeft = settledGainReduction (rig, input);

    ProcessorRig mirrored (48000.0, 512);
    mirrored.processor.options.osMode.store (0);
    mirrored.prepare();
    auto swapped = test::sine (2, 24000, 48000.0, 200.0, -3.0);
    swapped.clear (0, 0, swapped.getNumSamples());

    EXPECT_GT (louderLeft, 1.0);
    EXPECT_NEAR (settledGainReduction (mirrored, swapped), louderLeft, 1e-3);
    EXPECT_EQ (rig.processor.meters.channels[0].gainReductionDb.load(), rig.processor.meters.channels[1].gainReductionDb.load());
}

TEST (Sidechain, SummedEqualAndOppositeChannelsGiveNoReduction)
{
    ProcessorRig rig (48000.0, 512);
    rig.processor.options.osMode.store (0);
    rig.set ("sumSc", 1.0f);
    rig.prepare();

    auto input = test::sine (2, 24000, 48000.0, 200.0, -1.0);
    // Inverting the right channel makes L + R cancel, so the summed sidechain sees nothing.
    // Unsummed, the −1 dB tone drives more than 1 dB of reduction.
    input.applyGain (1, 0, input.getNumSamples(), -1.0f);
    EXPECT_LT (settledGainReduction (rig, input), 1e-6);

    rig.set ("sumSc", 0.0f);
    EXPECT_GT (settledGainReduction (rig, input), 1.0);
}

struct SidechainCase
{
    const char* name;
    // Width of the sidechain bus, 0 when it is disabled.
    int sidechainChannels;
    bool external;
    bool expectReduction;
};

void PrintTo (const SidechainCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExternalSidechain : public testing::TestWithParam<SidechainCase>
{
};

TEST_P (ExternalSidechain, DetectsFromTheRightSource)
{
    const auto& c = GetParam();
    // The third and fourth arguments give the main and sidechain channel counts.
    ProcessorRig rig (48000.0, 512, 2, c.sidechainChannels);
    rig.processor.options.osMode.store (0);
    rig.set ("scSource", c.external ? 1.0f : 0.0f);
    rig.prepare();

    // Quiet main input, loud sidechain: only the sidechain can cause reduction.
    juce::AudioBuffer<float> input (2 + c.sidechainChannels, 24000);
    const auto quiet = test::sine (1, 24000, 48000.0, 200.0, quietDb);
    const auto loud = test::sine (1, 24000, 48000.0, 200.0, -1.0);

    // Main channels 0 and 1 get the quiet tone, and every sidechain channel gets the loud one.
    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        input.copyFrom (ch, 0, ch < 2 ? quiet : loud, 0, 0, 24000);

    const auto reduction = settledGainReduction (rig, input);

    if (c.expectReduction)
        EXPECT_GT (reduction, 1.0);
    else
        EXPECT_LT (reduction, 1e-3);
}

// An external source with no sidechain channels must not compress, and neither may the internal
// source while a sidechain is connected.
INSTANTIATE_TEST_SUITE_P (Sources, ExternalSidechain,
                          testing::Values (SidechainCase { "ExternalStereo", 2, true, true },
                                           SidechainCase { "ExternalMono", 1, true, true },
                                           SidechainCase { "ExternalButBusDisabled", 0, true, false },
                                           SidechainCase { "InternalWithSidechainPresent", 2, false, false }));

TEST (Sidechain, ListenPutsTheFilteredDetectorOnTheOutputs)
{
    // With listen on, the outputs carry the detector signal after the sidechain high-pass, and
    // oversampling requests made meanwhile are held.
    ProcessorRig rig (48000.0, 512);
    rig.processor.options.osMode.store (2);
    rig.set ("scHpf", 250.0f);
    rig.set ("stereoMode", 1.0f); // dual mono: each output carries its own channel's detector
    rig.prepare();
    rig.processor.sidechainListen.store (true);

    const auto low = test::sine (2, 24000, 48000.0, 30.0, -6.0);
    const auto output = rig.run (low);

    // The 250 Hz high-pass leaves about -37 dB of a 30 Hz tone, and the oversampling switch stands still.
    const auto level = juce::Decibels::gainToDecibels (output.getMagnitude (0, 12000, 12000) / 0.5f);
    EXPECT_NEAR (level, -36.8f, 1.0f);
    EXPECT_EQ (rig.processor.getOversamplingSwitch().currentIndex, 2);
    // A request for index 0 while listening leaves the switch idle on index 2.
    rig.processor.options.osMode.store (0);
    rig.run (low);
    EXPECT_EQ (rig.processor.getOversamplingSwitch().state, OversamplingSwitch::idle);
    EXPECT_EQ (rig.processor.getOversamplingSwitch().currentIndex, 2);
}

TEST (Sidechain, CaptureRingReceivesOneValuePerSampleWhileOn)
{
    // With 8× main oversampling, and the detector at either the base or the oversampled rate, the
    // ring still advances once per host sample. That gives 7 × 300 = 2100 writes, below the 4096
    // wrap.
    for (const int detOs : { 0, 1 })
    {
        ProcessorRig rig (48000.0, 300);
        rig.processor.options.osMode.store (3);
        rig.processor.options.detOs.store (detOs);
        rig.prepare();
        rig.processor.captureRing.captureEnabled.store (true);

        rig.run (test::sine (2, 300 * 7, 48000.0, 100.0, -6.0));
        EXPECT_EQ (rig.processor.captureRing.writeIndex.load(), (300 * 7) % 4096) << "detOs " << detOs;
    }
}

//==============================================================================
TEST (Meters, ASilentBlockPublishesTheFloor)
{
    // Silence publishes the −180 dB floor and zero reduction for every slot.
    ProcessorRig rig (48000.0, 256);
    juce::AudioBuffer<float> silence (2, 256);
    silence.clear();
    rig.run (silence);

    for (const auto& slot : rig.processor.meters.channels)
    {
        EXPECT_NEAR (slot.inputPeakDb.load(), -180.0f, 1e-3f);
        EXPECT_NEAR (slot.outputRmsDb.load(), -180.0f, 1e-3f);
        EXPECT_EQ (slot.gainReductionDb.load(), 0.0f);
    }
}

TEST (Meters, BypassReportsNoReductionToTheHostButMetersKeepIt)
{
    ProcessorRig rig (48000.0, 512);
    rig.set ("input", 24.0f);
    rig.set ("bypass", 1.0f);
    rig.prepare();
    rig.run (test::sine (2, 24000, 48000.0, 200.0, -1.0));

    // Bypassed, the internal meters keep the model's reduction while the host's value and the
    // meter parameter read 0.
    EXPECT_GT (rig.processor.meters.channels[0].gainReductionDb.load(), 3.0f);
    EXPECT_EQ (rig.processor.hostGainReduction->load(), 0.0f);
    EXPECT_EQ (rig.processor.getCompGrMeter()->get(), 0.0f);

    rig.set ("bypass", 0.0f);
    rig.run (test::sine (2, 4800, 48000.0, 200.0, -1.0));
    const auto reported = rig.processor.hostGainReduction->load();
    EXPECT_GT (reported, 3.0f);
    // The meter parameter's range tops out at 40 dB, so it shows the reported reduction capped at
    // 40.
    EXPECT_NEAR (rig.processor.getCompGrMeter()->get(), juce::jmin (40.0f, reported), 0.01f);
}

TEST (Meters, HostMeterParameterLagsAtMostTenMillisecondsAndEndsOnTheFinalValue)
{
    // At small blocks the meter parameter goes to the host at most every 10 ms: it always shows a
    // reduction of the last 10 ms, and once the reduction stops moving, the final one.
    constexpr int block = 32, window = 480 / block;
    // The window is 15 blocks of 32, which is 480 samples or 10 ms at 48 kHz.
    ProcessorRig rig (48000.0, block);
    rig.set ("input", 24.0f);
    rig.set ("release", 1.0f);
    rig.prepare();

    auto signal = test::sine (2, 96000, 48000.0, 200.0, -1.0);
    // Silences samples 24000 to 95999 on every channel.
    signal.applyGain (24000, 72000, 0.0f); // half a second loud, then silence until it recovers
    std::vector<float> reported;
    float largestLag = 0.0f;
    int updates = 0;
    float shown = rig.processor.getCompGrMeter()->get();

    rig.run (signal, block,
             [&] (int blockIndex)
             {
                 // The callback runs before each block, so at block 0 nothing has been processed,
                 // and each later entry records the value after the previous block.
                 if (blockIndex == 0)
                     return;

                 reported.push_back (rig.processor.hostGainReduction->load());
                 const auto meter = rig.processor.getCompGrMeter()->get();
                 updates += meter != shown ? 1 : 0;
                 shown = meter;

                 // The meter must match one of the last window's reported values within the step
                 // tolerance, and the worst such mismatch counts as the lag.
                 auto nearest = std::numeric_limits<float>::max();
                 for (size_t i = reported.size() > (size_t) window ? reported.size() - (size_t) window : 0; i < reported.size();
                      ++i)
                     nearest = juce::jmin (nearest, std::abs (reported[i] - meter));

                 largestLag = juce::jmax (largestLag, nearest);
             });

    EXPECT_GT (*std::max_element (reported.begin(), reported.end()), 10.0f);
    EXPECT_LE (largestLag, 0.011f); // the meter's 0.01 dB step and the 0.005 dB a move must exceed
    // At most one update per 10 ms window, with two to spare at the edges, while more than ten
    // show that the meter really follows.
    EXPECT_LE (updates, (int) reported.size() / window + 2);
    EXPECT_GT (updates, 10);
    // Once the reduction has stopped moving, the meter must land on the final value.
    EXPECT_NEAR (rig.processor.getCompGrMeter()->get(), rig.processor.hostGainReduction->load(), 0.011f);
}

TEST (Meters, AMonoBusLeavesSlotBSilent)
{
    // The third argument makes the main bus mono, so slot B must stay at the floor and the channel
    // count must read 1.
    ProcessorRig rig (48000.0, 256, 1);
    rig.run (test::sine (1, 4800, 48000.0, 300.0, -1.0));
    EXPECT_NEAR (rig.processor.meters.channels[1].inputPeakDb.load(), -180.0f, 1e-3f);
    EXPECT_GT (rig.processor.meters.channels[0].inputPeakDb.load(), -2.0f);
    EXPECT_EQ (rig.processor.meters.numMainChannels.load(), 1);
}

//==============================================================================
struct RobustnessCase
{
    double sampleRate;
};

void PrintTo (const RobustnessCase& c, std::ostream* os)
{
    *os << (int) c.sampleRate << "Hz";
}

class Robustness : public testing::TestWithParam<RobustnessCase>
{
};

TEST_P (Robustness, EveryBlockSizeOversamplingAndLookSettingStaysFinite)
{
    const auto fs = GetParam().sampleRate;
    // Sizes run from 1 sample to 8192, sixteen times the 512 the rig prepares for.
    const int sizes[] { 1, 7, 64, 512, 4096, 8192 };

    for (int osMode = 0; osMode < 4; ++osMode)
    {
        for (int look = 0; look < 6; ++look)
        {
            ProcessorRig rig (fs, 512);
            rig.processor.options.osMode.store (osMode);
            // detOs and stereoMode follow look, so each oversampling mode meets all six look
            // settings, both detector rates and all three stereo modes.
            rig.processor.options.detOs.store (look % 2);
            rig.set ("lookMode", (float) look);
            rig.set ("input", 12.0f);
            rig.set ("saturation", 0.7f);
            rig.set ("stereoMode", (float) (look % 3));
            rig.prepare();

            juce::MidiBuffer midi;
            // Seeded from the settings, so a failure repeats with the same noise.
            juce::Random random (look * 7 + osMode);

            for (const auto size : sizes)
            {
                juce::AudioBuffer<float> block (2, size);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < size; ++i)
                        block.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

                rig.processor.processBlock (block, midi);
                ASSERT_TRUE (test::allFiniteAndNormal (block)) << "os " << osMode << " look " << look << " size " << size;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (SampleRates, Robustness,
                          testing::Values (RobustnessCase { 22050.0 }, RobustnessCase { 44100.0 }, RobustnessCase { 48000.0 },
                                           RobustnessCase { 88200.0 }, RobustnessCase { 96000.0 }, RobustnessCase { 192000.0 }));

TEST (RobustnessInput, NonFiniteSamplesAreScrubbedAndTheNextBlockIsClean)
{
    // Non-finite samples go in on both channels. The block must come out finite, and the input
    // meters must read silence, since those were the only non-zero samples.
    ProcessorRig rig (48000.0, 256);
    rig.processor.options.osMode.store (1);
    rig.prepare();
    juce::MidiBuffer midi;

    juce::AudioBuffer<float> bad (2, 256);
    bad.clear();
    bad.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    bad.setSample (1, 20, std::numeric_limits<float>::infinity());
    bad.setSample (0, 30, -std::numeric_limits<float>::infinity());
    rig.processor.processBlock (bad, midi);
    EXPECT_TRUE (test::allFiniteAndNormal (bad));

    // The input meters read the scrubbed block: silence, not a non-finite level.
    for (const auto& slot : rig.processor.meters.channels)
    {
        EXPECT_NEAR (slot.inputPeakDb.load(), -180.0f, 1e-3f);
        EXPECT_NEAR (slot.inputRmsDb.load(), -180.0f, 1e-3f);
    }

    // A clean block after the bad one must pass signal through, so no non-finite state was carried
    // over.
    auto next = test::sine (2, 256, 48000.0, 500.0, -6.0);
    rig.processor.processBlock (next, midi);
    EXPECT_TRUE (test::allFiniteAndNormal (next));
    EXPECT_GT (next.getMagnitude (0, 0, 256), 0.0f);
}

TEST (FloatingPointMode, TheOutputIsTheSameWhateverTheHostSetAndEachBlockHandsTheModeBack)
{
    constexpr unsigned flushFlags = 0x8040;
    const auto hostMode = _mm_getcsr();
    std::array<juce::AudioBuffer<float>, 2> outputs;

    for (const auto hostFlushes : { false, true })
    {
        // Each pass forces the host's flush bits off, then on, and the same input must give
        // bit-identical output both times.
        const auto mode = hostFlushes ? (hostMode | flushFlags) : (hostMode & ~flushFlags);
        _mm_setcsr (mode);

        ProcessorRig rig (48000.0, 32);
        rig.set ("input", 24.0f);
        rig.prepare();

        // A burst, then a tail far below the float's normal range.
        auto input = test::sine (2, 24000, 48000.0, 220.0, -3.0);

        // From sample 4800 on, samples are scaled by 1e-39, below float's smallest normal value of
        // about 1.18e-38.
        for (int c = 0; c < 2; ++c)
            for (int i = 4800; i < input.getNumSamples(); ++i)
                input.setSample (c, i, input.getSample (c, i) * 1.0e-39f);

        int blocksEnteredInAnotherMode = 0;
        outputs[hostFlushes ? 1u : 0u] = rig.run (input, 32,
                                                  [&] (int)
                                                  {
                                                      // The callback runs between blocks, so this checks
                                                      // that each block handed back the host's mode.
                                                      if ((_mm_getcsr() & flushFlags) != (mode & flushFlags))
                                                          ++blocksEnteredInAnotherMode;
                                                  });
        const auto after = _mm_getcsr();
        _mm_setcsr (hostMode);

        EXPECT_EQ (blocksEnteredInAnotherMode, 0) << "host flushes: " << hostFlushes;
        EXPECT_EQ (after & flushFlags, mode & flushFlags) << "host flushes: " << hostFlushes;
        EXPECT_TRUE (test::allFiniteAndNormal (outputs[hostFlushes ? 1u : 0u])) << "host flushes: " << hostFlushes;
    }

    EXPECT_EQ (test::maxDifference (outputs[0], 0, outputs[1], 0), 0.0f);
    EXPECT_EQ (test::maxDifference (outputs[0], 1, outputs[1], 1), 0.0f);
}

TEST (RobustnessInput, AnEmptyBlockChangesNothing)
{
    // An empty buffer must leave the meters and the capture ring exactly as the previous run left
    // them.
    ProcessorRig rig (48000.0, 256);
    rig.run (test::sine (2, 2048, 48000.0, 500.0, -6.0));
    const auto before = rig.processor.meters.channels[0].inputPeakDb.load();
    const auto writeIndex = rig.processor.captureRing.writeIndex.load();

    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    rig.processor.processBlock (empty, midi);
    EXPECT_EQ (rig.processor.meters.channels[0].inputPeakDb.load(), before);
    EXPECT_EQ (rig.processor.captureRing.writeIndex.load(), writeIndex);
}

//==============================================================================
TEST (Realtime, ProcessBlockAllocatesNothingAcrossSettingChanges)
{
    if (! test::allocationCountingAvailable)
        GTEST_SKIP() << "allocation counting needs the plain allocator";

    ProcessorRig rig (48000.0, 512);
    juce::MidiBuffer midi;
    const auto signal = test::sine (2, 512, 48000.0, 300.0, -3.0);

    // Settings change every block, every third, and every 25, 30, 40, 45 and 60 blocks, so many
    // combinations come up within 400 blocks.
    for (int block = 0; block < 400; ++block)
    {
        // Changes between blocks, as host automation and the editor make them.
        rig.set ("attack", (float) (block % 10) / 10.0f);
        rig.set ("stereoMode", (float) ((block / 40) % 3));
        rig.set ("lookMode", (float) ((block / 25) % 6));
        rig.set ("scEqGain2", (float) (block % 7) - 3.0f);
        rig.set ("bypass", (block / 60) % 2 == 0 ? 0.0f : 1.0f);
        rig.processor.options.osMode.store ((block / 30) % 4);
        rig.processor.options.detOs.store ((block / 45) % 2);
        rig.processor.captureRing.captureEnabled.store (block % 3 == 0);

        // The buffer is copied before the counter exists, so only allocations inside processBlock
        // count.
        auto buffer = signal;
        const test::AllocationCounter counter;
        rig.processor.processBlock (buffer, midi);
        ASSERT_EQ (counter.count(), 0u) << "block " << block;
    }
}

} // namespace
} // namespace vorel
