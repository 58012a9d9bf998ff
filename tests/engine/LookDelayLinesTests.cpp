#include "LookDelayLines.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

// The block form of the look lines against the frame-by-frame form: every output equal, and the
// two objects still equal afterwards (lines, write index, crossfade), for delays up to the mask,
// blocks shorter and longer than the line, a crossfade starting between blocks and inputs that
// share arrays the way the processor passes them.

namespace vorel
{
namespace
{

constexpr double lineRate = 48000.0; // a 1024-sample line and a 240-sample crossfade

enum class Sharing
{
    none,            // four separate inputs
    detectorIsAudio, // d0 == s0, d1 == s1
    oneChannel       // all four the same array
};

struct Inputs
{
    std::vector<float> a, b, c, d; // backing arrays; the pointers below pick from them
    const float* d0;
    const float* d1;
    const float* s0;
    const float* s1;
};

Inputs makeInputs (int length, Sharing sharing, unsigned seed)
{
    Inputs in;
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);

    for (auto* v : { &in.a, &in.b, &in.c, &in.d })
    {
        v->resize ((size_t) length);
        std::generate (v->begin(), v->end(), [&] { return dist (rng); });
    }

    in.d0 = in.a.data();
    in.d1 = sharing == Sharing::oneChannel ? in.a.data() : in.b.data();
    in.s0 = sharing == Sharing::none ? in.c.data() : in.a.data();
    in.s1 = sharing == Sharing::none ? in.d.data() : in.d1;
    return in;
}

struct Outputs
{
    explicit Outputs (int length) : e0 ((size_t) length), e1 ((size_t) length), t0 ((size_t) length), t1 ((size_t) length) {}
    std::vector<float> e0, e1, t0, t1;
};

/** First index where the two differ (compared with ==), -1 when none does. */
int firstDifferentSample (const std::vector<float>& x, const std::vector<float>& y)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (! (x[i] == y[i]))
            return (int) i;

    return -1;
}

void expectSame (const Outputs& block, const Outputs& frames, const std::string& what)
{
    EXPECT_EQ (firstDifferentSample (block.e0, frames.e0), -1) << what << ": detector 0";
    EXPECT_EQ (firstDifferentSample (block.e1, frames.e1), -1) << what << ": detector 1";
    EXPECT_EQ (firstDifferentSample (block.t0, frames.t0), -1) << what << ": audio 0";
    EXPECT_EQ (firstDifferentSample (block.t1, frames.t1), -1) << what << ": audio 1";
}

void processFrames (LookDelayLines& lines, const Inputs& in, Outputs& out, int start, int n)
{
    for (int i = start; i < start + n; ++i)
        lines.process (in.d0[i], in.d1[i], in.s0[i], in.s1[i], out.e0[(size_t) i], out.e1[(size_t) i], out.t0[(size_t) i],
                       out.t1[(size_t) i]);
}

using LineCase = std::tuple<int /* delay, -1 for the mask */, int /* block length */, Sharing>;

class LookLinesBlock : public ::testing::TestWithParam<LineCase>
{
};

