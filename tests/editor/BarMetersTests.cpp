// The bar meters driven by scripted meter blocks: ballistics of bar, held peak, clip latch and
// RMS, what a click resets, the layout per bus and stereo mode, and the empty frames while
// bypassed with the states still moving.

#include "MeterTestSupport.h"
#include "meters/VorelBarMeters.h"
#include "support/Snapshot.h"
#include "widgets/EditorPalette.h"

#include <gtest/gtest.h>

namespace vorel
{
namespace
{
// The defaults mean silence and no gain reduction. The fields follow publish's brace order: input
// peak, output peak, gain reduction, input RMS, output RMS.
struct Block
{
    float inputPeak = -60.0f, outputPeak = -60.0f, gainReduction = 0.0f, inputRms = -60.0f, outputRms = -60.0f;
};

// Stores one block into the processor's meter slots for a channel, playing the audio side; channel
// must be 0 or 1.
void publish (VorelProcessor& p, int channel, const Block& b)
{
    auto& m = p.meters.channels[(size_t) channel];
    m.inputPeakDb.store (b.inputPeak);
    m.outputPeakDb.store (b.outputPeak);
    m.gainReductionDb.store (b.gainReduction);
    m.inputRmsDb.store (b.inputRms);
    m.outputRmsDb.store (b.outputRms);
}

//==============================================================================
TEST (BarMeterState, PeakHoldsTwentyEightTicksThenFallsToTheFloor)
{
    BarMeterState s;
    s.advance (-6.0f, -20.0f);
    EXPECT_EQ (s.heldPeak, -6.0f);
    EXPECT_EQ (s.level, -6.0f);

    // Over the 28 hold ticks the bar falls from -6 to -6 - 28 × 1.5 = -48 dB, while the held peak
    // stays put.
    for (int tick = 1; tick <= 28; ++tick)
    {
        s.advance (-100.0f, -100.0f);
        ASSERT_EQ (s.heldPeak, -6.0f) << "tick " << tick;
        EXPECT_FLOAT_EQ (s.level, -6.0f - 1.5f * (float) tick) << "the bar falls 1.5 dB a tick";
    }

    // Once the hold runs out, the held peak decays 0.8 dB a tick: -6.8, then -7.6.
    s.advance (-100.0f, -100.0f);
    EXPECT_FLOAT_EQ (s.heldPeak, -6.8f);
    s.advance (-100.0f, -100.0f);
    EXPECT_FLOAT_EQ (s.heldPeak, -7.6f);

    for (int tick = 0; tick < 200; ++tick)
        s.advance (-100.0f, -100.0f);

    EXPECT_EQ (s.heldPeak, -60.0f) << "never below -60 dB";

    // A new raise holds again; an equal peak counts as a raise.
    s.advance (-30.0f, -100.0f);
    // Each even tick repeats -30 and restarts the hold. The last restart is tick 26, so tick 27's
    // -50 leaves one tick counted since the raise.
    for (int tick = 0; tick < 28; ++tick)
        s.advance (tick % 2 == 0 ? -30.0f : -50.0f, -100.0f);
    EXPECT_EQ (s.heldPeak, -30.0f);
    EXPECT_EQ (s.holdTicks, 1);
}

TEST (BarMeterState, ClipLatchesAtZeroDbAndStays)
{
    BarMeterState s;
    // The latch threshold is 0 dB inclusive: -0.01 does not latch, 0.0 does.
    s.advance (-0.01f, -20.0f);
    EXPECT_FALSE (s.clipped);
    s.advance (0.0f, -20.0f);
    EXPECT_TRUE (s.clipped);

    for (int tick = 0; tick < 100; ++tick)
        s.advance (-40.0f, -40.0f);

    EXPECT_TRUE (s.clipped) << "only a click clears the latch";
}

TEST (BarMeterState, RmsRisesFastAndFallsSlowly)
{
    BarMeterState s;
    s.rms = -40.0f;
    // Rising RMS moves halfway: from -40 towards -20 gives -30. Falling RMS keeps 85% of the old
    // value: 0.85 × -30 + 0.15 × -40 = -31.5. The first argument is the peak, which the RMS
    // ignores.
    s.advance (-60.0f, -20.0f);
    EXPECT_FLOAT_EQ (s.rms, -30.0f);
    s.advance (-60.0f, -40.0f);
    EXPECT_FLOAT_EQ (s.rms, 0.85f * -30.0f + 0.15f * -40.0f);
}

//==============================================================================
class BarMeters : public testing::Test
{
protected:
    VorelProcessor processor;
    VorelBarMeters meters { processor };

