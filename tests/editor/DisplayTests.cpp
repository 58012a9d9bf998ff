// The display's timer and pages: histories, the capture switch, the spectrum of a captured
// signal, the compression curve drawn from the engine's own static curve and the equaliser
// response from the engine's own band design.

#include "MeterTestSupport.h"
#include "ModelCurves.h"
#include "display/VorelDisplay.h"
#include "meters/VorelBarMeters.h"
#include "support/AudioThreadRig.h"
#include "support/Snapshot.h"
#include "widgets/EditorPalette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace vorel
{
namespace
{
// Shorthand for the ring size used in index arithmetic throughout this file.
constexpr int ringLength = DetectorCaptureRing::ringLength;

/** Fills one capture channel so that sample n (0 = oldest of the ring) ends just before writeIndex. */
void fillRing (VorelProcessor& p, int channel, int writeIndex, const std::function<float (int)>& sampleAt)
{
    for (int n = 0; n < ringLength; ++n)
    {
        // The outer "+ ringLength then % ringLength" keeps the index non-negative when writeIndex
        // - ringLength + n is below zero. For n = ringLength - 1 the index is writeIndex - 1
        // wrapped into range.
        const auto index = ((writeIndex - ringLength + n) % ringLength + ringLength) % ringLength;
        p.captureRing.rings[(size_t) channel][(size_t) index].store (sampleAt (n));
    }

    // The display reads writeIndex to locate the newest sample, so it is stored after the samples.
    p.captureRing.writeIndex.store (writeIndex);
}

class Display : public testing::Test
{
protected:
    VorelProcessor processor;
    std::unique_ptr<VorelDisplay> display;

    void SetUp() override { makeDisplay(); }

    void makeDisplay()
    {
        display = std::make_unique<VorelDisplay> (processor);
        // With the timer stopped, every tick in these tests is an explicit timerCallback.
        display->stopTimer(); // ticks are driven by hand
        display->setSize (124, 104);
    }

    void showPage (int page)
    {
        test::setValue (processor, "dispMode", (float) page);
        // No snapshot here, unlike in the mouse tests. The tick alone is enough to switch the page
        // and capture state.
        display->timerCallback();
    }
};

//==============================================================================
TEST_F (Display, HistoriesAdvanceOneValuePerTickOnBothChannels)
{
    // With a mono main bus the display still advances channel B's histories.
    processor.meters.numMainChannels.store (1);

    for (int tick = 1; tick <= 5; ++tick)
    {
        processor.meters.channels[0].gainReductionDb.store ((float) tick);
        processor.meters.channels[0].inputRmsDb.store (-10.0f * (float) tick);
        processor.meters.channels[1].gainReductionDb.store (100.0f + (float) tick);
        display->timerCallback();
    }

    const auto& gr = display->getGainReductionHistory (0);
    const auto& rms = display->getRmsHistory (0);
    const auto& grB = display->getGainReductionHistory (1);
    // Histories have a fixed length, with the newest value at the end. After five ticks the values
    // occupy the last five slots, oldest first.
    constexpr auto n = (size_t) VorelDisplay::historyLength;

    for (size_t i = 0; i < 5; ++i)
    {
        // Tick t stored t as gain reduction, so slot n - 5 + i holds i + 1.
        EXPECT_EQ (gr[n - 5 + i], (float) (i + 1));
        EXPECT_EQ (rms[n - 5 + i], -10.0f * (float) (i + 1));
        EXPECT_EQ (grB[n - 5 + i], 100.0f + (float) (i + 1)) << "channel B advances with a mono bus too";
    }

    EXPECT_EQ (gr[n - 6], 0.0f);
    EXPECT_EQ (rms[n - 6], -40.0f);
    EXPECT_EQ (display->getRmsHistory (1)[n - 1], -60.0f);

    // A figure that is not finite enters the history as nothing.
    processor.meters.channels[0].gainReductionDb.store (std::numeric_limits<float>::quiet_NaN());
    display->timerCallback();
    EXPECT_EQ (gr[n - 1], 0.0f);
}

TEST_F (Display, CapturesOnlyWhileTheEqualiserPageShows)
{
    processor.captureRing.captureEnabled.store (true);
    showPage (0);
    // Off the equaliser page the tick switches capture off, even though it was on before.
    EXPECT_FALSE (processor.captureRing.captureEnabled.load());

    showPage (2);
    EXPECT_EQ (display->getPage(), 2);
    EXPECT_TRUE (processor.captureRing.captureEnabled.load());

    processor.sidechainListen.store (true);
    display->timerCallback();
    // The tick on page 2 leaves SOLO as it was.
    EXPECT_TRUE (processor.sidechainListen.load()) << "SOLO stays on its own page";

    showPage (1);
    EXPECT_FALSE (processor.captureRing.captureEnabled.load());
    EXPECT_FALSE (processor.sidechainListen.load()) << "leaving the page switches SOLO off";

    // Between ticks the page does not change.
    test::setValue (processor, "dispMode", 2.0f);
    // The parameter changed, but without a tick the display still reports page 1.
    EXPECT_EQ (display->getPage(), 1);
}

TEST_F (Display, OpenedOnTheEqualiserPageCapturesFromItsFirstTick)
{
    test::setValue (processor, "dispMode", 2.0f);
    makeDisplay();
    EXPECT_EQ (display->getPage(), 2);
    // Construction reads the page but leaves capture off until the first tick.
    EXPECT_FALSE (processor.captureRing.captureEnabled.load());

    display->timerCallback();
    EXPECT_TRUE (processor.captureRing.captureEnabled.load());

    processor.sidechainListen.store (true);
    display.reset();
    // The destructor switches both capture and SOLO off.
    EXPECT_FALSE (processor.captureRing.captureEnabled.load()) << "closing the display stops the capture";
    EXPECT_FALSE (processor.sidechainListen.load());
}

//==============================================================================
TEST (CaptureRing, NewestSamplesComeOldestFirstForEveryWriteIndex)
{
    VorelProcessor processor;

    // Each slot of channel 1 holds its own index, so a copied value shows which slot it came from.
    for (int i = 0; i < ringLength; ++i)
        processor.captureRing.rings[1][(size_t) i].store ((float) i);

    // Covers ring boundaries as well as negative write indices down to INT_MIN. In C++ the
    // remainder of INT_MIN keeps its sign, and the second modulo brings it into range.
    for (const int writeIndex : { 0, 5, 2047, 2048, 4095, 4096, 6000, -3, -4096, -9000, std::numeric_limits<int>::min() })
    {
        processor.captureRing.writeIndex.store (writeIndex);
        std::array<float, 2048> frame {};
        copyNewestCapture (processor.captureRing, 1, frame.data(), (int) frame.size());

        const auto newest = ((writeIndex % ringLength) + ringLength) % ringLength;

        for (int j = 0; j < 2048; ++j)
        {
            // The frame holds the 2048 samples before writeIndex, oldest first. For writeIndex 5,
            // frame[2047] is slot 4 and frame[0] is slot ringLength - 2043.
            const auto expected = (newest + j - 2048 + ringLength) % ringLength;
            ASSERT_EQ (frame[(size_t) j], (float) expected) << "write index " << writeIndex << ", sample " << j;
        }
    }
}

struct ToneCase
{
    const char* name;
    double frequency;
    float amplitude;
    int writeIndex;
    int channel;
};

void PrintTo (const ToneCase& c, std::ostream* os)
{
    *os << c.name;
}

class DisplaySpectrumOfTone : public testing::TestWithParam<ToneCase>
{
};

// A sine written across the ring's wrap-around peaks in its own bin at its own level, and bins
// far from it stay low (a seam in the frame would spread the energy).
TEST_P (DisplaySpectrumOfTone, PeaksAtItsFrequencyBin)
{
    const auto& c = GetParam();
    VorelProcessor processor;
    VorelDisplay display (processor);
    display.stopTimer();
    // Unlinked channels show tabs, which the second-channel case needs to select set B.
    test::setValue (processor, "stereoMode", 1.0f);

    if (c.channel == 1)
    {
        display.setSize (124, 104);
        // Painting lays out the header, so the tab press below can hit tab 1.
        test::snapshot (display);
        display.mouseDown (test::mouseEventAt (display, display.getHeaderArea().getTopLeft() + juce::Point<float> (26.0f, 6.0f)));
        ASSERT_EQ (display.getSelectedSet(), 1);
    }

    fillRing (processor, c.channel, c.writeIndex,
              [&] (int n)
              { return c.amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * c.frequency * n / 48000.0); });
    test::setValue (processor, "dispMode", 2.0f);
    // The tick on page 2 turns capture on and computes the spectrum from the ring.
    display.timerCallback();

    const auto& db = display.getSpectrumDb();
    // The search starts at bin 1, skipping the DC bin.
    const auto peak = (int) (std::max_element (db.begin() + 1, db.end()) - db.begin());
    // 2048 points at 48 kHz are 23.4375 Hz per bin. 1000 Hz is bin 42.67, rounded to 43, and 5000
    // Hz is bin 213.33, rounded to 213.
    const auto expectedBin = juce::roundToInt (c.frequency * 2048.0 / 48000.0);

    EXPECT_EQ (peak, expectedBin);
    // An amplitude of 0.5 should read about -6.02 dB. The 1.6 dB tolerance allows for a tone that
    // falls between bins, such as 1000 Hz at a third of a bin off.
    EXPECT_NEAR (db[(size_t) peak], 20.0f * std::log10 (c.amplitude), 1.6f); // scalloping between bins
    // Twelve bins away the level must be at least 60 dB below the peak.
    EXPECT_LT (db[(size_t) expectedBin + 12], db[(size_t) peak] - 60.0f);
    EXPECT_LT (db[(size_t) expectedBin - 12], db[(size_t) peak] - 60.0f);
}

const ToneCase toneCases[] = {
    { "binCentredAcrossTheWrap", 100.0 * 48000.0 / 2048.0, 0.5f, 100, 0 },
    { "binCentredAtTheRingStart", 200.0 * 48000.0 / 2048.0, 1.0f, 0, 0 },
    { "thousandHertz", 1000.0, 0.25f, 3000, 0 },
    { "secondChannelSet", 5000.0, 0.5f, 1234, 1 },
};

INSTANTIATE_TEST_SUITE_P (Tones, DisplaySpectrumOfTone, testing::ValuesIn (toneCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (Display, SpectrumRisesAtOnceAndFallsEightPercentPerTick)
{
    showPage (2);

    // Silence reads as the floor of -90 dB in every bin.
    for (const auto v : display->getSpectrumDb())
        ASSERT_EQ (v, -90.0f) << "silence";

    fillRing (processor, 0, 77, [] (int n) { return 0.5f * (float) std::sin (0.3 * n); });
    display->timerCallback();
    const auto loud = display->getSpectrumDb();

    fillRing (processor, 0, 77, [] (int) { return 0.0f; });
    display->timerCallback();

    for (size_t k = 0; k < loud.size(); ++k)
        ASSERT_NEAR (display->getSpectrumDb()[k], 0.08f * -90.0f + 0.92f * loud[k], 1e-3f) << "bin " << k;

    // Another page leaves the spectrum as it stands.
    const auto kept = display->getSpectrumDb();
    fillRing (processor, 0, 77, [] (int n) { return (float) std::sin (0.1 * n); });
    showPage (0);
    // Off page 2 the tick neither recomputes nor decays the spectrum, although the ring has
    // changed.
    EXPECT_EQ (display->getSpectrumDb(), kept);
}

//==============================================================================
TEST (CompressionCurve, PlotsTheEnginesStaticCurve)
{
    const juce::Rectangle<float> plot { 7.0f, 6.0f, 110.0f, 78.0f };

    for (int revision = 0; revision < 5; ++revision)
    {
        for (int ratio = 0; ratio < 5; ++ratio)
        {
            // A limit of 0 means no limit, since only grLimit > 0.5 is applied, and 60 exercises
            // the limiter.
            for (const auto grLimit : { 0.0, 60.0 })
            {
                const auto points = compressionCurvePoints (plot, ratio, grLimit, revision);

                for (int i = 0; i < 61; ++i)
                {
                    const auto level = (double) (i - 60);
                    const auto static_ = staticCurveGainReduction (level, ratio, revision);
                    const auto g = grLimit > 0.5 ? limitedGainReduction (static_, grLimit) : static_;
                    // There are 61 points, at whole dB from -60 to 0. Input level maps linearly
                    // across the width, so -30 dB lands at x = 62.
                    ASSERT_NEAR (points[(size_t) i].x, 7.0 + (level + 60.0) / 60.0 * 110.0, 1e-4);
                    // Output level, input minus gain reduction, maps from y = 84 at -60 dB up to y
                    // = 6 at 0 dB. Input -30 with 10 dB of reduction gives 84 - 20 / 60 * 78 = 58.
                    ASSERT_NEAR (points[(size_t) i].y, 84.0 - (level - g + 60.0) / 60.0 * 78.0, 1e-3)
                        << "revision " << revision << ", ratio " << ratio << ", level " << level;
                }
            }
        }
    }
}

TEST_F (Display, CurvePageDrawsTheCurveAndTheOperatingPoint)
{
    test::setValue (processor, "ratio", 3.0f);
    showPage (0);
    constexpr float scale = 4.0f;
    const juce::Rectangle<float> plot { 7.0f, 6.0f, 110.0f, 78.0f };
    // The drawn curve is expected to match ratio 3 and revision 4 for this processor's default
    // settings.
    const auto points = compressionCurvePoints (plot, 3, 0.0, 4);
    const auto at = [&] (juce::Point<float> p)
    { return (juce::Rectangle<float> (0.5f, 0.5f).withCentre (p) * scale).toNearestInt(); };

    processor.meters.channels[0].inputPeakDb.store (-60.0f);
    // With the input peak at -60 dB the operating point sits at the curve's far left, clear of
    // points 10 to 58.
    const auto noPoint = test::snapshot (*display, scale);

    for (const auto i : { 10, 30, 50, 58 })
        EXPECT_TRUE (test::closeTo (test::averageColour (noPoint, at (points[(size_t) i])), EditorPalette::accent, 30))
            << "point " << i;

    processor.meters.channels[0].inputPeakDb.store (-10.0f);
    const auto withPoint = test::snapshot (*display, scale);
    test::writeSnapshot (withPoint, "display_comp_curve");
    // At -10 dB input the operating point lies on point 50 (level -10), drawn in the highlight
    // colour that the earlier image lacked there.
    EXPECT_TRUE (test::closeTo (test::averageColour (withPoint, at (points[50])), EditorPalette::highlight, 30));
    EXPECT_FALSE (test::closeTo (test::averageColour (noPoint, at (points[50])), EditorPalette::highlight, 30));
}

//==============================================================================
/** The gain in dB of a cascade of biquads for a sine, measured after it settles. */
double measuredGainDb (const EqResponse& response, double frequency, double sampleRate)
{
    std::array<BiquadState, 4> states {};
    double inputPower = 0.0, outputPower = 0.0;
    // One second of sine. The first half lets the filters settle and is left out of the power
    // sums.
    const auto total = (int) sampleRate, settle = total / 2;

    for (int n = 0; n < total; ++n)
    {
        const auto x = std::sin (juce::MathConstants<double>::twoPi * frequency * n / sampleRate);
        auto y = x;

        for (size_t b = 0; b < 4; ++b)
            if (response.active[b])
                y = states[b].process (response.bands[b], y);

        if (n >= settle)
        {
            inputPower += x * x;
            outputPower += y * y;
        }
    }

    // Power ratio in dB: a band that doubles the amplitude gives about +6.02.
    return 10.0 * std::log10 (outputPower / inputPower);
}

TEST_F (Display, EqualiserResponseIsTheMagnitudeOfTheEnginesBands)
{
    test::setValue (processor, "scEqFreq2", 400.0f);
    test::setValue (processor, "scEqGain2", 6.0f);
    test::setValue (processor, "scEqQ2", 2.0f);
    test::setValue (processor, "scEqGain4", -5.0f);
    test::setValue (processor, "scEqGain1", 3.5f);
    test::setValue (processor, "scEqGain3", 0.04f); // within 0.05 dB: no band at all

    for (const auto sampleRate : { 44100.0, 96000.0 })
    {
        const auto response = display->buildEqResponse (0, sampleRate);
        // Band 3 falls out because its 0.04 dB is within the 0.05 dB threshold.
        EXPECT_EQ (response.active, (std::array<bool, 4> { true, true, false, true }));

        const auto band = designEqBand (1, sampleRate, test::valueOf (processor, "scEqFreq2"),
                                        test::valueOf (processor, "scEqGain2"), test::valueOf (processor, "scEqQ2"));
        // The display's coefficients are bit-identical to the engine's own band design.
        EXPECT_EQ (response.bands[1].b0, band.b0);
        EXPECT_EQ (response.bands[1].a2, band.a2);

        for (const auto f : { 40.0, 120.0, 400.0, 1000.0, 3000.0, 6000.0, 12000.0 })
            EXPECT_NEAR (eqResponseDb (f, response, sampleRate), measuredGainDb (response, f, sampleRate), 0.02)
                << f << " Hz at " << sampleRate;
    }
}

TEST (EqualiserResponse, HighPassTermStartsAboveTwentyPointFive)
{
    EqResponse response;
    response.highPass = 20.0;
    // A high-pass at 20 Hz adds no term at all.
    EXPECT_EQ (eqResponseDb (20.0, response, 48000.0), 0.0);
    response.highPass = 20.6;
    // At 20.6 Hz the term is active, and at its own cutoff it gives -3.01 dB.
    EXPECT_NEAR (eqResponseDb (20.6, response, 48000.0), -3.0103, 1e-3);
    response.highPass = 100.0;
    // The term is 10 * log10(r / (r + 1)) with r = (f / fc)^4. At 50 Hz with a 100 Hz cutoff, r =
    // 1/16, giving 10 * log10(1/17), about -12.3 dB.
    EXPECT_NEAR (eqResponseDb (50.0, response, 48000.0), 10.0 * std::log10 (1.0 / 16.0 / (1.0 / 16.0 + 1.0)), 1e-6);
}

TEST_F (Display, EqualiserPageDrawsTheResponseAndHandles)
{
    test::setValue (processor, "scEqFreq2", 400.0f);
    test::setValue (processor, "scEqGain2", 9.0f);
    showPage (2);

    constexpr float scale = 4.0f;
    const auto image = test::snapshot (*display, scale);
    test::writeSnapshot (image, "display_sc_eq");
    const auto plot = display->getPlotArea();
    EXPECT_EQ (plot, juce::Rectangle<float> (7.0f, 6.0f, 110.0f, 78.0f));
    EXPECT_EQ (display->getHeaderArea(), juce::Rectangle<float> (4.0f, 86.0f, 116.0f, 14.0f));

    const auto response = display->buildEqResponse (0, 48000.0);

    // The response line at a few traced x positions, away from the handles.
    for (const auto t : { 10.0f, 80.0f, 104.0f })
    {
        // Inverts the plot's log mapping: t = 10 gives 20 * 1000^(10/110), about 37.5 Hz.
        const auto f = 20.0 * std::pow (1000.0, t / plot.getWidth());
        const juce::Point<float> p { plot.getX() + t, gainToY (eqResponseDb (f, response, 48000.0), plot) };
        EXPECT_TRUE (test::closeTo (
            test::averageColour (image, (juce::Rectangle<float> (0.5f, 0.5f).withCentre (p) * scale).toNearestInt()),
            EditorPalette::accent, 40))
            << "t " << t;
    }

    // Active band 2 is amber, inactive band 1 grey.
    const auto handleColour = [&] (int band)
    {
        const juce::Point<float> c { frequencyToX (display->getBandFrequency (band), plot),
                                     gainToY (display->getBandGain (band), plot) };
        // A 2-unit square on the handle, scaled to 4x pixels and averaged.
        return test::averageColour (image, (juce::Rectangle<float> (2.0f, 2.0f).withCentre (c) * scale).toNearestInt());
    };
    // Band 2 is boosted by 9 dB, so it is active and drawn in the highlight colour. Band 1 at 0 dB
    // is not.
    EXPECT_TRUE (test::closeTo (handleColour (1), EditorPalette::highlight, 10));
    EXPECT_FALSE (test::closeTo (handleColour (0), EditorPalette::highlight, 60));
}

// Without a usable sample rate (not yet prepared) the page draws as at 48 kHz.
TEST_F (Display, EqualiserPageFallsBackToFortyEightKilohertz)
{
    test::setValue (processor, "scEqGain4", 8.0f);
    test::setValue (processor, "scEqFreq4", 16000.0f);
    showPage (2);
    // The processor was never prepared, so its sample rate is 0.
    ASSERT_EQ (processor.getSampleRate(), 0.0);
    const auto unprepared = test::snapshot (*display, 2.0f);

    const auto drawnAt = [&] (double sampleRate)
    {
        // Sets the rate without preparing, so only the rate the display reads changes between the
        // two images.
        processor.setRateAndBufferSizeDetails (sampleRate, 256); // as the host's wrapper does
        return test::snapshot (*display, 2.0f);
    };

    const auto differs = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return true;
        return false;
    };

    EXPECT_FALSE (differs (unprepared, drawnAt (48000.0)));
    // At 44.1 kHz the 16 kHz band sits nearer Nyquist, and its drawn response no longer matches
    // the 48 kHz image.
    EXPECT_TRUE (differs (unprepared, drawnAt (44100.0))) << "a real rate is used when there is one";
}

TEST_F (Display, PagesSnapshotsLinkedAndUnlinked)
{
    // Fills the whole history, so the history page draws a full trace.
    for (int i = 0; i < VorelDisplay::historyLength; ++i)
    {
        processor.meters.channels[0].gainReductionDb.store (6.0f + 5.0f * (float) std::sin (i * 0.2));
        processor.meters.channels[0].inputRmsDb.store (-18.0f + 6.0f * (float) std::sin (i * 0.13));
        display->timerCallback();
    }

    test::setValue (processor, "scEqGain3", -6.0f);
    const auto names = juce::StringArray { "comp_curve", "gr_history", "sc_eq" };

    for (const auto mode : { 0.0f, 2.0f })
    {
        // Mode 0 links the channels. Mode 2 unlinks them and shows tabs.
        test::setValue (processor, "stereoMode", mode);

        for (int page = 0; page < 3; ++page)
        {
            showPage (page);
            const auto image = test::snapshot (*display, 3.0f);
            test::writeSnapshot (image, "display_" + names[page] + (mode > 0.0f ? "_ms" : "_linked"));

            // With unlinked sets the header carries the tabs; set A's tab is selected.
            // Tab 0 is (6, 87, 15, 12); this strip lies above its letter.
            const auto tabFilled = test::closeTo (test::averageColour (image, { 30, 264, 20, 4 }), EditorPalette::surface, 8);
            EXPECT_EQ (tabFilled, mode > 0.0f) << names[page];
        }
    }
}

TEST_F (Display, BypassedDrawsOnlyTheFrameOnEveryPage)
{
    display->setPowered (false);
    const juce::Colour fill { 0xff0a0c0f };

    for (int page = 0; page < 3; ++page)
    {
        showPage (page);
        const auto image = test::snapshot (*display, 2.0f);
        // At 2x scale, everything more than 8 pixels in from the edge must be the plain fill
        // colour.
        const auto inside = juce::Rectangle<int> (8, 8, 2 * 124 - 16, 2 * 104 - 16);

        for (int y = inside.getY(); y < inside.getBottom(); ++y)
            for (int x = inside.getX(); x < inside.getRight(); ++x)
                ASSERT_TRUE (test::closeTo (image.getPixelAt (x, y), fill, 1)) << "page " << page << " at " << x << ", " << y;
    }

    // Bypass leaves the history buffer at its full length.
    EXPECT_EQ (display->getGainReductionHistory (0).size(), (size_t) VorelDisplay::historyLength);
}

//==============================================================================
// The display and the bar meters tick on the message thread while the audio thread fills the
// capture ring and publishes meters. Under ThreadSanitizer any plain shared read shows up here.
TEST (DisplayConcurrent, TicksWhileAudioRuns)
{
    VorelProcessor processor;
    // Preparing at 48 kHz lets the processor run real audio blocks.
    processor.prepareToPlay (48000.0, 256);
    test::setValue (processor, "dispMode", 2.0f);

    VorelDisplay display (processor);
    display.stopTimer();
    display.setSize (124, 104);
    // Page 2 is already set, so this tick switches the capture on before the audio thread starts.
    display.timerCallback(); // switches the capture on

    VorelBarMeters meters (processor);
    meters.stopTimer();
    meters.setSize (124, 134);

    test::AudioThreadRig audio (processor, 2, 256, test::continuousSine (1000.0, 48000.0, 0.5f));

    // The loop runs at least 60 ticks and continues until the audio thread has processed 200
    // blocks, so both threads overlap for a while.
    for (int tick = 0; tick < 60 || audio.getBlocks() < 200; ++tick)
    {
        display.timerCallback();
        meters.timerCallback();
        test::snapshot (display);
        test::snapshot (meters);
    }

    audio.stop();
    EXPECT_EQ (audio.getNonFiniteSamples(), 0);

    const auto& db = display.getSpectrumDb();
    EXPECT_TRUE (std::all_of (db.begin(), db.end(), [] (float v) { return std::isfinite (v) && v >= -90.0f; }));
    // Some bin above the -90 dB floor shows that captured audio reached the spectrum.
    EXPECT_GT (*std::max_element (db.begin(), db.end()), -90.0f) << "the captured detector signal reached the spectrum";
    // A sine of amplitude 0.5 peaks at 20 * log10(0.5), about -6.02 dB.
    EXPECT_NEAR (meters.getInputState (0).heldPeak, -6.0f, 0.5f) << "the bar meters follow the published peaks";
}

} // namespace
} // namespace vorel
