// Controls a host may automate change the sound without clicks, zipper or dropouts: the drive and
// the revision glide, a new look-ahead or look-behind crossfades, and an oversampling switch is
// silent for the same few samples at every block size.

#include "support/MessageLoop.h"
#include "support/ProcessorRig.h"
#include "support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorel
{
namespace
{

using test::ProcessorRig;

constexpr double fs = 48000.0;

/** The largest sample-to-sample step of a sine of this peak level and frequency. */
float sineStep (double levelDb, double frequency)
{
    return (float) (2.0 * std::pow (10.0, levelDb / 20.0) * std::sin (juce::MathConstants<double>::pi * frequency / fs));
}

//==============================================================================
struct AutomationCase
{
    const char* name;
    const char* id;
    float first, second;
    int blockSize;
    float saturation = 0.0f; // the revisions' drives differ most with the knob up
};

void PrintTo (const AutomationCase& c, std::ostream* os)
{
    *os << c.name;
}

class SaturatorAutomation : public testing::TestWithParam<AutomationCase>
{
};

/** A 1 kHz sine driven hard into the saturator (the output gain sits before it; the level stays
    under every threshold, so no gain reduction moves), with the parameter set before each block by
    a function of the block's index. */
juce::AudioBuffer<float> renderDriven (const AutomationCase& c, const std::function<float (int)>& valueForBlock)
{
    ProcessorRig rig (fs, c.blockSize);
    rig.set ("output", 24.0f);
    rig.set ("saturation", c.saturation);
    rig.set (c.id, valueForBlock (0));
    rig.prepare();

    return rig.run (test::sine (2, (int) fs * 2, fs, 1000.0, -30.0), c.blockSize,
                    [&] (int block) { rig.set (c.id, valueForBlock (block)); });
}

TEST_P (SaturatorAutomation, AddsNoZipperAndNoStep)
{
    const auto& c = GetParam();
    const auto automated = renderDriven (c, [&] (int block) { return block % 2 == 0 ? c.first : c.second; });
    const auto atFirst = renderDriven (c, [&] (int) { return c.first; });
    const auto atSecond = renderDriven (c, [&] (int) { return c.second; });

    // From a quarter second on, past the start-up of the filters and the DC blocker.
    const auto start = (int) fs / 4, length = automated.getNumSamples() - start;
    const auto hf = [&] (const juce::AudioBuffer<float>& b)
    { return test::energyAboveDb (b.getReadPointer (0, start), length, 12000.0, fs); };
    const auto step = [&] (const juce::AudioBuffer<float>& b)
    { return test::largestStep (b.getReadPointer (0), start, b.getNumSamples()); };

    const auto worstStaticHf = juce::jmax (hf (atFirst), hf (atSecond));
    EXPECT_LT (hf (automated), worstStaticHf + 6.0) << "static ends " << hf (atFirst) << " / " << hf (atSecond) << " dB";

    // Between the two settings' curves the waveform is never steeper than at the steeper end.
    const auto worstStaticStep = juce::jmax (step (atFirst), step (atSecond));
    EXPECT_LE (step (automated), 1.02f * worstStaticStep);
}

INSTANTIATE_TEST_SUITE_P (EveryBlock, SaturatorAutomation,
                          testing::Values (AutomationCase { "Saturation0To1Block64", "saturation", 0.0f, 1.0f, 64 },
                                           AutomationCase { "Saturation0To1Block4096", "saturation", 0.0f, 1.0f, 4096 },
                                           AutomationCase { "RevisionAToLNBlock64", "revision", 0.0f, 2.0f, 64, 1.0f },
                                           AutomationCase { "RevisionAToLNBlock4096", "revision", 0.0f, 2.0f, 4096, 1.0f },
                                           AutomationCase { "RevisionFToHBlock512", "revision", 3.0f, 4.0f, 512, 1.0f }),
                          [] (const testing::TestParamInfo<AutomationCase>& info) { return std::string (info.param.name); });

TEST (SaturatorAutomation, AJumpReachesItsNewDriveWithinTwentyMilliseconds)
{
    // The glide is short enough that a jump is heard where it was asked for.
    const AutomationCase c { "", "saturation", 0.0f, 1.0f, 256 };
    const auto jumped = renderDriven (c, [] (int block) { return block < 100 ? 0.0f : 1.0f; });
    const auto atOne = renderDriven (c, [] (int) { return 1.0f; });
    const auto third = [] (const juce::AudioBuffer<float>& b, int start)
    { return test::toneAmplitude (b.getReadPointer (0, start), 960, 3000.0, fs); };

    // The third harmonic tells the drive (the DC blocker still settles the bias's offset, which a
    // sample-by-sample comparison would mistake for drive).
    const auto jumpAt = 100 * 256, settled = jumpAt + (int) (0.021 * fs) + 64;
    EXPECT_NEAR (third (jumped, settled), third (atOne, settled), 0.01 * third (atOne, settled));
    EXPECT_LT (third (jumped, jumpAt - 960), 0.5 * third (atOne, jumpAt - 960)) << "before the jump it sounded different";
}

//==============================================================================
struct LookCase
{
    int from, to;
};

void PrintTo (const LookCase& c, std::ostream* os)
{
    *os << "look" << c.from << "_to_look" << c.to;
}

class LookTransition : public testing::TestWithParam<LookCase>
{
};

TEST_P (LookTransition, CrossfadesWithoutAStep)
{
    const auto [from, to] = GetParam();
    const int aheadMs[] { 0, 0, 0, 5, 10, 20 };

    // A jump of the read position by whole periods would leave a sine intact: pick a tone near
    // 1 kHz that the change of look-ahead shifts by half a period, the worst cut a jump can make.
    const auto shift = std::abs (aheadMs[to] - aheadMs[from]) * 48;
    const auto frequency = shift > 0 ? fs * (std::floor (1000.0 * shift / fs) + 0.5) / shift : 1000.0;
    const double levelDb = -12.0;

    // Whether a jump cuts deep depends on where in the period it falls: try it a quarter period apart.
    for (const auto phase : { 0.0, 0.5 * juce::MathConstants<double>::pi })
    {
        ProcessorRig rig (fs, 512);
        rig.set ("lookMode", (float) from);
        rig.prepare();

        juce::AudioBuffer<float> input (2, 512 * 40);
        const auto amplitude = std::pow (10.0, levelDb / 20.0);

        for (int n = 0; n < input.getNumSamples(); ++n)
            for (int c = 0; c < 2; ++c)
                input.setSample (
                    c, n, (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * n / fs + phase)));

        const auto switchBlock = 20;
        const auto output = rig.run (input, 512,
                                     [&] (int block)
                                     {
                                         if (block == switchBlock)
                                             rig.set ("lookMode", (float) to);
                                     });

        const auto largest = test::largestStep (output.getReadPointer (0), 512 * 10, output.getNumSamples());
        EXPECT_LT (largest, 2.0f * sineStep (levelDb, frequency)) << frequency << " Hz, phase " << phase;

        // The new delay is in force: the latency follows the setting, published from the message
        // thread.
        const auto expected = (int) std::lround (rig.processor.getMainOversamplerLatency (1)) + aheadMs[to] * 48;
        EXPECT_TRUE (test::pumpUntil ([&] { return rig.processor.getLatencySamples() == expected; }))
            << rig.processor.getLatencySamples() << " instead of " << expected;
    }
}

INSTANTIATE_TEST_SUITE_P (EveryPair, LookTransition,
                          testing::ValuesIn (
                              []
                              {
                                  std::vector<LookCase> cases;

                                  for (int from = 0; from < 6; ++from)
                                      for (int to = 0; to < 6; ++to)
                                          if (from != to)
                                              cases.push_back ({ from, to });

                                  return cases;
                              }()));

TEST (LookTransition, TheAudioLeavesAtTheNewDelayOnceTheCrossfadeEnds)
{
    // An impulse well after a change to "Ahead 10 ms" leaves exactly 480 samples late.
    ProcessorRig rig (fs, 256);
    rig.processor.options.osMode.store (0);
    rig.prepare();

    juce::AudioBuffer<float> input (2, 256 * 20);
    input.clear();
    const auto at = 256 * 10;
    input.setSample (0, at, 0.01f);
    input.setSample (1, at, 0.01f);
    const auto output = rig.run (input, 256,
                                 [&] (int block)
                                 {
                                     if (block == 2)
                                         rig.set ("lookMode", 4.0f);
                                 });

    EXPECT_NEAR (output.getSample (0, at + 480), 0.01f, 1.0e-5f); // the saturator's faint curve
    EXPECT_EQ (output.getSample (0, at), 0.0f);
}

//==============================================================================
struct SwitchCase
{
    int from, to, blockSize;
};

void PrintTo (const SwitchCase& c, std::ostream* os)
{
    *os << "os" << c.from << "_to_os" << c.to << "_block" << c.blockSize;
}

class OversamplingChange : public testing::TestWithParam<SwitchCase>
{
};

TEST_P (OversamplingChange, IsSilentForTheSameShortTimeAtEveryBlockSize)
{
    const auto [from, to, blockSize] = GetParam();
    ProcessorRig rig (fs, blockSize);
    rig.processor.options.osMode.store (from);
    rig.prepare();

    const auto switchBlock = (12000 + blockSize - 1) / blockSize;
    const auto total = (switchBlock + 3) * blockSize + 12000;
    const auto output = rig.run (test::sine (2, total, fs, 1000.0, -6.0), blockSize,
                                 [&] (int block)
                                 {
                                     if (block == switchBlock)
                                         rig.processor.options.osMode.store (to);
                                 });

    ASSERT_EQ (rig.processor.getOversamplingSwitch().currentIndex, to);
    ASSERT_EQ (rig.processor.getOversamplingSwitch().state, OversamplingSwitch::idle);

    const auto silence = test::longestRunBelow (output.getReadPointer (0), switchBlock * blockSize, total, 0.001f);
    EXPECT_GE (silence, 1) << "the switch fades through silence";
    EXPECT_LE (silence, (int) (0.010 * fs)) << "samples below -60 dBFS in a row";
}

INSTANTIATE_TEST_SUITE_P (EveryPairAndBlockSize, OversamplingChange,
                          testing::ValuesIn (
                              []
                              {
                                  std::vector<SwitchCase> cases;

                                  for (const auto blockSize : { 64, 512, 4096, 8192 })
                                      for (int from = 0; from < 4; ++from)
                                          for (int to = 0; to < 4; ++to)
                                              if (from != to)
                                                  cases.push_back ({ from, to, blockSize });

                                  return cases;
                              }()));

} // namespace
} // namespace vorel