    // The 124 × 134 size gives three panels, each (124 - 6) / 3 ≈ 39.3 px wide with 3 px between
    // them, which the pixel tests below rely on.
    void SetUp() override
    {
        meters.stopTimer(); // ticks are driven by hand
        meters.setSize (124, 134);
    }
};

TEST_F (BarMeters, FollowAScriptedSequenceOfBlocks)
{
    publish (processor, 0, { -3.0f, -1.0f, 6.0f, -12.0f, -9.0f });
    publish (processor, 1, { -10.0f, -8.0f, 2.0f, -20.0f, -18.0f });
    meters.timerCallback();

    EXPECT_EQ (meters.getInputState (0).heldPeak, -3.0f);
    EXPECT_EQ (meters.getOutputState (0).heldPeak, -1.0f);
    EXPECT_EQ (meters.getInputState (1).heldPeak, -10.0f);
    EXPECT_EQ (meters.getOutputState (1).level, -8.0f);
    // The RMS state starts at -100, so the first rise lands halfway between -100 and -12, at -56.
    EXPECT_FLOAT_EQ (meters.getInputState (0).rms, 0.5f * -100.0f + 0.5f * -12.0f);

    // Linked stereo: one gain-reduction bar, from channel A.
    EXPECT_FALSE (meters.showsSeparateSets());
    // Linked mode shows channel A's 6 dB on both bars, not channel B's 2 dB.
    EXPECT_EQ (meters.getGainReductionBar (0), 6.0f);
    EXPECT_EQ (meters.getGainReductionBar (1), 6.0f);

    publish (processor, 0, { -60.0f, -60.0f, 4.0f, -60.0f, -60.0f });
    publish (processor, 1, { 0.0f, -60.0f, 1.0f, -60.0f, -60.0f });

    // Ten ticks at -60 take A's input bar from -3 down 15 dB to -18, still inside the 28-tick
    // hold. B's 0 dB input latches its clip; its -60 output does not.
    for (int tick = 0; tick < 10; ++tick)
        meters.timerCallback();

    EXPECT_FLOAT_EQ (meters.getInputState (0).level, -18.0f) << "fell 1.5 dB a tick";
    EXPECT_EQ (meters.getInputState (0).heldPeak, -3.0f);
    EXPECT_TRUE (meters.getInputState (1).clipped);
    EXPECT_FALSE (meters.getOutputState (1).clipped);

    // Dual Mono splits the sets, so the second bar shows channel B's own 1 dB.
    test::setValue (processor, "stereoMode", 1.0f); // Dual Mono
    meters.timerCallback();
    EXPECT_TRUE (meters.showsSeparateSets());
    EXPECT_FALSE (meters.showsMidSide());
    EXPECT_EQ (meters.getGainReductionBar (1), 1.0f);

    test::setValue (processor, "stereoMode", 2.0f); // M/S
    meters.timerCallback();
    EXPECT_TRUE (meters.showsMidSide());
    test::writeSnapshot (test::snapshot (meters, 3.0f), "bar_meters_mid_side");
}

TEST_F (BarMeters, MonoBusLeavesTheSecondChannelAlone)
{
    // With a one-channel bus, even Dual Mono shows a single set. Channel B's states are never
    // advanced, so its held peak keeps the initial -100 rather than the -60 floor. Its bar shows
    // A's 3 dB, not B's 9.
    processor.meters.numMainChannels.store (1);
    test::setValue (processor, "stereoMode", 1.0f);
    publish (processor, 0, { -6.0f, -6.0f, 3.0f, -12.0f, -12.0f });
    publish (processor, 1, { 0.0f, 0.0f, 9.0f, -3.0f, -3.0f });
    meters.timerCallback();

    EXPECT_FALSE (meters.showsTwoChannels());
    EXPECT_FALSE (meters.showsSeparateSets()) << "one channel never shows two sets";
    EXPECT_EQ (meters.getInputState (0).heldPeak, -6.0f);
    EXPECT_EQ (meters.getInputState (1).heldPeak, -100.0f);
    EXPECT_FALSE (meters.getInputState (1).clipped);
    EXPECT_EQ (meters.getGainReductionBar (1), 3.0f);
    test::writeSnapshot (test::snapshot (meters, 3.0f), "bar_meters_mono");
}

TEST_F (BarMeters, ClickClearsLatchesAndHeldPeaksOnly)
{
    // A's input at 0.5 dB and B's output at 1 dB both reach 0 dB, so each latches a clip.
    publish (processor, 0, { 0.5f, -2.0f, 0.0f, -10.0f, -10.0f });
    publish (processor, 1, { -4.0f, 1.0f, 0.0f, -10.0f, -10.0f });
    meters.timerCallback();
    ASSERT_TRUE (meters.getInputState (0).clipped);
    ASSERT_TRUE (meters.getOutputState (1).clipped);
    const auto level = meters.getInputState (0).level;
    const auto rms = meters.getInputState (0).rms;

    // A right-button press at (100, 100) must clear all four states: latches off and held peaks at
    // the -60 floor, while the bar level and RMS stay as they were.
    meters.mouseDown (
        test::mouseEventAt (meters, { 100.0f, 100.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));

    for (int channel = 0; channel < 2; ++channel)
    {
        for (const auto* state : { &meters.getInputState (channel), &meters.getOutputState (channel) })
        {
            EXPECT_FALSE (state->clipped);
            EXPECT_EQ (state->heldPeak, -60.0f);
        }
    }

    EXPECT_EQ (meters.getInputState (0).level, level);
    EXPECT_EQ (meters.getInputState (0).rms, rms);
    EXPECT_EQ (VorelBarMeters::peakReadoutText (meters.getInputState (0).heldPeak), "-inf");
}

TEST (BarMeterReadouts, Texts)
{
    // Readouts use one decimal. Any held peak at or below -60 reads "-inf", while -59.9 still
    // shows a number.
    EXPECT_EQ (VorelBarMeters::peakReadoutText (-3.04f), "-3.0");
    EXPECT_EQ (VorelBarMeters::peakReadoutText (1.26f), "1.3");
    EXPECT_EQ (VorelBarMeters::peakReadoutText (-59.9f), "-59.9");
    EXPECT_EQ (VorelBarMeters::peakReadoutText (-60.0f), "-inf");
    EXPECT_EQ (VorelBarMeters::peakReadoutText (-100.0f), "-inf");
    EXPECT_EQ (VorelBarMeters::gainReductionReadoutText (0.0f), "0.0");
    EXPECT_EQ (VorelBarMeters::gainReductionReadoutText (27.46f), "27.5");
}

// A meter block that is not finite reads as silence, so nothing sticks in the smoothed states.
TEST_F (BarMeters, NonFiniteFiguresReadAsSilence)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // The first tick sees NaN and infinity, the second ordinary figures. Afterwards the RMS must
    // be finite, the infinite output peak must not have latched the clip, and the held peak must
    // come from the -12 block.
    publish (processor, 0, { nan, std::numeric_limits<float>::infinity(), nan, nan, nan });
    meters.timerCallback();
    publish (processor, 0, { -12.0f, -12.0f, 2.0f, -20.0f, -20.0f });
    meters.timerCallback();

    EXPECT_TRUE (std::isfinite (meters.getInputState (0).rms));
    EXPECT_TRUE (std::isfinite (meters.getOutputState (0).rms));
    EXPECT_FALSE (meters.getOutputState (0).clipped);
    EXPECT_EQ (meters.getInputState (0).heldPeak, -12.0f);
    EXPECT_EQ (meters.getGainReductionBar (0), 2.0f);
}

//==============================================================================
bool allPixelsAre (const juce::Image& image, juce::Rectangle<int> region, juce::Colour colour)
{
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (! test::closeTo (image.getPixelAt (x, y), colour, 2))
                return false;

    return true;
}

TEST_F (BarMeters, BypassedDrawsEmptyFramesWhileTheStatesMoveOn)
{
    publish (processor, 0, { -2.0f, -3.0f, 12.0f, -10.0f, -12.0f });
    publish (processor, 1, { -2.0f, -3.0f, 12.0f, -10.0f, -12.0f });
    meters.timerCallback();

    constexpr float scale = 3.0f;
    const auto meterW = (124.0f - 6.0f) / 3.0f;
    // Panel n starts at n × (meterW + 3), is inset 4 px and is scaled by 3 into snapshot pixels;
    // panel 1 starts at about 42.3 px.
    const auto inside = [&] (int panel)
    {
        return (juce::Rectangle<float> ((float) panel * (meterW + 3.0f), 0.0f, meterW, 134.0f).reduced (4.0f) * scale)
            .toNearestInt();
    };
    // The background colour inside an empty meter frame; a powered panel must show something
    // besides it.
    const juce::Colour fill { 0xff0a0c0f };

    const auto powered = test::snapshot (meters, scale);
    test::writeSnapshot (powered, "bar_meters_powered");

    for (int panel = 0; panel < 3; ++panel)
        EXPECT_FALSE (allPixelsAre (powered, inside (panel), fill)) << "panel " << panel;

    // The GR bar hangs from the top: 12 of 20 dB filled in the accent colour.
    const auto grBar = juce::Rectangle<float> (meterW + 3.0f + 4.0f, 30.0f, 8.0f, 20.0f) * scale;
    EXPECT_TRUE (test::closeTo (test::averageColour (powered, grBar.toNearestInt()), EditorPalette::accent, 6));

    // After 40 ticks at -30, the bar has reached -30 and stopped there. The held peak kept -2 for
    // 28 ticks, then decayed 12 × 0.8 = 9.6 dB to -11.6. Yet every panel draws only its empty
    // frame.
    meters.setPowered (false);
    publish (processor, 0, { -30.0f, -30.0f, 0.0f, -30.0f, -30.0f });

    for (int tick = 0; tick < 40; ++tick)
        meters.timerCallback();

    const auto bypassed = test::snapshot (meters, scale);
    test::writeSnapshot (bypassed, "bar_meters_bypassed");

    for (int panel = 0; panel < 3; ++panel)
        EXPECT_TRUE (allPixelsAre (bypassed, inside (panel), fill)) << "panel " << panel;

    EXPECT_FLOAT_EQ (meters.getInputState (0).level, -30.0f);
    EXPECT_LT (meters.getInputState (0).heldPeak, -2.0f) << "the hold ran out while bypassed";
    EXPECT_EQ (meters.getGainReductionBar (0), 0.0f);
}

} // namespace
} // namespace vorel

