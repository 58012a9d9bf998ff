#include "ChannelModel.h"
#include "ModelCurves.h"
#include "VorelProcessor.h"
#include "engine/ReferenceModel.h"
#include "support/AudioThreadRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

namespace vorel
{
namespace
{
using test::gainReductionOf;

// What the editor computes on the message thread: a curve, a limit, the time readout and an EQ
// response, from the same functions the engine uses.
double editorFigures (int i)
{
    const auto level = -60.0 + (i % 70);
    const auto c = designEqBand (i % 4, 48000.0, 100.0 + (i % 50) * 10.0, -6.0 + (i % 13), 0.5 + (i % 7));
    return staticCurveGainReduction (level, i % 5, (i / 5) % 5) + softLimitGainReduction (level + 40.0, 10.0, 4.0, 0.08)
           + limitedGainReduction (level + 60.0, (double) (i % 101)) + attackTimeMs ((i % 11) / 10.0)
           + ThreePointMap::interpolate (timeMapBreakpoints(), releaseTime1Table, (i % 9) / 8.0) + c.b0 + c.a1 + c.a2;
}

// The pure functions share nothing but constant tables: an editor computing curves while the audio
// thread runs the model gets exactly the figures it gets alone.
TEST (ModelConcurrent, PureFunctionsWhileTheModelRuns)
{
    constexpr int count = 2000;
    std::vector<double> expected ((size_t) count);

    for (int i = 0; i < count; ++i)
        expected[(size_t) i] = editorFigures (i);

    std::atomic<int> audioMismatches { 0 };

    // The model belongs to the audio thread alone; only the pure functions are shared.
    ChannelModel model;
    model.prepare (48000.0);
    ChannelSettings settings;
    settings.grLimit = 30.0;
    settings.eqFrequency = { 80.0, 300.0, 1500.0, 6000.0 };
    settings.eqGainDb = { 2.0, 0.0, -3.0, 1.0 };
    int block = 0;

    test::AudioThreadRig audio (
        [&]
        {
            const auto i = block++;
            model.setAttackRelease ((i % 10) / 10.0, 0.3);
            model.setDetectorFilters (settings, 48000.0);

            for (int n = 0; n < 64; ++n)
                gainReductionOf (model, std::sin (0.01 * (i * 64 + n)), settings, false);

            if (editorFigures (i % count) != expected[(size_t) (i % count)])
                ++audioMismatches;
        });

    int mismatches = 0;

    // Keep computing until the audio thread has surely run alongside.
    for (int round = 0; round < 20 || audio.getBlocks() < 200; ++round)
        for (int i = 0; i < count; ++i)
            if (editorFigures (i) != expected[(size_t) i])
                ++mismatches;

    audio.stop();

    EXPECT_EQ (mismatches, 0);
    EXPECT_EQ (audioMismatches.load(), 0);
    EXPECT_GE (audio.getBlocks(), 200);
}

// The audio thread reads both channel sets every block while the editor and the host move
// parameters; every value read must be one the parameter could hold.
TEST (ModelConcurrent, SettingsReadWhileParametersChange)
{
    VorelProcessor processor;
    processor.prepareToPlay (48000.0, 128);

    std::atomic<int> badReads { 0 };

    test::AudioThreadRig audio (
        [&]
        {
            for (const auto* suffix : { "", "B" })
            {
                const auto s = readChannelSettings (processor, suffix);

                if (! (s.ratio >= 0 && s.ratio <= 4 && s.revision >= 0 && s.revision <= 4 && s.mix >= 0.0 && s.mix <= 1.0
                       && s.drive >= 0.0 && s.drive <= 1.0 && s.inputGain > 0.0 && std::isfinite (s.eqQ[1])))
                    ++badReads;
            }
        });

    juce::Random random (5);
    const char* ids[] = { "ratio", "ratioB", "revision", "saturation", "mix", "mixB", "inputB", "scEqQ2" };

    for (int i = 0; i < 3000 || audio.getBlocks() < 100; ++i)
        processor.valueTreeState.getParameter (ids[i % 8])->setValueNotifyingHost (random.nextFloat());

    audio.stop();

    EXPECT_EQ (badReads.load(), 0);
}

} // namespace
} // namespace vorel
