#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <utility>
#include <vector>

namespace vorel::golden
{

/** A case's settings: parameter values by ID (real values, as a host would set them) and the two
    options that are no parameters. */
struct GoldenSettings
{
    std::vector<std::pair<const char*, float>> parameters;
    int osMode = 1;
    bool detectorOversampled = false;

    void set (const char* id, float realValue) { parameters.emplace_back (id, realValue); }
};

/** One reference render: a fresh signal path with these settings, prepared at 48 kHz for this
    block size, fed the golden input in blocks of exactly that size. The rendered main output is kept in
    tests/fixtures/golden/<name>.wav; the tool vorel_golden writes those files and GoldenRenderTests
    compares the engine against them. */
struct GoldenCase
{
    const char* name; // file-safe: letters, digits and underscores
    int blockSize;
    int mainChannels;                            // 1 (mono bus) or 2
    bool sidechainBus;                           // a stereo sidechain bus carrying the separate sidechain signal
    bool bypassed;                               // the case renders with bypass on, so its output is the delayed input
    std::function<void (GoldenSettings&)> apply; // settings, applied before preparation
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
    int latencySamples = 0;              // what the path asks for after preparing
};

/** Renders a case through the signal path alone, the one way the tool and the test both use. */
GoldenRender renderGoldenCase (const GoldenCase& goldenCase);

/** The same through a processor on its buses, its parameters set as a host sets them: what the
    plug-in plays, for the test that holds it to the signal path's render. */
GoldenRender renderGoldenCaseThroughProcessor (const GoldenCase& goldenCase);

} // namespace vorel::golden
