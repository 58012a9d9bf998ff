/*
 * Defines the golden reference cases as named functions that fill a GoldenSettings, builds their
 * main and sidechain inputs, and renders a case in one of two ways: directly through a SignalPath,
 * or through a VorelProcessor on its buses with parameters set as a host would. Both renders go
 * through renderInBlocks, which cuts the input into host-shaped blocks, runs a callback on each,
 * and collects the output and the largest gain reduction. A case's settings are applied before
 * preparation, and every parameter ID it names is expected to be known.
 */
#include "GoldenCases.h"

#include "SignalPath.h"
#include "ParameterValues.h"
#include "SignalPathSettingsReader.h"
#include "VorelProcessor.h"
#include "render/TestSignal.h"

#include <cmath>

namespace vorel::golden
{

namespace
{
// Appends rather than replaces, so a later call for the same ID is applied after an earlier one
// when the list is replayed in order.
void set (GoldenSettings& p, const char* id, float realValue)
{
    p.set (id, realValue);
}

// Every case drives both channel sets' input this far, so each one compresses by several dB
// (the music signal alone barely reaches the default threshold).
constexpr float inputDriveDb = 12.0f;

/** The common starting point: an oversampling factor, the input drive on both channel sets. */
void start (GoldenSettings& p, int osMode)
{
    p.osMode = osMode;
    set (p, "input", inputDriveDb);
    set (p, "inputB", inputDriveDb);
}

void sidechainFilters (GoldenSettings& p)
{
    set (p, "scHpf", 150.0f);
    set (p, "scEqGain2", 9.0f);
    set (p, "scEqGain3", -6.0f);
}

void saturationRevA (GoldenSettings& p)
{
    set (p, "saturation", 0.85f);
    set (p, "revision", 0.0f); // Rev A: the largest saturator bias
}

// Shorthand for the common shape: two main channels, no sidechain bus, not bypassed, 512-sample
// blocks unless given.
GoldenCase stereo (const char* name, std::function<void (GoldenSettings&)> apply, int blockSize = 512)
{
    return { name, blockSize, 2, false, false, std::move (apply) };
}
} // namespace

const std::vector<GoldenCase>& goldenCases()
{
    // Built once on first call; the returned reference stays valid for the program's life.
    static const std::vector<GoldenCase> cases {
        stereo ("os1x_default", [] (auto& p) { start (p, 0); }),
        stereo ("os2x_default", [] (auto& p) { start (p, 1); }),
        stereo ("os4x_default", [] (auto& p) { start (p, 2); }),
        stereo ("os8x_default", [] (auto& p) { start (p, 3); }),
        stereo (
            "os2x_block97", [] (auto& p) { start (p, 1); }, 97),
        stereo (
            "os2x_block64", [] (auto& p) { start (p, 1); }, 64),
        stereo ("dual_mono",
                [] (auto& p)
                {
                    start (p, 1);
                    set (p, "stereoMode", 1.0f);
                    // Replayed after start's 12 dB for inputB, so the B set ends at 6 dB, unlike
                    // the A set.
                    set (p, "inputB", 6.0f);
                }),
        stereo ("mid_side",
                [] (auto& p)
                {
                    start (p, 1);
                    set (p, "stereoMode", 2.0f);
                }),
        stereo ("summed_sidechain",
                [] (auto& p)
                {
                    start (p, 1);
                    set (p, "sumSc", 1.0f);
                }),
        stereo ("sidechain_filters_1x",
                [] (auto& p)
                {
                    start (p, 0);
                    sidechainFilters (p);
                }),
        stereo ("sidechain_filters_2x",
                [] (auto& p)
                {
                    start (p, 1);
                    sidechainFilters (p);
                }),
        { "external_sidechain", 512, 2, true, false,
          [] (auto& p)
          {
              start (p, 1);
              set (p, "scSource", 1.0f);
          } },
        { "external_sidechain_block97", 97, 2, true, false,
          [] (auto& p)
          {
              start (p, 0);
              set (p, "scSource", 1.0f);
              sidechainFilters (p);
          } },
        stereo ("look_ahead_20ms",
                [] (auto& p)
                {
                    start (p, 1);
                    set (p, "lookMode", 5.0f);
                }),
        stereo ("look_behind_10ms",
                [] (auto& p)
                {
                    start (p, 1);
                    set (p, "lookMode", 2.0f);
                }),
        stereo ("saturation_rev_a_2x",
                [] (auto& p)
                {
                    start (p, 1);
                    saturationRevA (p);
                }),
        stereo ("saturation_rev_a_1x",
                [] (auto& p)
                {
                    start (p, 0);
                    saturationRevA (p);
                }),
        stereo ("mix_50",
                [] (auto& p)
                {
                    start (p, 1);
                    set (p, "mix", 50.0f);
                }),
        stereo ("detector_os_4x",
                [] (auto& p)
                {
                    start (p, 2);
                    p.detectorOversampled = true;
                }),
        stereo ("detector_os_8x",
                [] (auto& p)
                {
                    start (p, 3);
                    p.detectorOversampled = true;
                }),
        stereo ("gr_limit",
                [] (auto& p)
                {
                    start (p, 1);
                    set (p, "grLimit", 75.0f);
                }),
        stereo (
            "fast_attack_release",
            [] (auto& p)
            {
                start (p, 1);
                set (p, "attack", 1.0f);
                set (p, "release", 1.0f);
            },
            64),
        { "bypass", 512, 2, false, true,
          [] (auto& p)
          {
              start (p, 1);
              set (p, "bypass", 1.0f);
          } },
        { "mono_bus", 512, 1, false, false, [] (auto& p) { start (p, 1); } },
    };

    return cases;
}

juce::AudioBuffer<float> goldenMainInput (int mainChannels)
{
    auto music = vorel::tools::makeMusicLikeSignal (goldenSampleRate, goldenSeconds);

    // keepExistingContent is true, so channel 0 is kept and the second channel is dropped.
    if (mainChannels == 1)
        music.setSize (1, music.getNumSamples(), true);

    return music;
}

juce::AudioBuffer<float> goldenSidechainInput()
{
    // ceil(48000 * 0.4) gives 19200 samples.
    const auto length = (int) std::ceil (goldenSampleRate * goldenSeconds);
    juce::AudioBuffer<float> sidechain (2, length);
    const auto twoPi = juce::MathConstants<double>::twoPi;

    // A 70 Hz burst every 90 ms, decaying over about 30 ms, a little quieter on the right.
    for (int i = 0; i < length; ++i)
    {
        const auto t = i / goldenSampleRate;
        // Restarts the burst every 0.09 s at phase zero, where sin is 0. By 30 ms the envelope is
        // e^-1 (about 0.37), and by the 90 ms restart it is e^-3 (about 0.05).
        const auto sinceBurst = std::fmod (t, 0.09);
        const auto v = std::exp (-sinceBurst / 0.03) * std::sin (twoPi * 70.0 * sinceBurst);
        sidechain.setSample (0, i, (float) (0.9 * v));
        sidechain.setSample (1, i, (float) (0.7 * v));
    }

    return sidechain;
}

namespace
{
/** The golden input cut into the case's blocks: each block copied into a buffer laid out as a
    host lays out its buses (main channels, then the sidechain's), run, and copied out. */
template <typename RunBlock>
GoldenRender renderInBlocks (const GoldenCase& c, RunBlock&& runBlock)
{
    const auto input = goldenMainInput (c.mainChannels);
    const auto sidechain = goldenSidechainInput();
    // Zero when the case has no sidechain bus, so the host buffer then holds only the main
    // channels.
    const auto sidechainChannels = c.sidechainBus ? sidechain.getNumChannels() : 0;

    GoldenRender render;
    const auto total = input.getNumSamples();
    render.output.setSize (c.mainChannels, total);
    // Sized for a full block once; each block then only shrinks or regrows it within that size.
    juce::AudioBuffer<float> hostBuffer (c.mainChannels + sidechainChannels, c.blockSize);

    for (int start = 0; start < total; start += c.blockSize)
    {
        const auto length = juce::jmin (c.blockSize, total - start);
        // avoidReallocating is true, so shortening for the last block reuses the storage. Skipping
        // content preservation is harmless because every channel is overwritten below.
        hostBuffer.setSize (hostBuffer.getNumChannels(), length, false, false, true);

        for (int ch = 0; ch < c.mainChannels; ++ch)
            hostBuffer.copyFrom (ch, 0, input, ch, start, length);

        for (int ch = 0; ch < sidechainChannels; ++ch)
            hostBuffer.copyFrom (c.mainChannels + ch, 0, sidechain, ch, start, length);

        // The running maximum starts at 0, so a block reporting a negative value never lowers it.
        render.largestGainReductionDb = juce::jmax (render.largestGainReductionDb, runBlock (hostBuffer));

        // Only the main channels are copied out; the sidechain channels are left in the host
        // buffer.
        for (int ch = 0; ch < c.mainChannels; ++ch)
            render.output.copyFrom (ch, start, hostBuffer, ch, 0, length);
    }

    return render;
}
} // namespace

GoldenRender renderGoldenCase (const GoldenCase& c)
{
    GoldenSettings setup;
    c.apply (setup);
    ParameterValues parameters (goldenSampleRate);

    for (const auto& [id, value] : setup.parameters)
    {
        // maybe_unused keeps builds where jassert expands to nothing free of an unused-variable
        // warning.
        [[maybe_unused]] const auto known = parameters.set (id, value);
        jassert (known);
    }

    // Read once, so every block is processed with the same settings.
    const auto settings = readSignalPathSettings (parameters, setup.osMode, setup.detectorOversampled);
    auto path = std::make_unique<SignalPath>();
    path->prepare (goldenSampleRate, c.blockSize, c.mainChannels, settings);

    auto render = renderInBlocks (c,
                                  [&] (juce::AudioBuffer<float>& hostBuffer)
                                  {
                                      const auto channels = hostBuffer.getNumChannels();
                                      // These buffers point into the host buffer's channels
                                      // without copying, so the path processes the block in place
                                      // and renderInBlocks sees the result.
                                      juce::AudioBuffer<float> main (hostBuffer.getArrayOfWritePointers(), c.mainChannels,
                                                                     hostBuffer.getNumSamples());
                                      // With no sidechain bus this has zero channels, starting
                                      // just past the main ones.
                                      juce::AudioBuffer<float> sidechain (hostBuffer.getArrayOfWritePointers() + c.mainChannels,
                                                                          channels - c.mainChannels, hostBuffer.getNumSamples());
                                      const auto results = path->process (settings, main, sidechain);
                                      // The larger of the two gain-reduction slots is reported for
                                      // this block.
                                      return (float) juce::jmax (results.gainReductionDb[0], results.gainReductionDb[1]);
                                  });

    // Asked for the case's oversampling mode after rendering.
    render.latencySamples = path->latencyFor (setup.osMode);
    return render;
}

GoldenRender renderGoldenCaseThroughProcessor (const GoldenCase& c)
{
    auto processor = std::make_unique<VorelProcessor>();
    auto layout = processor->getBusesLayout();
    // canonicalChannelSet gives mono for 1 and stereo for 2, matching the case's main channel
    // count.
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (c.mainChannels);
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (c.mainChannels);
    // Bus 1 is the sidechain: stereo when the case feeds one, otherwise disabled so the host
    // buffer carries only main channels.
    layout.inputBuses.getReference (1) = c.sidechainBus ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();
    [[maybe_unused]] const auto accepted = processor->setBusesLayout (layout);
    jassert (accepted);

    GoldenSettings setup;
    c.apply (setup);

    for (const auto& [id, value] : setup.parameters)
    {
        auto* parameter = processor->valueTreeState.getParameter (id);
        jassert (parameter != nullptr);
        // Real values are converted to the normalized range, as a host automating the parameter
        // would pass them.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // These two options are no parameters, so they are stored directly, before prepareToPlay, so
    // that preparation sees them.
    processor->options.osMode.store (setup.osMode);
    processor->options.detOs.store (setup.detectorOversampled ? 1 : 0);
    // Sets rate and block size first, as a host does before calling prepareToPlay.
    processor->setRateAndBufferSizeDetails (goldenSampleRate, c.blockSize);
    processor->prepareToPlay (goldenSampleRate, c.blockSize);

    // Stays empty and is reused for every block.
    juce::MidiBuffer midi;
    auto render = renderInBlocks (c,
                                  [&] (juce::AudioBuffer<float>& hostBuffer)
                                  {
                                      processor->processBlock (hostBuffer, midi);
                                      auto largest = 0.0f;

                                      // Takes the largest gain reduction over all meter slots,
                                      // starting from 0 like the render's running maximum.
                                      for (const auto& slot : processor->meters.channels)
                                          largest = juce::jmax (largest, slot.gainReductionDb.load (std::memory_order_relaxed));

                                      return largest;
                                  });

    // Read after the render, from what the processor asks for with these options.
    render.latencySamples = processor->getWantedLatency();
    processor->releaseResources();
    return render;
}

} // namespace vorel::golden