namespace vorel
{
namespace
{
// The gain-reduction readout turns green only above 0.05 dB.
TEST_F (BarMeters, GainReductionReadoutLightsAboveATwentiethOfADecibel)
{
    constexpr float scale = 4.0f;
    const auto meterW = (124.0f - 6.0f) / 3.0f;
    // The readout row sits in the middle panel, 3 px from the top and 12 px tall, scaled by 4.
    const auto readoutRow = (juce::Rectangle<float> (meterW + 6.0f, 3.0f, meterW - 6.0f, 12.0f) * scale).toNearestInt();

    // Counts pixels near the accent colour. The wide tolerance of 24 lets anti-aliased text edges
    // count.
    const auto accentPixels = [&] (float gr)
    {
        publish (processor, 0, { -20.0f, -20.0f, gr, -30.0f, -30.0f });
        meters.timerCallback();
        const auto image = test::snapshot (meters, scale);
        auto count = 0;

        for (int y = readoutRow.getY(); y < readoutRow.getBottom(); ++y)
            for (int x = readoutRow.getX(); x < readoutRow.getRight(); ++x)
                count += test::closeTo (image.getPixelAt (x, y), EditorPalette::accent, 24) ? 1 : 0;

        return count;
    };

    EXPECT_EQ (accentPixels (0.05f), 0);
    EXPECT_GT (accentPixels (0.06f), 10);
    // The stored bar value is not limited to the 20 dB drawn, so it still reads 35.
    EXPECT_GT (accentPixels (35.0f), 10) << "beyond the bar's 20 dB the number still reads";
    EXPECT_EQ (meters.getGainReductionBar (0), 35.0f);
}

//==============================================================================
// The meters need only what they read: a meter block and the stereo mode, here without any
// processor behind them.
struct PlainMeterSource : public MeterSource
{
    // A default block and linked mode; whether the second set is used follows the mode through
    // usesBothSets.
    MeterBlock block;
    StereoMode stereoMode = StereoMode::linked;

    const MeterBlock& getMeterBlock() const noexcept override { return block; }
    StereoMode getStereoMode() const noexcept override { return stereoMode; }
    bool usesSecondChannelSet() const noexcept override { return usesBothSets (stereoMode); }
};

TEST (BarMetersWithoutAProcessor, FollowAPlainMeterSource)
{
    PlainMeterSource source;
    VorelBarMeters meters (source);
    meters.stopTimer();
    meters.setSize (124, 134);

    source.block.channels[0].inputPeakDb.store (-4.0f);
    source.block.channels[1].gainReductionDb.store (5.0f);
    // Mid/side uses both sets, so channel B's 5 dB shows on the second bar. Dropping to one main
    // channel then leaves a single channel shown.
    source.stereoMode = StereoMode::midSide;
    meters.timerCallback();

    EXPECT_EQ (meters.getInputState (0).heldPeak, -4.0f);
    EXPECT_TRUE (meters.showsSeparateSets());
    EXPECT_TRUE (meters.showsMidSide());
    EXPECT_EQ (meters.getGainReductionBar (1), 5.0f);

    source.block.numMainChannels.store (1);
    meters.timerCallback();
    EXPECT_FALSE (meters.showsTwoChannels());
}

} // namespace
} // namespace vorel
