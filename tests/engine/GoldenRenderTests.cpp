// Every golden case rendered through the engine and compared with its committed reference render
// (tests/fixtures/golden, written by tools/golden/GoldenMain.cpp; regenerate with
// `vorel_golden tests/fixtures/golden` only when a change of sound is intended).

#include "golden/GoldenCases.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <limits>
#include <optional>

namespace vorel::golden
{
// Parameter names in gtest's messages instead of the bytes of the case.
void PrintTo (const GoldenCase& goldenCase, std::ostream* os)
{
    *os << goldenCase.name;
}
} // namespace vorel::golden

namespace
{
using vorel::golden::GoldenCase;

// The tolerances, here and nowhere else. A render must stay within maxAbsoluteDifference of the
// reference at every sample AND have a signal-to-difference ratio of at least minimumSnrDb. The
// references come from the per-sample double engine; the vectorised one computes the level and
// the saturator's curve with other (float or vector) arithmetic, which may move the last bits of
// a sample, never more than this. Widening these to pass hides a real change of sound.
constexpr float maxAbsoluteDifference = 2.0e-7f;
constexpr double minimumSnrDb = 130.0;

// What each case must show of itself, measured on the current engine: every non-bypassed case
// reduces gain by at least this much at its loudest ...
constexpr float minimumGainReductionDb = 3.0f;
// ... and its output differs from the latency-aligned input by at least this much (RMS of the
// difference relative to the input's RMS).
constexpr double minimumChangeDb = -30.0;

struct GoldenFile
{
    std::optional<juce::AudioBuffer<float>> audio;
    double sampleRate = 0.0;
    juce::String problem;
};

GoldenFile readGolden (const juce::File& file)
{
    GoldenFile result;

    if (! file.existsAsFile())
    {
        result.problem = "missing golden file " + file.getFullPathName() + " (write it with: vorel_golden tests/fixtures/golden)";
        return result;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
    {
        result.problem = "unreadable golden file " + file.getFullPathName() + " (not a WAV file)";
        return result;
    }

    if (! reader->usesFloatingPointData || reader->bitsPerSample != 32 || reader->numChannels < 1 || reader->numChannels > 2
        || reader->lengthInSamples < 1 || reader->lengthInSamples > (1 << 22))
    {
        result.problem = "golden file " + file.getFullPathName() + " is not 32-bit float mono or stereo audio";
        return result;
    }

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);

    if (! reader->read (&audio, 0, audio.getNumSamples(), 0, true, true))
    {
        result.problem = "golden file " + file.getFullPathName() + " could not be read to its end";
        return result;
    }

    result.audio = std::move (audio);
    result.sampleRate = reader->sampleRate;
    return result;
}

struct Comparison
{
    float maxAbsolute = 0.0f;
    double snrDb = std::numeric_limits<double>::infinity();
    bool finite = true;
};

Comparison compare (const juce::AudioBuffer<float>& golden, const juce::AudioBuffer<float>& rendered)
{
    Comparison result;
    double signal = 0.0, noise = 0.0;

    for (int c = 0; c < golden.getNumChannels(); ++c)
        for (int i = 0; i < golden.getNumSamples(); ++i)
        {
            const auto g = golden.getSample (c, i), r = rendered.getSample (c, i);

            if (! std::isfinite (r))
            {
                result.finite = false;
                continue;
            }

            const auto d = (double) r - (double) g;
            result.maxAbsolute = juce::jmax (result.maxAbsolute, (float) std::abs (d));
            signal += (double) g * g;
            noise += d * d;
        }

    if (noise > 0.0)
        result.snrDb = signal > 0.0 ? 10.0 * std::log10 (signal / noise) : -std::numeric_limits<double>::infinity();

    return result;
}

/** RMS of (output - input delayed by delay) relative to the input's RMS, in dB; minus infinity
    when they are equal. */
double changeDb (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int delay)
{
    double difference = 0.0, reference = 0.0;

    for (int c = 0; c < output.getNumChannels(); ++c)
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            const auto x = i >= delay ? (double) input.getSample (c, i - delay) : 0.0;
            const auto d = (double) output.getSample (c, i) - x;
            difference += d * d;
            reference += x * x;
        }

    return difference > 0.0 ? 10.0 * std::log10 (difference / reference) : -std::numeric_limits<double>::infinity();
}

juce::String formatDb (double db)
{
    return std::isinf (db) ? juce::String (db > 0 ? "inf" : "-inf") : juce::String (db, 2);
}

class GoldenRenderTest : public ::testing::TestWithParam<GoldenCase>
{
};

TEST_P (GoldenRenderTest, MatchesCommittedRender)
{
    const auto& goldenCase = GetParam();
    const auto file =
        juce::File (VOREL_TEST_FIXTURES).getChildFile ("golden").getChildFile (juce::String (goldenCase.name) + ".wav");
    const auto golden = readGolden (file);
    ASSERT_TRUE (golden.audio.has_value()) << golden.problem;
    EXPECT_EQ (golden.sampleRate, vorel::golden::goldenSampleRate) << file.getFullPathName();

    const auto render = vorel::golden::renderGoldenCase (goldenCase);
    const auto& reference = *golden.audio;
    ASSERT_EQ (render.output.getNumChannels(), reference.getNumChannels()) << "channel count of " << goldenCase.name;
    ASSERT_EQ (render.output.getNumSamples(), reference.getNumSamples()) << "length of " << goldenCase.name;

    const auto result = compare (reference, render.output);
    const auto summary = juce::String (goldenCase.name) + ": largest absolute difference " + juce::String (result.maxAbsolute, 10)
                         + ", SNR " + formatDb (result.snrDb) + " dB";
    RecordProperty ("maxAbsoluteDifference", juce::String (result.maxAbsolute, 10).toStdString());
    RecordProperty ("snrDb", formatDb (result.snrDb).toStdString());
    std::cout << "[ golden   ] " << summary << std::endl;

    EXPECT_TRUE (result.finite) << goldenCase.name << " rendered a non-finite sample";
    EXPECT_LE (result.maxAbsolute, maxAbsoluteDifference) << summary;
    EXPECT_GE (result.snrDb, minimumSnrDb) << summary;
}

