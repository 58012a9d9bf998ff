/*
 * Tests how the whole processor and its individual stages recover from non-finite values, and how
 * it copes with very large host block sizes. The ExtremeInput suite runs two ProcessorRig
 * instances with the same settings over every mix of oversampling index, stereo, detector and look
 * mode, and burst shape. One rig gets clean tones, the other the same tones with huge float values
 * spliced in. The output must be finite throughout, and in the final 300 ms the level and gain
 * reduction must match. StageRecovery drives ChannelModel and LookDelayLines into non-finite
 * memory and clears them. The HugeBlocks tests compare enormous or over-long blocks with
 * small-block runs sample for sample, including a bypass toggle and an allocation count.
 */
#include "engine/ReferenceModel.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>

namespace vorel
{
namespace
{
using test::gainReductionOf;

using test::ProcessorRig;

constexpr double recoveryRate = 48000.0;
constexpr int blockSize = 512;

// 220 Hz at 0.5 on the left and 330 Hz at 0.4 on the right, at the test rate.
juce::AudioBuffer<float> twoTones (int samples)
{
    // Different tones on the two channels, so mid and side both carry signal.
    juce::AudioBuffer<float> buffer (2, samples);

    for (int i = 0; i < samples; ++i)
    {
        buffer.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * i / recoveryRate));
        buffer.setSample (1, i, 0.4f * (float) std::sin (juce::MathConstants<double>::twoPi * 330.0 * i / recoveryRate));
    }

    return buffer;
}

float rmsDb (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    // The -200 dB floor keeps silence finite in dB.
    return juce::Decibels::gainToDecibels (buffer.getRMSLevel (channel, start, length), -200.0f);
}

//==============================================================================
// Finite extreme input (FLT_MAX, 3e38) overflows filter memories to infinity and from there to
// NaN. Whatever the factor and mode, the host never receives a non-finite sample, and once the
// burst has passed the compressor works as if it had never come.
struct Payload
{
    const char* name;
    int start, length;
    float value;
    // When set, the sign flips on every other sample, offset by channel, so the two channels carry
    // opposite values at each sample.
    bool alternate;
};

struct RecoveryCase
{
    // The oversampling factor is 1 << osIndex, as the test names below show.
    int osIndex;
    int stereoMode;
    int detOs;
    int lookMode;
    Payload payload;
};

void PrintTo (const RecoveryCase& c, std::ostream* os)
{
    *os << "os" << c.osIndex << " mode" << c.stereoMode << " det" << c.detOs << " look" << c.lookMode << " " << c.payload.name;
}

class ExtremeInput : public testing::TestWithParam<RecoveryCase>
{
protected:
    // One helper configures both rigs, so they differ only in their input. The "B" suffix repeats
    // the input, release and mix settings for the parameters that carry it.
    static void configure (ProcessorRig& rig, const RecoveryCase& c)
    {
        rig.processor.options.osMode.store (c.osIndex);
        rig.processor.options.detOs.store (c.detOs);
        rig.set ("stereoMode", (float) c.stereoMode);
        rig.set ("lookMode", (float) c.lookMode);

        for (const auto* suffix : { "", "B" })
        {
            rig.set (juce::String ("input") + suffix, 12.0f);
            rig.set (juce::String ("release") + suffix, 1.0f);
            rig.set (juce::String ("mix") + suffix, 80.0f);
        }

        rig.set ("saturation", 0.5f);
        rig.prepare();
    }
};

TEST_P (ExtremeInput, OutputStaysFiniteAndCompressionReturns)
{
    const auto& c = GetParam();
    // 2.5 seconds, or 120 000 samples.
    const auto total = (int) (2.5 * recoveryRate);
    const auto clean = twoTones (total);
    auto hit = clean;

    for (int i = 0; i < c.payload.length; ++i)
        for (int ch = 0; ch < 2; ++ch)
            hit.setSample (ch, c.payload.start + i,
                           c.payload.alternate && (i + ch) % 2 == 1 ? -c.payload.value : c.payload.value);

    ProcessorRig rig (recoveryRate, blockSize), reference (recoveryRate, blockSize);
    configure (rig, c);
    configure (reference, c);

    const auto out = rig.run (hit);
    const auto expected = reference.run (clean);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < total; ++i)
            ASSERT_TRUE (std::isfinite (out.getSample (ch, i))) << "channel " << ch << " sample " << i;

    // The last 300 ms: the same level and the same gain reduction as without the burst.
    const auto tail = (int) (0.3 * recoveryRate);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NEAR (rmsDb (out, ch, total - tail, tail), rmsDb (expected, ch, total - tail, tail), 0.3) << "channel " << ch;

    // The reference must really compress by more than 1 dB; otherwise matching its gain reduction
    // would prove nothing.
    EXPECT_GT (reference.processor.meters.channels[0].gainReductionDb.load(), 1.0f);
    EXPECT_NEAR (rig.processor.meters.channels[0].gainReductionDb.load(),
                 reference.processor.meters.channels[0].gainReductionDb.load(), 0.3);
}