TEST_P (LookLinesBlock, EqualsFrameByFrameThroughACrossfadeAndAfter)
{
    const auto [delayParam, blockLength, sharing] = GetParam();

    LookDelayLines block, frames;
    block.prepare (lineRate);
    frames.prepare (lineRate);
    const auto size = block.size();
    ASSERT_EQ (size, 1024);
    const auto mask = size - 1;
    const auto delay = delayParam < 0 ? mask : delayParam;
    const auto other = mask - delay; // never equal to delay: the change below always fades

    // Long enough to fill the line several times; the delays change after one line and a bit,
    // which lands between blocks, and again just after (that request waits out the crossfade).
    const auto length = 4 * size + 13;
    const auto firstChange = size + size / 5, secondChange = firstChange + 100;
    const auto in = makeInputs (length, sharing, 17u + (unsigned) delay);
    Outputs byBlock (length), byFrame (length);
    bool sawCrossfade = false;

    {
        test::AllocationCounter counter;

        for (int start = 0; start < length; start += blockLength)
        {
            const auto n = std::min (blockLength, length - start);
            const auto ahead = start < firstChange ? delay : (start < secondChange ? other : delay);
            const auto behind = start < firstChange ? other : (start < secondChange ? delay : delay / 2);
            block.setBlockDelays (ahead, behind);
            frames.setBlockDelays (ahead, behind);
            sawCrossfade = sawCrossfade || block.isCrossfading();

            block.processBlock (in.d0 + start, in.d1 + start, in.s0 + start, in.s1 + start, byBlock.e0.data() + start,
                                byBlock.e1.data() + start, byBlock.t0.data() + start, byBlock.t1.data() + start, n);
            processFrames (frames, in, byFrame, start, n);
            ASSERT_EQ (block.isCrossfading(), frames.isCrossfading()) << "block at " << start;
        }

        if (test::allocationCountingAvailable)
        {
            EXPECT_EQ (counter.count(), 0u);
        }
    }

    EXPECT_TRUE (sawCrossfade);
    expectSame (byBlock, byFrame, "during");

    // Both continue frame by frame through one more change: any difference left in the lines, the
    // write index or the crossfade shows up here.
    const auto tail = makeInputs (2 * size, Sharing::none, 99u);
    Outputs tailBlock (2 * size), tailFrames (2 * size);
    block.setBlockDelays (other, other);
    frames.setBlockDelays (other, other);
    processFrames (block, tail, tailBlock, 0, 2 * size);
    processFrames (frames, tail, tailFrames, 0, 2 * size);
    expectSame (tailBlock, tailFrames, "after");
}

std::string lineCaseName (const ::testing::TestParamInfo<LineCase>& info)
{
    const auto delay = std::get<0> (info.param);
    const auto sharing = std::get<2> (info.param);
    return (delay < 0 ? std::string ("mask") : "delay" + std::to_string (delay)) + "_block"
           + std::to_string (std::get<1> (info.param))
           + (sharing == Sharing::none              ? "_separate"
              : sharing == Sharing::detectorIsAudio ? "_detectorIsAudio"
                                                    : "_oneChannel");
}

INSTANTIATE_TEST_SUITE_P (DelaysBlocksAndSharing, LookLinesBlock,
                          ::testing::Combine (::testing::Values (0, 1, 37, 1024 - 256, -1),
                                              ::testing::Values (1, 7, 256, 1000, 1500),
                                              ::testing::Values (Sharing::none, Sharing::detectorIsAudio, Sharing::oneChannel)),
                          lineCaseName);

// A block that starts inside a crossfade and outlasts it: the first frames blend, the rest are
// copied, and the seam between the two is where an off-by-one would sit.
TEST (LookLinesBlockSeam, BlockOutlastingACrossfadeMatchesAtTheSeam)
{
    LookDelayLines block, frames;
    block.prepare (lineRate);
    frames.prepare (lineRate);
    const auto fade = LookDelayLines::crossfadeLengthFor (lineRate);
    const auto length = 3 * block.size();
    const auto in = makeInputs (length, Sharing::none, 5u);
    Outputs byBlock (length), byFrame (length);

    for (auto* lines : { &block, &frames })
        lines->setBlockDelays (300, 10);

    block.processBlock (in.d0, in.d1, in.s0, in.s1, byBlock.e0.data(), byBlock.e1.data(), byBlock.t0.data(), byBlock.t1.data(),
                        1500);
    processFrames (frames, in, byFrame, 0, 1500);

    for (auto* lines : { &block, &frames })
        lines->setBlockDelays (20, 600);

    ASSERT_TRUE (block.isCrossfading());
    const auto n = length - 1500;
    ASSERT_GT (n, fade);
    block.processBlock (in.d0 + 1500, in.d1 + 1500, in.s0 + 1500, in.s1 + 1500, byBlock.e0.data() + 1500,
                        byBlock.e1.data() + 1500, byBlock.t0.data() + 1500, byBlock.t1.data() + 1500, n);
    processFrames (frames, in, byFrame, 1500, n);
    EXPECT_FALSE (block.isCrossfading());
    expectSame (byBlock, byFrame, "seam");

    // The crossfade really blended: inside it the audio is neither the old nor the new delay alone.
    const auto mid = 1500 + fade / 2;
    EXPECT_NE (byBlock.t0[(size_t) mid], in.s0[mid - 20]);
    EXPECT_NE (byBlock.t0[(size_t) mid], in.s0[mid - 300]);
}