TEST_P (GoldenRenderTest, ProcessorPlaysWhatTheSignalPathPlays)
{
    // The processor only reads its parameters into the path's settings and publishes what the
    // path measured: on its buses, with its parameters set as a host sets them, it must render
    // the very samples the path renders alone, and ask for the same latency.
    const auto& goldenCase = GetParam();
    const auto direct = vorel::golden::renderGoldenCase (goldenCase);
    const auto hosted = vorel::golden::renderGoldenCaseThroughProcessor (goldenCase);

    EXPECT_EQ (hosted.latencySamples, direct.latencySamples) << goldenCase.name;
    EXPECT_EQ (hosted.largestGainReductionDb, direct.largestGainReductionDb) << goldenCase.name;
    ASSERT_EQ (hosted.output.getNumChannels(), direct.output.getNumChannels()) << goldenCase.name;
    ASSERT_EQ (hosted.output.getNumSamples(), direct.output.getNumSamples()) << goldenCase.name;
    int differing = 0;

    for (int c = 0; c < direct.output.getNumChannels(); ++c)
        for (int i = 0; i < direct.output.getNumSamples(); ++i)
            differing += hosted.output.getSample (c, i) != direct.output.getSample (c, i) ? 1 : 0;

    EXPECT_EQ (differing, 0) << goldenCase.name << ": samples that differ between processor and signal path";
}

TEST_P (GoldenRenderTest, DoesWhatItSays)
{
    const auto& goldenCase = GetParam();
    const auto render = vorel::golden::renderGoldenCase (goldenCase);
    const auto input = vorel::golden::goldenMainInput (goldenCase.mainChannels);
    const auto change = changeDb (input, render.output, render.latencySamples);

    if (goldenCase.bypassed)
    {
        // The bypass path is the untouched input delayed by the reported latency, and a processor
        // that starts bypassed starts on it: every sample is the delayed input, bit for bit.
        EXPECT_GT (render.latencySamples, 0);
        int lastDifferent = -1;

        for (int c = 0; c < render.output.getNumChannels(); ++c)
            for (int i = 0; i < render.output.getNumSamples(); ++i)
            {
                const auto delayed = i >= render.latencySamples ? input.getSample (c, i - render.latencySamples) : 0.0f;

                if (render.output.getSample (c, i) != delayed)
                    lastDifferent = juce::jmax (lastDifferent, i);
            }

        std::cout << "[ golden   ] " << goldenCase.name << ": last sample differing from the input delayed by "
                  << render.latencySamples << " is " << lastDifferent << std::endl;
        EXPECT_EQ (lastDifferent, -1) << goldenCase.name;
        return;
    }

    std::cout << "[ golden   ] " << goldenCase.name << ": largest gain reduction " << render.largestGainReductionDb
              << " dB, output minus delayed input " << formatDb (change) << " dB" << std::endl;
    EXPECT_GE (render.largestGainReductionDb, minimumGainReductionDb) << goldenCase.name;
    EXPECT_GT (change, minimumChangeDb) << goldenCase.name << ": output barely differs from the delayed input";
}

// Each case must sound unlike every other, or it tests nothing of its own; the block-size variants
// are the exception and must sound like the case they vary, within the same tolerances as a render
// against its reference (the engine's sound does not depend on how a host cuts its blocks).
TEST (GoldenRenders, CasesDifferExceptInBlockSize)
{
    const auto& cases = vorel::golden::goldenCases();
    std::vector<juce::AudioBuffer<float>> renders;

    for (const auto& goldenCase : cases)
        renders.push_back (vorel::golden::renderGoldenCase (goldenCase).output);

    const auto sameSound = [] (juce::StringRef a, juce::StringRef b)
    {
        const auto isPair = [&] (juce::StringRef x, juce::StringRef y) { return (a == x && b == y) || (a == y && b == x); };
        return isPair ("os2x_block97", "os2x_default") || isPair ("os2x_block64", "os2x_default")
               || isPair ("os2x_block97", "os2x_block64");
    };

    for (size_t i = 0; i < cases.size(); ++i)
        for (size_t j = i + 1; j < cases.size(); ++j)
        {
            if (renders[i].getNumChannels() != renders[j].getNumChannels())
                continue;

            const auto result = compare (renders[i], renders[j]);
            const auto pair = juce::String (cases[i].name) + " and " + cases[j].name + ": largest difference "
                              + juce::String (result.maxAbsolute, 10) + ", SNR " + formatDb (result.snrDb) + " dB";

            if (sameSound (cases[i].name, cases[j].name))
            {
                EXPECT_LE (result.maxAbsolute, maxAbsoluteDifference) << pair;
                EXPECT_GE (result.snrDb, minimumSnrDb) << pair;
            }
            else
            {
                EXPECT_GT (result.maxAbsolute, 1.0e-3f) << pair;
            }
        }
}

std::string caseName (const ::testing::TestParamInfo<GoldenCase>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P (GoldenRenders, GoldenRenderTest, ::testing::ValuesIn (vorel::golden::goldenCases()), caseName);

} // namespace
