#pragma once

// Every sound-changing parameter, changed in the middle of a signal, and the render the signal
// path alone gives for that change: the reference the routes into the processor (host, editor,
// state, preset, tree) are held to. The processor converts its parameters again only when one of
// them moved, so a change a route makes that it fails to see would play the old value on.

#include "SignalPath.h"
#include "ParameterValues.h"
#include "SignalPathSettingsReader.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace vorel::test
{

inline constexpr double routeSampleRate = 48000.0;
inline constexpr int routeBlockSize = 64;
inline constexpr int routeChangeBlock = 40;      // the change lands before this block
inline constexpr int routeSignalLength = 12000;  // 187.5 blocks
inline constexpr int routeOversamplingIndex = 1; // the default option

struct RouteCase
{
    std::string id;
    float base, changed;
    std::vector<std::pair<std::string, float>> context {}; // set from the start, besides base
    bool globalOfPresets = false;                          // the five globals a preset leaves as they are

    std::string name() const { return id + " " + std::to_string (base) + " to " + std::to_string (changed); }
};

/** Every parameter that changes the sound ("dispMode" only picks the display page). The context
    makes each change audible: the input driven into compression, the equaliser band boosted
    whose corner or Q changes, dual mono for set B. */
inline std::vector<RouteCase> routeCases()
{
    std::vector<RouteCase> cases;

    const auto addSet = [&] (const std::string& suffix, std::vector<std::pair<std::string, float>> context)
    {
        context.emplace_back ("input" + suffix, 12.0f);
        const auto with = [&] (std::vector<std::pair<std::string, float>> extra)
        {
            auto all = context;
            all.insert (all.end(), extra.begin(), extra.end());
            return all;
        };

        cases.push_back ({ "input" + suffix, 12.0f, 18.0f, context });
        cases.push_back ({ "output" + suffix, 0.0f, -6.0f, context });
        cases.push_back ({ "attack" + suffix, 0.5f, 0.05f, context });
        cases.push_back ({ "release" + suffix, 0.5f, 0.95f, context });
        cases.push_back ({ "ratio" + suffix, 0.0f, 3.0f, context });
        cases.push_back ({ "mix" + suffix, 100.0f, 40.0f, context });
        cases.push_back ({ "scHpf" + suffix, 20.0f, 200.0f, context });
        cases.push_back ({ "grLimit" + suffix, 0.0f, 60.0f, context });

        const std::vector<std::array<float, 4>> bands { { 80.0f, 200.0f, 0.707f, 4.0f },
                                                        { 300.0f, 1000.0f, 0.9f, 4.0f },
                                                        { 1500.0f, 4000.0f, 0.9f, 4.0f },
                                                        { 6000.0f, 12000.0f, 0.707f, 4.0f } };

        for (size_t b = 0; b < bands.size(); ++b)
        {
            const auto n = std::to_string (b + 1);
            const auto boosted = with ({ { "scEqGain" + n + suffix, 9.0f } });
            cases.push_back ({ "scEqFreq" + n + suffix, bands[b][0], bands[b][1], boosted });
            cases.push_back ({ "scEqGain" + n + suffix, 0.0f, 9.0f, context });
            cases.push_back ({ "scEqQ" + n + suffix, bands[b][2], bands[b][3], boosted });
        }
    };

    addSet ("", {});
    addSet ("B", { { "stereoMode", 1.0f }, { "input", 12.0f } });

    const std::vector<std::pair<std::string, float>> driven { { "input", 12.0f } };
    cases.push_back ({ "inputTrim", 0.0f, 6.0f, driven });
    cases.push_back ({ "outputTrim", 0.0f, -6.0f, driven });
    cases.push_back ({ "saturation", 0.0f, 0.8f, driven });
    cases.push_back ({ "stereoMode", 0.0f, 2.0f, driven, true });
    cases.push_back ({ "revision", 4.0f, 0.0f, driven });
    cases.push_back ({ "scSource", 0.0f, 1.0f, driven });
    cases.push_back ({ "lookMode", 0.0f, 4.0f, driven, true });
    cases.push_back ({ "bypass", 0.0f, 1.0f, driven, true });
    cases.push_back ({ "sumSc", 0.0f, 1.0f, driven, true });
    return cases;
}

/** Bursts of five tones, louder and of other tones on the left than on the right, so that
    linking, summing and the external sidechain (which the renders feed with the right channel)
    each hear something else. Four channels: main left, main right, sidechain twice the right. */
inline juce::AudioBuffer<float> routeSignal()
{
    juce::AudioBuffer<float> signal (4, routeSignalLength);
    const double leftTones[] { 60.0, 250.0, 1200.0, 5000.0, 11000.0 };
    const double rightTones[] { 90.0, 400.0, 2000.0, 7000.0, 13000.0 };

    for (int i = 0; i < routeSignalLength; ++i)
    {
        const auto t = i / routeSampleRate;
        const auto burst = std::fmod (t, 0.08) < 0.04 ? 1.0 : 0.1; // 40 ms on, 40 ms low
        double left = 0.0, right = 0.0;

        for (int k = 0; k < 5; ++k)
        {
            left += 0.1 * std::sin (juce::MathConstants<double>::twoPi * leftTones[k] * t);
            right += 0.05 * std::sin (juce::MathConstants<double>::twoPi * rightTones[k] * t + 0.3 * k);
        }

        signal.setSample (0, i, (float) (burst * left));
        signal.setSample (1, i, (float) (burst * right));
        signal.setSample (2, i, (float) (burst * right));
        signal.setSample (3, i, (float) (burst * right));
    }

    return signal;
}

/** Runs the signal in blocks through process (main channels 0-1, sidechain 2-3, in place), calling
    beforeBlock first; returns the two main channels. */
inline juce::AudioBuffer<float> renderRouteBlocks (const juce::AudioBuffer<float>& signal,
                                                   const std::function<void (int block)>& beforeBlock,
                                                   const std::function<void (juce::AudioBuffer<float>&)>& process)
{
    juce::AudioBuffer<float> output (2, signal.getNumSamples());

    for (int start = 0, block = 0; start < signal.getNumSamples(); start += routeBlockSize, ++block)
    {
        const auto length = juce::jmin (routeBlockSize, signal.getNumSamples() - start);
        juce::AudioBuffer<float> buffer (signal.getNumChannels(), length);

        for (int c = 0; c < signal.getNumChannels(); ++c)
            buffer.copyFrom (c, 0, signal, c, start, length);

        if (beforeBlock)
            beforeBlock (block);

        process (buffer);

        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, start, buffer, c, 0, length);
    }

    return output;
}

