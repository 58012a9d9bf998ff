/*
 * Drives the editor's timer by hand. Each test stores values into the processor's meter atomics as
 * the audio thread would publish them, then calls tick to run the feeds once, and checks the VU
 * needle, the limit lamp and the banks. EditorFixture supplies open (with the strip count),
 * processor, parameters and tick. The parameterised suite sets the revision after opening, so one
 * tick must restyle the texts and swap the ratio labels.
 */
#include "editor/EditorTestSupport.h"

#include "widgets/EditorPalette.h"

#include <limits>

namespace vorel::test
{
namespace
{
// The timer's feeds, driven by scripted meter blocks: what the audio thread would publish each
// block, followed by one tick.
using EditorFeeds = EditorFixture;

TEST_F (EditorFeeds, NeedleEasesTowardsAConstantReductionAndSnapsOntoIt)
{
    auto& e = open (2);
    auto& meter = *e.getStrip (0).vuMeter;
    processor().meters.channels[0].gainReductionDb.store (6.0f);

    // Mirrors the needle's easing, which closes 11% of the gap each tick: from 0 it reads 0.66,
    // then 0.66 + 5.34 × 0.11 = 1.2474. The loop ends once the needle snaps onto 6, or after 200
    // ticks.
    float expected = 0.0f;
    int ticks = 0;
    for (; ticks < 200 && meter.displayedValue != 6.0f; ++ticks)
    {
        tick();
        expected += (6.0f - expected) * 0.11f;
        if (meter.displayedValue != 6.0f)
        {
            EXPECT_FLOAT_EQ (meter.displayedValue, expected) << "tick " << ticks;
        }
    }

    EXPECT_EQ (meter.displayedValue, 6.0f);
    EXPECT_GT (ticks, 20) << "it eases, it does not jump";
    // The needle snaps only when the eased value's angle already lies within 2^-11 rad of the
    // target's, so the last eased value must be that close.
    EXPECT_LE (std::abs (meter.valueToAngle (expected) - meter.valueToAngle (6.0f)), 1.0f / 2048.0f)
        << "it snaps only once within 2^-11 rad";
    tick (5);
    EXPECT_EQ (meter.displayedValue, 6.0f) << "and stays there while the target holds";
}

TEST_F (EditorFeeds, MeterReturnsToGainReductionModeAndIgnoresANonFiniteBlock)
{
    auto& e = open (2);
    auto& meter = *e.getStrip (1).vuMeter;
    // The meter is forced into level mode here, so a gain-reduction feed on the next tick must
    // switch it back and relabel it.
    meter.levelMode = true;
    meter.modeLabel = "VU";
    processor().meters.channels[1].gainReductionDb.store (3.0f);
    tick();
    EXPECT_FALSE (meter.levelMode);
    EXPECT_EQ (meter.modeLabel, "GR");
    EXPECT_GT (meter.displayedValue, 0.0f);

    // A NaN reading must be dropped rather than fed into the eased value.
    processor().meters.channels[1].gainReductionDb.store (std::numeric_limits<float>::quiet_NaN());
    tick (3);
    EXPECT_TRUE (std::isfinite (meter.displayedValue));
}

TEST_F (EditorFeeds, LimitLampRisesAtOnceAndFallsByTwelvePercentATick)
{
    auto& e = open (2);
    auto& lamp = *e.getStrip (0).grLimitLamp;
    auto& limit = processor().meters.channels[0].limitAmountDb;

    // The lamp level scales with the limit amount: 3 dB gives 0.5, and both 6 and 12 dB give 1.
    limit.store (3.0f);
    tick();
    EXPECT_FLOAT_EQ (lamp.level, 0.5f);

    // With no limiting, the lamp decays by 12% a tick: 0.5 × 0.88 = 0.44, then 0.44 × 0.88 =
    // 0.3872.
    limit.store (0.0f);
    tick();
    EXPECT_NEAR (lamp.level, 0.44f, 1.0e-6f);
    tick();
    EXPECT_NEAR (lamp.level, 0.3872f, 1.0e-6f);

    // Any nonzero level stays at or above 0.002. The lamp drops to 0 only on the tick whose decay
    // would take it below that floor, and the 100-tick cap ends the loop if it never gets there.
    int ticks = 0;
    while (lamp.level > 0.0f && ticks++ < 100)
    {
        const auto before = lamp.level;
        tick();
        if (lamp.level > 0.0f)
        {
            EXPECT_GE (lamp.level, 0.002f);
        }
        else
        {
            EXPECT_LT (before * 0.88f, 0.002f + 1.0e-6f);
        }
    }
    EXPECT_EQ (lamp.level, 0.0f);

    for (const auto amount : { 6.0f, 12.0f })
    {
        limit.store (amount);
        tick();
        EXPECT_EQ (lamp.level, 1.0f) << amount;
    }
}

TEST_F (EditorFeeds, WithOneStripOnlyStripAIsFed)
{
    // Channel 1's meters are set, but with one strip open they must not reach strip B.
    auto& e = open (1);
    processor().meters.channels[0].gainReductionDb.store (6.0f);
    processor().meters.channels[1].gainReductionDb.store (6.0f);
    processor().meters.channels[1].limitAmountDb.store (6.0f);
    tick (3);
    EXPECT_GT (e.getStrip (0).vuMeter->displayedValue, 0.0f);
    EXPECT_EQ (e.getStrip (1).vuMeter->displayedValue, 0.0f);
    EXPECT_EQ (e.getStrip (1).grLimitLamp->level, 0.0f);
}

//==============================================================================
// The revision's appearance: knob and bank text colours and the ratio labels.
struct RevisionCase
{
    int revision;
    juce::uint32 knobText, bankText;
    juce::StringArray ratioLabels;
};

class EditorRevision : public EditorFixture, public ::testing::WithParamInterface<RevisionCase>
{
};

TEST_P (EditorRevision, TextsAndRatioLabelsFollowTheRevisionWithinOneTick)
{
    const auto c = GetParam();
    // Start from another revision, so the tick has something to change.
    parameters.set ("revision", (float) (c.revision == 3 ? 4 : 3));
    auto& e = open (2);
    parameters.set ("revision", (float) c.revision);
    tick();

    for (int s = 0; s < 2; ++s)
    {
        auto& strip = e.getStrip (s);
        for (auto* knob : strip.knobs())
        {
            EXPECT_EQ (knob->labelColour.getARGB(), c.knobText) << knob->label;
            EXPECT_EQ (knob->valueColour.getARGB(), c.knobText);
            EXPECT_EQ (knob->tickColour.getARGB(), c.knobText);
            EXPECT_EQ (knob->tickLabelColour.getARGB(), c.knobText);
        }
        EXPECT_EQ (strip.ratioBank->textColour.getARGB(), c.bankText);
        EXPECT_EQ (strip.revisionBank->textColour.getARGB(), c.bankText);
        EXPECT_EQ (strip.ratioBank->getLabels(), c.ratioLabels);
    }

    // The trim knobs are not the revision's.
    EXPECT_EQ (e.getInputTrimKnob()->labelColour, EditorPalette::text);
}

// Revisions 0 and 4 take black knob text, and only 4 takes black bank text. Only revision 1 drops
// 12 and adds 2 in its ratio labels.
const juce::uint32 light = 0xffe2e4e8, black = 0xff000000;
const juce::StringArray usualRatios { "ALL", "20", "12", "8", "4" };

INSTANTIATE_TEST_SUITE_P (FiveRevisions, EditorRevision,
                          ::testing::Values (RevisionCase { 0, black, light, usualRatios },
                                             RevisionCase { 1, light, light, { "ALL", "20", "8", "4", "2" } },
                                             RevisionCase { 2, light, light, usualRatios },
                                             RevisionCase { 3, light, light, usualRatios },
                                             RevisionCase { 4, black, black, usualRatios }),
                          [] (const auto& info) { return "revision" + std::to_string (info.param.revision); });

} // namespace
} // namespace vorel::test
