/*
 * Proves that HalfBandOversampler reproduces the framework's oversamplers bit for bit. makeLanes
 * builds four lanes of noise, music-like or impulse input. runOurs and runFramework feed the lanes
 * through in blocks whose sizes cycle through a pattern, record the wet lanes right after
 * up-sampling, shape them in place with one shared float curve, and collect every lane after
 * down-sampling. expectIdentical then compares the two runs lane by lane. Further tests cover mono
 * use, up-only use, lane-selective reset, allocation during processing and the per-lane non-finite
 * flags.
 */
#include "HalfBandOversampler.h"
#include "Oversamplers.h"
#include "render/TestSignal.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

// Our four-lane oversampler against the framework's oversamplers built by createOversampler (the
// ones the processor runs today): every sample compared bit for bit, up and down, for the wet
// lanes (shaped at the high rate in between) and the dry lanes (straight up and down).

namespace vorel
{
namespace
{

// Upper bound on any block size; both oversamplers are prepared for it, and no pattern below
// exceeds it.
constexpr int maxBlock = 512;
// Length of every lane; the last block of a run is cut short to fit, so 6000 need not be a
// multiple of any block size.
constexpr int signalLength = 6000;

using Lanes = std::array<std::vector<float>, 4>; // wet L, wet R, dry L, dry R

enum class Source
{
    noise,
    music,
    impulses
};

// Fills all four lanes with SIGNALLEN samples of the chosen source; a fixed random seed makes
// every run reproducible.
Lanes makeLanes (Source source)
{
    Lanes lanes;

    for (auto& lane : lanes)
        lane.assign ((size_t) signalLength, 0.0f);

    if (source == Source::noise)
    {
        juce::Random random (77);

        for (auto& lane : lanes)
            for (auto& x : lane)
                x = random.nextFloat() * 2.0f - 1.0f;
    }
    else if (source == Source::music)
    {
        const auto wet = tools::makeMusicLikeSignal (48000.0, (double) signalLength / 48000.0, 3);
        const auto dry = tools::makeMusicLikeSignal (48000.0, (double) signalLength / 48000.0, 4);

        for (int c = 0; c < 2; ++c)
        {
            // Only the first two channels of each music-like signal are used: the wet pair from
            // one, the dry pair from the other.
            std::copy_n (wet.getReadPointer (c), signalLength, lanes[(size_t) c].begin());
            std::copy_n (dry.getReadPointer (c), signalLength, lanes[(size_t) c + 2].begin());
        }
    }
    else
    {
        // Lone impulses whose tails decay through the range the filters snap to zero.
        for (size_t lane = 0; lane < 4; ++lane)
            for (size_t at = lane * 3; at < (size_t) signalLength; at += 2500)
                lanes[lane][at] = lane % 2 == 0 ? 1.0f : -0.5f;
    }

    return lanes;
}

// What the processor does at the high rate, in floats, so both sides get the same numbers.
float shape (float x) noexcept
{
    // Both sides shape with this same float function, so any mismatch comes from the oversamplers
    // alone.
    return std::tanh (2.0f * x);
}

/** Index of the first sample whose bits differ, or -1. */
long firstMismatch (const std::vector<float>& a, const std::vector<float>& b)
{
    // A length difference counts as a mismatch at index 0.
    if (a.size() != b.size())
        return 0;

    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            return (long) i;

    return -1;
}

std::string describe (const std::vector<float>& ours, const std::vector<float>& theirs)
{
    const auto at = firstMismatch (ours, theirs);

    if (at < 0)
        return "identical";

    if ((size_t) at >= ours.size() || (size_t) at >= theirs.size())
        return "lengths differ: " + std::to_string (ours.size()) + " vs " + std::to_string (theirs.size());

    return "first mismatch at " + std::to_string (at) + ": ours " + std::to_string (ours[(size_t) at]) + ", framework's "
           + std::to_string (theirs[(size_t) at]);
}

// Mixes sizes of 1, odd sizes, the full 512, one short of it and an empty block of 0; together
// they sum to 1548, so 6000 samples cycle through the list almost four times.
const std::vector<int> varyingBlocks { 1, 5, 64, 0, 333, 512, 17, 2, 100, 511, 3 };

/** Runs the whole signal through in blocks (cycling through `blocks`); collects the up-sampled
    wet lanes (before shaping) and the outputs of all lanes. */
struct Run
{
    // Only the wet lanes are recorded here, at the high rate and before shaping, concatenated
    // across blocks.
    std::array<std::vector<float>, 2> up;
    Lanes out;
};

// Uses two separate framework oversamplers, one for the wet pair and one for the dry pair, since
// each framework oversampler carries only `channels` channels.
Run runFramework (int stages, const Lanes& in, const std::vector<int>& blocks, int channels)
{
    auto wet = createOversampler (channels, stages);
    auto dry = createOversampler (channels, stages);
    wet->initProcessing ((size_t) maxBlock);
    dry->initProcessing ((size_t) maxBlock);

    Run run;
    juce::AudioBuffer<float> wetBuffer (channels, maxBlock), dryBuffer (channels, maxBlock);

    for (int start = 0, b = 0; start < signalLength; ++b)
    {
        // The block index wraps around the pattern, and the final block is clipped to the samples
        // that remain.
        const auto n = std::min (blocks[(size_t) b % blocks.size()], signalLength - start);

        for (int c = 0; c < channels; ++c)
        {
            wetBuffer.copyFrom (c, 0, in[(size_t) c].data() + start, n);
            dryBuffer.copyFrom (c, 0, in[(size_t) c + 2].data() + start, n);
        }

        juce::dsp::AudioBlock<float> wetBlock (wetBuffer.getArrayOfWritePointers(), (size_t) channels, (size_t) n);
        juce::dsp::AudioBlock<float> dryBlock (dryBuffer.getArrayOfWritePointers(), (size_t) channels, (size_t) n);
        auto up = wet->processSamplesUp (wetBlock);

        for (int c = 0; c < channels; ++c)
        {
            auto* x = up.getChannelPointer ((size_t) c);
            run.up[(size_t) c].insert (run.up[(size_t) c].end(), x, x + up.getNumSamples());

            for (size_t i = 0; i < up.getNumSamples(); ++i)
                x[i] = shape (x[i]);
        }

        // Down-sampling writes back into wetBlock, which aliases wetBuffer, so the copy below
        // reads the output in place of the input.
        wet->processSamplesDown (wetBlock);
        // The dry lanes go straight up and down with no shaping between.
        dry->processSamplesUp (dryBlock);
        dry->processSamplesDown (dryBlock);

        for (int c = 0; c < channels; ++c)
        {
            run.out[(size_t) c].insert (run.out[(size_t) c].end(), wetBuffer.getReadPointer (c),
                                        wetBuffer.getReadPointer (c) + n);
            run.out[(size_t) c + 2].insert (run.out[(size_t) c + 2].end(), dryBuffer.getReadPointer (c),
                                            dryBuffer.getReadPointer (c) + n);
        }

        start += n;
    }

    return run;
}

// One HalfBandOversampler carries all four lanes; in mono the right-hand pointers are null, so
// only lanes 0 and 2 are touched.
Run runOurs (HalfBandOversampler& oversampler, const Lanes& in, const std::vector<int>& blocks, int channels)
{
    Run run;
    Lanes out;

    for (auto& lane : out)
        lane.assign ((size_t) signalLength, 0.0f);

    const auto factor = oversampler.getFactor();

    for (int start = 0, b = 0; start < signalLength; ++b)
    {
        const auto n = std::min (blocks[(size_t) b % blocks.size()], signalLength - start);
        const auto at = [&] (const std::vector<float>& lane) { return lane.data() + start; };
        const auto outAt = [&] (std::vector<float>& lane) { return lane.data() + start; };

        oversampler.processUp (at (in[0]), channels > 1 ? at (in[1]) : nullptr, at (in[2]), channels > 1 ? at (in[3]) : nullptr,
                               n);

        for (int c = 0; c < channels; ++c)
        {
            // wet(c) is the high-rate buffer of lane c, holding n × factor samples; for example, n
            // = 17 at factor 4 gives 68 samples.
            auto* x = oversampler.wet (c);
            run.up[(size_t) c].insert (run.up[(size_t) c].end(), x, x + n * factor);

            for (int i = 0; i < n * factor; ++i)
                x[i] = shape (x[i]);
        }

        // Writes straight into the output lanes at the block's start, so block boundaries need no
        // copying.
        oversampler.processDown (outAt (out[0]), channels > 1 ? outAt (out[1]) : nullptr, outAt (out[2]),
                                 channels > 1 ? outAt (out[3]) : nullptr, n);
        start += n;
    }

    // Copies only the used lanes, leaving the rest of run.out empty just as runFramework does, so
    // mono comparisons never see lanes nobody filled.
    for (int c = 0; c < channels; ++c)
    {
        run.out[(size_t) c] = out[(size_t) c];
        run.out[(size_t) c + 2] = out[(size_t) c + 2];
    }

    return run;
}

void expectIdentical (const Run& ours, const Run& theirs, int channels)
{
    // Indexed by lane number: 0 and 1 wet, 2 and 3 dry, as in Lanes.
    const char* names[] = { "wet left", "wet right", "dry left", "dry right" };

    for (int c = 0; c < channels; ++c)
    {
        EXPECT_EQ (firstMismatch (ours.up[(size_t) c], theirs.up[(size_t) c]), -1)
            << "up, " << names[c] << ": " << describe (ours.up[(size_t) c], theirs.up[(size_t) c]);

        // Lane c is the wet output and c + 2 the dry output of the same channel.
        for (const auto lane : { c, c + 2 })
            EXPECT_EQ (firstMismatch (ours.out[(size_t) lane], theirs.out[(size_t) lane]), -1)
                << "down, " << names[lane] << ": " << describe (ours.out[(size_t) lane], theirs.out[(size_t) lane]);
    }
}

//==============================================================================
struct BlockPattern
{
    const char* name;
    std::vector<int> sizes;
};

using Case = std::tuple<int, BlockPattern, Source>;

class HalfBandAgainstFramework : public testing::TestWithParam<Case>
{
};

TEST_P (HalfBandAgainstFramework, EverySampleUpAndDownAndTheLatencyMatchBitForBit)
{
    const auto [stages, blocks, source] = GetParam();
    const auto in = makeLanes (source);

    HalfBandOversampler ours;
    ours.prepare (stages, maxBlock);
    const auto reference = createOversampler (2, stages);

    // Factor and latency must agree before any sample is compared, or equal samples would mean
    // nothing.
    EXPECT_EQ (ours.getFactor(), (int) reference->getOversamplingFactor());
    EXPECT_EQ (ours.getLatencyInSamples(), reference->getLatencyInSamples());

    expectIdentical (runOurs (ours, in, blocks.sizes, 2), runFramework (stages, in, blocks.sizes, 2), 2);
    // Finite inputs, including impulses whose tails decay towards zero, must never raise a lane's
    // non-finite flag.
    EXPECT_EQ (ours.nonFiniteLanes(), 0u);
}

std::string caseName (const testing::TestParamInfo<Case>& info)
{
    // Indexed by the enum's value, so this list must follow the order of Source.
    const char* sources[] = { "noise", "music", "impulses" };
    return "stages" + std::to_string (std::get<0> (info.param)) + "_" + std::get<1> (info.param).name + "_"
           + sources[(int) std::get<2> (info.param)];
}

// 4 stage counts × 5 block patterns × 3 sources give 60 cases, named for example
// stages2_varying_music.
INSTANTIATE_TEST_SUITE_P (DesignsBlocksAndSignals, HalfBandAgainstFramework,
                          testing::Combine (testing::Values (0, 1, 2, 3),
                                            testing::Values (BlockPattern { "one", { 1 } }, BlockPattern { "seven", { 7 } },
                                                             BlockPattern { "sixtyFour", { 64 } },
                                                             BlockPattern { "full", { 512 } },
                                                             BlockPattern { "varying", varyingBlocks }),
                                            testing::Values (Source::noise, Source::music, Source::impulses)),
                          caseName);

//==============================================================================
class HalfBandDesign : public testing::TestWithParam<int>
{
};

TEST_P (HalfBandDesign, MonoLanesMatchAOneChannelFrameworkOversampler)
{
    const auto in = makeLanes (Source::music);
    HalfBandOversampler ours;
    ours.prepare (GetParam(), maxBlock);

    // With one channel, the right-hand lanes are passed as null pointers and never compared.
    expectIdentical (runOurs (ours, in, varyingBlocks, 1), runFramework (GetParam(), in, varyingBlocks, 1), 1);
}

TEST_P (HalfBandDesign, UpOnlyUseMatchesTheFrameworksUpSampling)
{
    // The detector's way: two lanes up, read at the high rate, never brought down.
    const auto in = makeLanes (Source::noise);
    HalfBandOversampler ours;
    ours.prepare (GetParam(), maxBlock);
    auto reference = createOversampler (2, GetParam());
    reference->initProcessing ((size_t) maxBlock);
    std::array<std::vector<float>, 2> oursUp, theirsUp;
    juce::AudioBuffer<float> buffer (2, maxBlock);

    for (int start = 0, b = 0; start < signalLength; ++b)
    {
        const auto n = std::min (varyingBlocks[(size_t) b % varyingBlocks.size()], signalLength - start);
        // Null dry pointers and no processDown call at all: consecutive processUp calls must carry
        // the filter state on by themselves.
        ours.processUp (in[0].data() + start, in[1].data() + start, nullptr, nullptr, n);

        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, in[(size_t) c].data() + start, n);

        juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), 2, (size_t) n);
        const auto up = reference->processSamplesUp (block);

