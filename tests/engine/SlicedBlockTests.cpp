// The signal path's buffers hold a fixed slice, whatever maximum block a host announces, and
// longer blocks run in slices. Nobody may hear where a block was cut: the output is the same bit
// for bit whether the buffers held the whole block or a slice of it, whatever the host announced
// and however long its blocks are, and the audio thread allocates nothing for any of it.

#include "SignalPath.h"
#include "ParameterValues.h"
#include "SignalPathSettingsReader.h"
#include "VorelProcessor.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace vorel
{
namespace
{
constexpr double slicedRate = 48000.0;
constexpr int length = 216'000;
constexpr int quietStart = 70'000, silenceStart = 100'000, silenceEnd = 130'000;

/** Two tones loud enough to compress; then the same 150 dB down, where the oversamplers' filter
    memories hover about the size at which they are snapped to zero (so where a block is cut
    would show); then silence, into which they decay; then the loud tones again. */
juce::AudioBuffer<float> tonesWithAGap()
{
    juce::AudioBuffer<float> buffer (2, length);
    const auto twoPi = juce::MathConstants<double>::twoPi;

    for (int i = 0; i < length; ++i)
    {
        const auto level = i < quietStart || i >= silenceEnd ? 1.0 : (i < silenceStart ? 3.0e-8 : 0.0);
        buffer.setSample (0, i, (float) (level * 0.7 * std::sin (twoPi * 220.0 * i / slicedRate)));
        buffer.setSample (1, i, (float) (level * 0.5 * std::sin (twoPi * 330.0 * i / slicedRate + 0.3)));
    }

    return buffer;
}

/** A kick-like burst every 90 ms for the sidechain bus. */
juce::AudioBuffer<float> bursts()
{
    juce::AudioBuffer<float> buffer (2, length);

    for (int i = 0; i < length; ++i)
    {
        const auto since = std::fmod (i / slicedRate, 0.09);
        const auto v = std::exp (-since / 0.03) * std::sin (juce::MathConstants<double>::twoPi * 70.0 * since);
        buffer.setSample (0, i, (float) (0.9 * v));
        buffer.setSample (1, i, (float) (0.6 * v));
    }

    return buffer;
}

/** What a render changes between blocks: a parameter by real value, or the oversampling. */
struct Step
{
    int at;         // applied before the first block that starts here or later
    const char* id; // a parameter, or "os" / "detOs" for the options
    float value;
};

/** The changes every render makes, at whatever block starts follow these samples: the
    oversampling switch (fades timed to a block's end), bypass in and out (a crossfade and a
    latency-aligned delay), a new look-ahead (a crossfade of the lines and a new latency), the
    saturator's drive glide and the gain smoothers. */
const std::vector<Step> steps {
    { 30'000, "os", 3.0f },        { 50'000, "bypass", 1.0f },      { 60'000, "bypass", 0.0f },
    { 100'000, "lookMode", 5.0f }, { 120'000, "saturation", 0.8f }, { 120'000, "input", 16.0f },
    { 150'000, "os", 1.0f },       { 150'000, "detOs", 1.0f },      { 180'000, "mix", 60.0f },
};

struct SlicedCase
{
    const char* name;
    int osMode;
    bool detectorOversampled;
    std::vector<std::pair<const char*, float>> parameters;
    bool sidechain = false;
};

void PrintTo (const SlicedCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::vector<SlicedCase> cases {
    { "Linked2x", 1, false, { { "input", 10.0f } } },
    { "DetectorOversampled8x", 3, true, { { "input", 10.0f }, { "scHpf", 150.0f } } },
    { "MidSide4xWithFilters", 2, false, { { "input", 12.0f }, { "stereoMode", 2.0f }, { "scEqGain2", 6.0f } } },
    { "DualMono1x", 0, false, { { "input", 12.0f }, { "inputB", 6.0f }, { "stereoMode", 1.0f } } },
    { "ExternalSidechain1x", 0, false, { { "scSource", 1.0f }, { "lookMode", 3.0f } }, true },
};

/** Applies the steps due by `start` (each once) through `apply`. */
class StepPlayer
{
public:
    explicit StepPlayer (std::function<void (const Step&)> applyStep) : apply (std::move (applyStep)) {}

    void before (int start)
    {
        while (next < steps.size() && steps[next].at <= start)
            apply (steps[next++]);
    }

private:
    std::function<void (const Step&)> apply;
    size_t next = 0;
};

//==============================================================================
// The signal path on its own: buffers holding the whole block (the path as it ran before it had
// a slice of its own) against buffers of the default slice.
struct PathRender
{
    juce::AudioBuffer<float> output;
    std::vector<SignalPathResults> results; // one per block
};

PathRender renderPath (const SlicedCase& c, int blockSize, int sliceLength)
{
    ParameterValues parameters (slicedRate);
    int osMode = c.osMode;
    bool detectorOversampled = c.detectorOversampled;

    for (const auto& [id, value] : c.parameters)
        parameters.set (id, value);

    auto path = std::make_unique<SignalPath>();
    path->prepare (slicedRate, blockSize, 2, readSignalPathSettings (parameters, osMode, detectorOversampled), sliceLength);

    StepPlayer player (
        [&] (const Step& step)
        {
            if (juce::String (step.id) == "os")
                osMode = (int) step.value;
            else if (juce::String (step.id) == "detOs")
                detectorOversampled = step.value != 0.0f;
            else
                parameters.set (step.id, step.value);
        });

    PathRender render;
    render.output = tonesWithAGap();
    auto keys = bursts();

    for (int start = 0; start < length; start += blockSize)
    {
        const auto n = juce::jmin (blockSize, length - start);
        player.before (start);
        juce::AudioBuffer<float> main (render.output.getArrayOfWritePointers(), 2, start, n);
        juce::AudioBuffer<float> sidechain (keys.getArrayOfWritePointers(), c.sidechain ? 2 : 0, start, n);
        render.results.push_back (
            path->process (readSignalPathSettings (parameters, osMode, detectorOversampled), main, sidechain));
    }

    return render;
}

class SlicedPath : public testing::TestWithParam<SlicedCase>
{
};

TEST_P (SlicedPath, SoundsAndMeasuresAsTheWholeBlockDoes)
{
    // Longer than a slice: a multiple of it, an odd length, and the longest block hosts announce;
    // in slices of the default length and of an odd one.
    for (const auto& [blockSize, sliceLength] : { std::pair { 4096, SignalPath::defaultSliceLength },
                                                  { 8 * SignalPath::defaultSliceLength + 37, SignalPath::defaultSliceLength },
                                                  { 65536, SignalPath::defaultSliceLength },
                                                  { 4096, 100 } })
    {
        SCOPED_TRACE ("block " + std::to_string (blockSize) + ", slice " + std::to_string (sliceLength));
        const auto whole = renderPath (GetParam(), blockSize, blockSize);
        const auto sliced = renderPath (GetParam(), blockSize, sliceLength);

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (test::maxDifference (sliced.output, ch, whole.output, ch), 0.0f) << "channel " << ch;

        // The results cover the whole block, not its last slice: maxima exactly, levels (summed
        // over the slices instead of at once) to rounding.
        ASSERT_EQ (sliced.results.size(), whole.results.size());

        for (size_t b = 0; b < whole.results.size(); ++b)
        {
            const auto& s = sliced.results[b];
            const auto& w = whole.results[b];
            EXPECT_TRUE (s.processed);
            EXPECT_EQ (s.latencyChanged, w.latencyChanged) << "block " << b;
            EXPECT_EQ (s.wantedLatency, w.wantedLatency) << "block " << b;

            for (size_t c = 0; c < 2; ++c)
            {
                EXPECT_EQ (s.inputPeak[c], w.inputPeak[c]) << "block " << b;
                EXPECT_EQ (s.outputPeak[c], w.outputPeak[c]) << "block " << b;
                EXPECT_EQ (s.gainReductionDb[c], w.gainReductionDb[c]) << "block " << b;
                EXPECT_EQ (s.limitAmountDb[c], w.limitAmountDb[c]) << "block " << b;
                EXPECT_NEAR (s.inputRms[c], w.inputRms[c], 1.0e-12 * (1.0 + w.inputRms[c])) << "block " << b;
                EXPECT_NEAR (s.outputRms[c], w.outputRms[c], 1.0e-12 * (1.0 + w.outputRms[c])) << "block " << b;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Settings, SlicedPath, testing::ValuesIn (cases),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// The processor as a host drives it: the announced maximum changes nothing of the output, at any
// block size, and no block allocates, not even one longer than the announced maximum.
struct ProcessorRender
{
    juce::AudioBuffer<float> output;
    size_t allocations = 0;
};

ProcessorRender renderProcessor (const SlicedCase& c, int announced, int blockSize)
{
    test::ProcessorRig rig (slicedRate, announced, 2, c.sidechain ? 2 : 0);

    for (const auto& [id, value] : c.parameters)
        rig.set (id, value);

    rig.processor.options.osMode.store (c.osMode);
    rig.processor.options.detOs.store (c.detectorOversampled ? 1 : 0);
    rig.prepare();

    StepPlayer player (
        [&] (const Step& step)
        {
            if (juce::String (step.id) == "os")
                rig.processor.options.osMode.store ((int) step.value);
            else if (juce::String (step.id) == "detOs")
                rig.processor.options.detOs.store ((int) step.value);
            else
                rig.set (step.id, step.value);
        });

    const auto input = tonesWithAGap();
    const auto keys = bursts();
    const auto channels = c.sidechain ? 4 : 2;
    juce::AudioBuffer<float> hostBuffer (channels, blockSize);
    juce::MidiBuffer midi;
    ProcessorRender render;
    render.output.setSize (2, length);

    for (int start = 0; start < length; start += blockSize)
    {
        const auto n = juce::jmin (blockSize, length - start);
        player.before (start);
        juce::AudioBuffer<float> block (hostBuffer.getArrayOfWritePointers(), channels, n);

        for (int ch = 0; ch < 2; ++ch)
        {
            block.copyFrom (ch, 0, input, ch, start, n);

            if (c.sidechain)
                block.copyFrom (2 + ch, 0, keys, ch, start, n);
        }

        {
            const test::AllocationCounter counter;
            rig.processor.processBlock (block, midi);
            render.allocations += counter.count();
        }

        for (int ch = 0; ch < 2; ++ch)
            render.output.copyFrom (ch, start, block, ch, 0, n);
    }

    return render;
}

class AnnouncedMaximum : public testing::TestWithParam<SlicedCase>
{
};

TEST_P (AnnouncedMaximum, ChangesNothingOfTheOutputAtAnyBlockSize)
{
    // A maximum below the slice (the buffers then hold that much), the usual one and the largest;
    // blocks shorter and longer than each.
    for (const int blockSize : { 1, 37, 512, 4096, 65536 })
    {
        SCOPED_TRACE ("block " + std::to_string (blockSize));
        const auto reference = renderProcessor (GetParam(), 512, blockSize);

        for (const int announced : { 64, 512, 65536 })
        {
            SCOPED_TRACE ("announced " + std::to_string (announced));
            const auto render = announced == 512 ? reference : renderProcessor (GetParam(), announced, blockSize);

            for (int ch = 0; ch < 2; ++ch)
                EXPECT_EQ (test::maxDifference (render.output, ch, reference.output, ch), 0.0f) << "channel " << ch;

            if (test::allocationCountingAvailable)
            {
                EXPECT_EQ (render.allocations, 0u);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Settings, AnnouncedMaximum, testing::ValuesIn (cases),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST (AnnouncedMaximum, LongBlocksMeterTheWholeBlock)
{
    // A block many slices long whose loud part lies in its first slice only: the meters and the
    // gain reduction the host sees are the block's, not those of its silent last slice.
    test::ProcessorRig rig (slicedRate, 65536);
    rig.set ("input", 12.0f);
    rig.prepare();

    auto block = test::sine (2, 16384, slicedRate, 300.0, -3.0);

    for (int ch = 0; ch < 2; ++ch)
        block.clear (ch, 512, block.getNumSamples() - 512);

    juce::MidiBuffer midi;
    rig.processor.processBlock (block, midi);

    const auto& meters = rig.processor.meters.channels[0];
    EXPECT_NEAR (meters.inputPeakDb.load(), -3.0f, 0.05f);
    EXPECT_GT (meters.outputPeakDb.load(), -30.0f);
    EXPECT_GT (meters.gainReductionDb.load(), 1.0f);

    // The input's RMS over the whole block: the sine's -6 dB RMS, over 1/32 of the block.
    const auto expectedRmsDb = -3.0f - 3.0103f + 20.0f * std::log10 (std::sqrt (512.0f / 16384.0f));
    EXPECT_NEAR (meters.inputRmsDb.load(), expectedRmsDb, 0.1f);
}

} // namespace
} // namespace vorel
