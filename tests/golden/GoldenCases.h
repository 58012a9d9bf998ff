#pragma once

#include "VorelProcessor.h"

#include <functional>
#include <vector>

namespace vorel::golden
{

/** One reference render: a fresh processor with these settings, prepared at 48 kHz for this block
    size, fed the golden input in blocks of exactly that size. The rendered main output is kept in
    tests/fixtures/golden/<name>.wav; the tool vorel_golden writes those files and GoldenRenderTests
    compares the engine against them. */
struct GoldenCase
{
    const char* name;     // file-safe: letters, digits and underscores
    int blockSize;
    int mainChannels;     // 1 (mono bus) or 2
    bool sidechainBus;    // a stereo sidechain bus carrying the separate sidechain signal
    bool bypassed;        // the case renders with bypass on, so its output is the delayed input
    std::function<void (VorelProcessor&)> apply; // settings, applied before prepareToPlay
};

/** Every case, in a fixed order. */
const std::vector<GoldenCase>& goldenCases();

constexpr double goldenSampleRate = 48000.0;
constexpr double goldenSeconds = 0.4;

/** The main input: the shared music-like test signal (left channel only for a mono bus). */
juce::AudioBuffer<float> goldenMainInput (int mainChannels);

/** The sidechain bus signal: kick-like low bursts, unrelated to the main signal, so a render keyed
    from it differs from one keyed from the main input. */
juce::AudioBuffer<float> goldenSidechainInput();

struct GoldenRender
{
    juce::AudioBuffer<float> output;
    float largestGainReductionDb = 0.0f; // over all blocks and both meter slots
    int latencySamples = 0;              // what the processor reports after preparing
};

/** Renders a case the one way the tool and the test both use. */
GoldenRender renderGoldenCase (const GoldenCase& goldenCase);

} // namespace vorel::golden