        for (int c = 0; c < 2; ++c)
        {
            oursUp[(size_t) c].insert (oursUp[(size_t) c].end(), ours.wet (c), ours.wet (c) + n * ours.getFactor());
            theirsUp[(size_t) c].insert (theirsUp[(size_t) c].end(), up.getChannelPointer ((size_t) c),
                                         up.getChannelPointer ((size_t) c) + up.getNumSamples());
        }

        start += n;
    }

    for (size_t c = 0; c < 2; ++c)
        EXPECT_EQ (firstMismatch (oursUp[c], theirsUp[c]), -1) << describe (oursUp[c], theirsUp[c]);
}

// partlyReset has its dry lanes reset and its wet lanes kept after noise, and the test expects
// each lane to follow the matching reference. The dry lanes must match a fresh oversampler, while
// the wet lanes must match a twin that ran noise then music with no reset.
TEST_P (HalfBandDesign, ResetLeavesNoTraceAndResetsOnlyTheLanesAsked)
{
    const auto music = makeLanes (Source::music);
    const auto noise = makeLanes (Source::noise);
    const std::vector<int> blocks { 128 };

    HalfBandOversampler fresh, reused, partlyReset;
    fresh.prepare (GetParam(), maxBlock);
    reused.prepare (GetParam(), maxBlock);
    partlyReset.prepare (GetParam(), maxBlock);

    const auto afterNoise = runOurs (partlyReset, noise, blocks, 2);
    const auto straightOn = [&]
    {
        HalfBandOversampler twin;
        twin.prepare (GetParam(), maxBlock);
        runOurs (twin, noise, blocks, 2);
        return runOurs (twin, music, blocks, 2);
    }();

    runOurs (reused, noise, blocks, 2);
    reused.reset();
    partlyReset.reset (HalfBandOversampler::dryLanes);

    const auto clean = runOurs (fresh, music, blocks, 2);
    const auto afterReset = runOurs (reused, music, blocks, 2);
    const auto afterPartialReset = runOurs (partlyReset, music, blocks, 2);
    // At zero stages, straightOn and clean are equal, so this check that noise leaves a trace only
    // holds for real filters.
    if (GetParam() > 0) // the pass-through has no memory to clear
    {
        ASSERT_NE (firstMismatch (straightOn.out[0], clean.out[0]), -1) << "the noise must leave a trace to clear";
    }

    for (size_t lane = 0; lane < 4; ++lane)
    {
        EXPECT_EQ (firstMismatch (afterReset.out[lane], clean.out[lane]), -1) << "lane " << lane;
        // Lanes 2 and 3 are dry and were reset, so they match clean; lanes 0 and 1 still carry the
        // noise, so they match straightOn.
        const auto& expected = lane >= 2 ? clean.out[lane] : straightOn.out[lane];
        EXPECT_EQ (firstMismatch (afterPartialReset.out[lane], expected), -1) << "lane " << lane;
    }

    for (size_t c = 0; c < 2; ++c)
        EXPECT_EQ (firstMismatch (afterReset.up[c], clean.up[c]), -1);
}