std::vector<RecoveryCase> recoveryCases()
{
    // The third burst covers samples 10 750..10 755. Since 10 752 = 21 × 512, it straddles a block
    // edge.
    const std::vector<Payload> payloads {
        { "FiveSamplesOfFltMax", 10'000, 5, FLT_MAX, false },
        { "FourHundredEightySamplesOf3e38", 10'100, 480, 3.0e38f, false },
        { "AlternatingFltMaxAcrossABlockEdge", 10'750, 6, FLT_MAX, true },
    };

    // Stereo, M/S with look-ahead, dual mono with look-behind; detector at the base and the
    // oversampled rate.
    const std::vector<std::array<int, 3>> modes { { 0, 0, 0 }, { 2, 0, 4 }, { 1, 1, 2 }, { 0, 1, 5 } };
    std::vector<RecoveryCase> cases;

    for (int os = 0; os < 4; ++os)
        for (const auto& mode : modes)
            for (const auto& payload : payloads)
                cases.push_back ({ os, mode[0], mode[1], mode[2], payload });

    return cases;
}

INSTANTIATE_TEST_SUITE_P (FactorsModesPayloads, ExtremeInput, testing::ValuesIn (recoveryCases()),
                          [] (const auto& info)
                          {
                              const auto& c = info.param;
                              // Builds names such as Os1xMode0Det0Look0FiveSamplesOfFltMax.
                              return "Os" + std::to_string (1 << c.osIndex) + "xMode" + std::to_string (c.stereoMode) + "Det"
                                     + std::to_string (c.detOs) + "Look" + std::to_string (c.lookMode) + c.payload.name;
                          });

//==============================================================================
// Stage memories that went non-finite are found and cleared, each by its own class.
TEST (StageRecovery, StagesReportAndClearNonFiniteMemories)
{
    ChannelModel model;
    model.prepare (recoveryRate);
    ChannelSettings filters;
    filters.scHpfFrequency = 100.0;
    model.setDetectorFilters (filters, recoveryRate);
    ChannelSettings settings;
    EXPECT_TRUE (model.isFinite());

    // One detector sample puts some state into the model before the infinity is fed to blockDc.
    gainReductionOf (model, 1.0, settings, false);
    model.blockDc (std::numeric_limits<double>::infinity());
    EXPECT_FALSE (model.isFinite());
    // resetState restores finite memory and a gain reduction of zero.
    model.resetState();
    EXPECT_TRUE (model.isFinite());
    EXPECT_EQ (model.getGainReduction(), 0.0);

    LookDelayLines lines;
    lines.prepare (recoveryRate);
    lines.setBlockDelays (10, 0);
    float e0, e1, t0, t1;
    // A NaN on the first input goes into the delay lines and poisons them.
    lines.process (std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f, 1.0f, e0, e1, t0, t1);
    EXPECT_FALSE (lines.isFinite());
    lines.clear();
    EXPECT_TRUE (lines.isFinite());
}

//==============================================================================
// A host may announce any maximum block size, INT_MAX included. The buffers are sized for at
// most 2^16 samples and longer blocks run in slices, with the same output as small blocks.
juce::AudioBuffer<float> processInBlocks (VorelProcessor& processor, const juce::AudioBuffer<float>& input,
                                          const std::vector<int>& sizes, const std::function<void (int start)>& beforeBlock = {})
{
    // Works on a copy. Each view refers to the copy's own samples at an offset, so processBlock
    // writes straight into it.
    auto buffer = input;
    juce::MidiBuffer midi;
    size_t next = 0;

    for (int start = 0; start < input.getNumSamples();)
    {
        // The sizes are used in turn, cycling, and the last block is cut to what remains.
        const auto length = juce::jmin (sizes[next++ % sizes.size()], input.getNumSamples() - start);

        // Runs before each block with the block's start, so parameter changes land on exact sample
        // positions.
        if (beforeBlock)
            beforeBlock (start);

        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        processor.processBlock (view, midi);
        start += length;
    }

    return buffer;
}

void setUp (VorelProcessor& processor, int osIndex, float lookMode)
{
    processor.options.osMode.store (osIndex);
    // The detector oversampling follows the parity of osIndex. The parameters are set in their
    // natural units, converted to the host's 0..1 range.
    processor.options.detOs.store (osIndex % 2);
    auto* look = processor.valueTreeState.getParameter ("lookMode");
    look->setValueNotifyingHost (look->convertTo0to1 (lookMode));
    auto* input = processor.valueTreeState.getParameter ("input");
    input->setValueNotifyingHost (input->convertTo0to1 (10.0f));
}

TEST (HugeBlocks, AnyAnnouncedMaximumPreparesWithBoundedBuffers)
{
    for (const int announced : { INT_MAX, 1 << 30, 1 << 24, (1 << 16) + 1, 1 << 16 })
    {
        VorelProcessor processor;
        processor.setRateAndBufferSizeDetails (recoveryRate, announced);
        EXPECT_NO_THROW (processor.prepareToPlay (recoveryRate, announced)) << announced;
        EXPECT_EQ (processor.getPreparedBlockSize(), VorelProcessor::maximumPreparedBlock) << announced;
    }
}

TEST (HugeBlocks, LongBlocksSoundAsSmallBlocksDo)
{
    // 300 000 samples, enough to pass every size in the list below at least once.
    const auto input = twoTones (300'000);

    for (const int osIndex : { 0, 1, 3 })
    {
        SCOPED_TRACE ("oversampling index " + std::to_string (osIndex));

        VorelProcessor reference;
        setUp (reference, osIndex, 4.0f);
        reference.setRateAndBufferSizeDetails (recoveryRate, 512);
        reference.prepareToPlay (recoveryRate, 512);
        const auto expected = processInBlocks (reference, input, { 512 });

        VorelProcessor huge;
        setUp (huge, osIndex, 4.0f);
        huge.setRateAndBufferSizeDetails (recoveryRate, INT_MAX);
        huge.prepareToPlay (recoveryRate, INT_MAX);
        EXPECT_EQ (huge.getLatencySamples(), reference.getLatencySamples());

        // Blocks shorter than, equal to and longer than the prepared 2^16, and one of 3 x 2^16 + 1.
        const auto out = processInBlocks (huge, input, { 100'000, 65'536, 1, 3 * 65'536 + 1 });

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (test::maxDifference (out, ch, expected, ch), 0.0f) << "channel " << ch;
    }
}

TEST (HugeBlocks, ABlockLongerThanPreparedRunsInSlicesWithoutAllocating)
{
    VorelProcessor processor;
    setUp (processor, 2, 3.0f);
    processor.setRateAndBufferSizeDetails (recoveryRate, 256);
    processor.prepareToPlay (recoveryRate, 256);
    EXPECT_EQ (processor.getPreparedBlockSize(), 256);

    VorelProcessor reference;
    setUp (reference, 2, 3.0f);
    reference.setRateAndBufferSizeDetails (recoveryRate, 256);
    reference.prepareToPlay (recoveryRate, 256);

    const auto input = twoTones (48'000);
    auto* bypass = processor.valueTreeState.getParameter ("bypass");
    auto* referenceBypass = reference.valueTreeState.getParameter ("bypass");

    // Bypass engaged at 12 000 and released at 30 000 (block starts in both runs): the crossfade
    // and its latency-aligned delay run across slice edges exactly as across block edges.
    const auto toggle = [] (juce::AudioProcessorParameter* parameter)
    {
        return [parameter] (int start)
        {
            if (start == 12'000)
                parameter->setValueNotifyingHost (1.0f);
            else if (start == 30'000)
                parameter->setValueNotifyingHost (0.0f);
        };
    };

    // The reference runs in 200-sample blocks. 12 000 and 30 000 are multiples of 200, so the
    // toggles fall on block starts there too.
    const auto expected = processInBlocks (reference, input, { 200 }, toggle (referenceBypass));

    auto buffer = input;
    juce::MidiBuffer midi;
    size_t allocations = 0;

    // Three blocks of 12 000, 18 000 and 18 000 samples, each far longer than the prepared 256,
    // with the toggles at their starts.
    for (const auto& [start, length] : { std::pair { 0, 12'000 }, { 12'000, 18'000 }, { 30'000, 18'000 } })
    {
        toggle (bypass) (start);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, start, length);
        // The counter covers only the processBlock call.
        const test::AllocationCounter counter;
        processor.processBlock (view, midi);
        allocations += counter.count();
    }

    // The allocation check is made only where counting works.
    if (test::allocationCountingAvailable)
    {
        EXPECT_EQ (allocations, 0u);
    }

    // Slicing leaves the prepared size at 256; the long blocks do not grow it.
    EXPECT_EQ (processor.getPreparedBlockSize(), 256);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (test::maxDifference (buffer, ch, expected, ch), 0.0f) << "channel " << ch;

    // While bypassed the output is the input delayed by the reported latency.
    const auto latency = processor.getLatencySamples();
    ASSERT_GT (latency, 0);
    float worst = 0.0f;

    // 20 000..25 000 lies well inside the bypassed span 12 000..30 000, past the crossfade.
    for (int i = 20'000; i < 25'000; ++i)
        worst = juce::jmax (worst, std::abs (buffer.getSample (0, i) - input.getSample (0, i - latency)));

    EXPECT_EQ (worst, 0.0f);
}

} // namespace
} // namespace vorel