/** The signal path alone, its settings read afresh every block: the case's context and base
    value from the start, the changed value from routeChangeBlock on when change is true. */
inline juce::AudioBuffer<float> renderRouteReference (const RouteCase& c, bool change)
{
    ParameterValues values (routeSampleRate);

    for (const auto& [id, value] : c.context)
        values.set (id, value);

    values.set (c.id, c.base);
    const auto settingsNow = [&] { return readSignalPathSettings (values, routeOversamplingIndex, false); };
    auto path = std::make_unique<SignalPath>();
    path->prepare (routeSampleRate, routeBlockSize, 2, settingsNow());

    return renderRouteBlocks (
        routeSignal(),
        [&] (int block)
        {
            if (change && block == routeChangeBlock)
                values.set (c.id, c.changed);
        },
        [&] (juce::AudioBuffer<float>& buffer)
        {
            juce::AudioBuffer<float> main (buffer.getArrayOfWritePointers(), 2, buffer.getNumSamples());
            juce::AudioBuffer<float> sidechain (buffer.getArrayOfWritePointers() + 2, 2, buffer.getNumSamples());
            path->process (settingsNow(), main, sidechain);
        });
}

/** Samples that differ between two renders. */
inline int differingSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    int differing = 0;

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            differing += a.getSample (c, i) != b.getSample (c, i) ? 1 : 0;

    return differing;
}

/** The level of (a - b) against the level of b, in dB, over the samples from the change on. */
inline double changeLevelDb (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    double difference = 0.0, reference = 0.0;

    for (int c = 0; c < 2; ++c)
        for (int i = routeChangeBlock * routeBlockSize; i < a.getNumSamples(); ++i)
        {
            const auto d = (double) a.getSample (c, i) - (double) b.getSample (c, i);
            difference += d * d;
            reference += (double) b.getSample (c, i) * b.getSample (c, i);
        }

    return 10.0 * std::log10 ((difference + 1e-30) / (reference + 1e-30));
}

} // namespace vorel::test