TEST_P (HalfBandDesign, ProcessingAndResetAllocateNothing)
{
    // Skipped instead of failed, since sanitizer runtimes replace the allocator that the counter
    // hooks into.
    if (! test::allocationCountingAvailable)
        GTEST_SKIP() << "allocation counting is unavailable under sanitizers";

    HalfBandOversampler ours;
    ours.prepare (GetParam(), maxBlock);
    std::vector<float> a (maxBlock, 0.25f), b (maxBlock, -0.25f);

    test::AllocationCounter counter;

    for (const auto n : varyingBlocks)
    {
        // Inputs and outputs share the same two vectors; only allocation is measured here, not the
        // samples.
        ours.processUp (a.data(), b.data(), b.data(), a.data(), n);
        ours.processDown (a.data(), b.data(), b.data(), a.data(), n);
        // A partial reset runs between blocks too, so the lane-selective reset path is checked for
        // allocations as well.
        ours.reset (HalfBandOversampler::wetLanes);
    }

    EXPECT_EQ (counter.count(), 0u);
}

TEST_P (HalfBandDesign, NonFiniteLanesAreReportedAloneAndRecoverAfterTheirReset)
{
    HalfBandOversampler ours;
    ours.prepare (GetParam(), maxBlock);
    std::vector<float> clean (64, 0.5f), poisoned (64, 0.5f), hot (64, 0.5f), out (64);
    poisoned[10] = std::numeric_limits<float>::quiet_NaN();
    std::fill (hot.begin() + 20, hot.begin() + 24, std::numeric_limits<float>::max()); // finite, but overflows the filters

    ours.processUp (clean.data(), clean.data(), poisoned.data(), clean.data(), 64);
    ours.processDown (out.data(), out.data(), out.data(), out.data(), 64);
    // The flag bit equals the lane index: NaN in lane 2 (dry left) gives 0b0100, even at zero
    // stages.
    EXPECT_EQ (ours.nonFiniteLanes(), 0b0100u);

    // Passing the flag mask back as the reset mask clears exactly the lanes that went bad.
    ours.reset (ours.nonFiniteLanes());
    std::vector<float> lanes[4] = { std::vector<float> (64), std::vector<float> (64), std::vector<float> (64),
                                    std::vector<float> (64) };
    // Float max in lane 1 (wet right) is finite at the input; the flag shows only where the
    // filters overflow it.
    ours.processUp (clean.data(), hot.data(), clean.data(), clean.data(), 64);

    // Checked only with filters, since a pass-through hands float max on unchanged and finite.
    if (GetParam() > 0)
    {
        EXPECT_EQ (ours.nonFiniteLanes(), 0b0010u) << "the overflow shows at the high rate already";
    }

    ours.processDown (lanes[0].data(), lanes[1].data(), lanes[2].data(), lanes[3].data(), 64);

    if (GetParam() > 0)
    {
        EXPECT_EQ (ours.nonFiniteLanes(), 0b0010u);
    }

    // After resetting the flagged lanes, clean input must give no flags and only finite output on
    // every lane.
    ours.reset (ours.nonFiniteLanes());
    ours.processUp (clean.data(), clean.data(), clean.data(), clean.data(), 64);
    ours.processDown (lanes[0].data(), lanes[1].data(), lanes[2].data(), lanes[3].data(), 64);
    EXPECT_EQ (ours.nonFiniteLanes(), 0u);

    for (const auto& lane : lanes)
        for (const auto x : lane)
            ASSERT_TRUE (std::isfinite (x));
}

// Each design from zero stages, a pass-through, up to three.
INSTANTIATE_TEST_SUITE_P (Stages, HalfBandDesign, testing::Values (0, 1, 2, 3));

} // namespace
} // namespace vorel
