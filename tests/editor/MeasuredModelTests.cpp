// What the editor says is what the compressor does, measured on rendered audio: the ratio bank's
// labels are the static slopes above the knee under every revision, and the RELEASE readout is the
// time the gain reduction takes to recover 63%.

#include "ModelCurves.h"
#include "ModelTables.h"
#include "Parameters.h"
#include "VorelEditor.h"
#include "support/ProcessorRig.h"
#include "support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorel
{
namespace
{

using test::ProcessorRig;

/** Settled gain reduction of a steady level (a square wave, so the detector's level is steady). */
double settledGainReduction (int revision, int ratio, double levelDb)
{
    ProcessorRig rig (48000.0, 512);
    rig.processor.options.osMode.store (0);
    rig.set ("revision", (float) revision);
    rig.set ("ratio", (float) ratio);
    rig.prepare();
    rig.run (test::square (2, 24000, levelDb));
    return rig.processor.meters.channels[0].gainReductionDb.load();
}

struct RatioCase
{
    int revision, ratio;
};

void PrintTo (const RatioCase& c, std::ostream* os)
{
    *os << "revision" << c.revision << "_ratio" << c.ratio;
}

class RatioBank : public testing::TestWithParam<RatioCase>
{
};

TEST_P (RatioBank, MeasuredSlopeAboveTheKneeIsTheLabelShown)
{
    const auto [revision, ratio] = GetParam();

    // Rows top to bottom are the ratio choice's values 4 down to 0.
    const auto label = VorelEditor::ratioLabels (revision)[4 - ratio];

    // Two levels clear of the knee, 10 dB apart: the output rises by 10/R dB.
    const auto& curve = staticCurveTable[(size_t) revision][(size_t) ratio];
    const auto low = curve.thresholdDb - 9.0 + curve.kneeDb / 2.0 + 3.0;
    const auto reductionRise = settledGainReduction (revision, ratio, low + 10.0) - settledGainReduction (revision, ratio, low);
    ASSERT_GT (reductionRise, 0.0);
    const auto measured = 10.0 / (10.0 - reductionRise);

    if (label == "ALL")
        EXPECT_GT (measured, 40.0) << "\"ALL\" is the extreme setting, well beyond 20:1";
    else
        EXPECT_NEAR (measured, label.getDoubleValue(), 0.05 * label.getDoubleValue()) << "label " << label;
}

INSTANTIATE_TEST_SUITE_P (EveryRevisionAndPosition, RatioBank,
                          testing::ValuesIn (
                              []
                              {
                                  std::vector<RatioCase> cases;

                                  for (int v = 0; v < numRevisions; ++v)
                                      for (int r = 0; r < numRatios; ++r)
                                          cases.push_back ({ v, r });

                                  return cases;
                              }()));

//==============================================================================
/** Time in ms after a loud steady signal stops until the gain reduction has recovered 63%,
    read from the meters every few samples. */
double measuredReleaseMs (double knob)
{
    constexpr double fs = 48000.0;
    constexpr int step = 4;
    ProcessorRig rig (fs, step);
    rig.processor.options.osMode.store (0);
    rig.set ("release", (float) knob);
    rig.set ("attack", 1.0f);
    rig.prepare();

    rig.run (test::square (2, 12000, -3.0), 480);
    const auto start = (double) rig.processor.meters.channels[0].gainReductionDb.load();
    EXPECT_GT (start, 6.0);

    // Each block's meter holds the block's first (largest) value of the falling reduction.
    juce::AudioBuffer<float> silence (2, step);
    juce::MidiBuffer midi;

    for (int block = 0; block < (int) (10.0 * fs) / step; ++block)
    {
        silence.clear();
        rig.processor.processBlock (silence, midi);

        if (rig.processor.meters.channels[0].gainReductionDb.load() <= start * std::exp (-1.0))
            return (block * step + 1) * 1000.0 / fs;
    }

    return -1.0;
}

TEST (ReleaseReadout, ShowsTheRecoveryTimeMeasuredOnAudio)
{
    for (const auto knob : { 0.0, 0.25, 0.5, 0.75, 1.0 })
    {
        const auto measured = measuredReleaseMs (knob);
        const auto shown = VorelEditor::releaseDisplayMs (knob);
        EXPECT_NEAR (shown, measured, 0.02 * measured) << "knob " << knob;
        EXPECT_EQ (VorelEditor::releaseValueText ((float) knob), juce::String (juce::roundToInt (shown)) + " ms");
    }
}

//==============================================================================
// What the user reads on the bank is what they get: above the knee, 10 dB more input gives
// 10/R dB more output.
TEST (StaticCurveTable, BankLabelIsTheRatioAboveTheKnee)
{
    for (int v = 0; v < numRevisions; ++v)
    {
        for (int r = 0; r < numRatios; ++r)
        {
            const auto& row = staticCurveTable[(size_t) v][(size_t) r];
            const auto above = row.thresholdDb - 9.0 + row.kneeDb + 3.0;
            const auto outputRise =
                10.0 - (staticCurveGainReduction (above + 10.0, r, v) - staticCurveGainReduction (above, r, v));
            const auto measuredRatio = 10.0 / outputRise;

            if (r < numRatios - 1)
                EXPECT_NEAR (measuredRatio, VorelEditor::ratioLabels (v)[numRatios - 1 - r].getDoubleValue(), 1.0e-9)
                    << revisionChoices[v];
            else
                EXPECT_GT (measuredRatio, 40.0) << "\"All\" is the extreme setting, " << revisionChoices[v];
        }
    }
}

} // namespace
} // namespace vorel