// Without delays the signal path reads its inputs directly and only writes the lines; while the
// detector is fed the audio itself, only the audio lines are written and the detector lines catch
// up before they are next used. The history so kept must be what a delay taken later fades to and
// reads: the same outputs as the frame form through zero delays (detector fed the audio), look-ahead
// and look-behind with an external key, zero again (the audio), and the longest delays with the key.
class LookLinesPassThrough : public ::testing::TestWithParam<int>
{
};

TEST_P (LookLinesPassThrough, WritingOnlyKeepsTheHistoryALaterDelayReads)
{
    const auto blockLength = GetParam();
    LookDelayLines block, frames;
    block.prepare (lineRate);
    frames.prepare (lineRate);
    const auto size = block.size();
    const auto length = 5 * size + 29;
    const auto in = makeInputs (length, Sharing::none, 23u); // a, b: the audio; c, d: a key
    Outputs byBlock (length), byFrame (length);
    int passedThrough = 0;

    struct Phase
    {
        int ahead, behind;
        bool keyed;
    };

    const auto phaseAt = [size] (int start) -> Phase
    {
        if (start < size + 100)
            return { 0, 0, false };
        if (start < 2 * size + 300)
            return { 37, 5, true };
        if (start < 4 * size)
            return { 0, 0, false };
        return { size - 1, size / 2, true };
    };

    for (int start = 0; start < length; start += blockLength)
    {
        const auto n = std::min (blockLength, length - start);
        const auto phase = phaseAt (start);
        const auto* s0 = in.a.data() + start;
        const auto* s1 = in.b.data() + start;
        const auto* d0 = phase.keyed ? in.c.data() + start : s0;
        const auto* d1 = phase.keyed ? in.d.data() + start : s1;
        block.setBlockDelays (phase.ahead, phase.behind);
        frames.setBlockDelays (phase.ahead, phase.behind);

        if (block.passesThrough())
        {
            ++passedThrough;
            block.writeOnly (d0, d1, s0, s1, n);

            for (auto [from, to] : { std::pair { d0, &byBlock.e0 }, std::pair { d1, &byBlock.e1 }, std::pair { s0, &byBlock.t0 },
                                     std::pair { s1, &byBlock.t1 } })
                std::copy_n (from, n, to->begin() + start);
        }
        else
        {
            block.processBlock (d0, d1, s0, s1, byBlock.e0.data() + start, byBlock.e1.data() + start, byBlock.t0.data() + start,
                                byBlock.t1.data() + start, n);
        }

        for (int i = 0; i < n; ++i)
            frames.process (d0[i], d1[i], s0[i], s1[i], byFrame.e0[(size_t) (start + i)], byFrame.e1[(size_t) (start + i)],
                            byFrame.t0[(size_t) (start + i)], byFrame.t1[(size_t) (start + i)]);
    }

    EXPECT_GT (passedThrough, 0);
    expectSame (byBlock, byFrame, "pass-through");

    // Once their crossfade is over, the longest delays read what was written while passing
    // through, the detector's too: the audio, as the detector was fed then.
    const auto changedAt = (4 * size + blockLength - 1) / blockLength * blockLength;
    const auto passingSince = (2 * size + 300 + blockLength - 1) / blockLength * blockLength;
    const auto probe = changedAt + 300;
    ASSERT_LT (probe, length);
    ASSERT_GE (probe - (size - 1), passingSince);
    ASSERT_GE (probe - size / 2, passingSince);
    EXPECT_EQ (byBlock.t0[(size_t) probe], in.a[(size_t) (probe - (size - 1))]);
    EXPECT_EQ (byBlock.e1[(size_t) probe], in.b[(size_t) (probe - size / 2)]);
}

INSTANTIATE_TEST_SUITE_P (BlockLengths, LookLinesPassThrough, ::testing::Values (1, 7, 256, 1500));

} // namespace
} // namespace vorel
