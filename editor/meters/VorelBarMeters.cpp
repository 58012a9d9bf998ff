/*
 * Draws three panels side by side, for input level, gain reduction and output level, from a meter
 * block that the processor publishes in atomics. A 33 ms timer reads the channel layout again,
 * advances each channel's BarMeterState with the new peak and RMS, copies the gain reduction and
 * repaints; paint only reads those states. drawPanelFrame draws each panel's frame and returns its
 * geometry, which drawMeter and drawGainReductionPanel then fill. A click clears the clip lamps
 * and held peaks.
 */
#include "VorelBarMeters.h"

#include "EditorFonts.h"
#include "EditorPalette.h"

#include <cmath>

namespace vorel
{
namespace
{
const juce::Colour panelFill { 0xff0a0c0f };
const juce::Colour panelOutline { 0xff34383f };
const juce::Colour meterGreen { 0xff4caf6e };
const juce::Colour meterAmber { 0xfff2c14c };
const juce::Colour meterRed { 0xffe05a4e };

// The engine publishes finite figures; a value that is not (a damaged block) reads as silence, so
// it can never stick in the smoothed states.
float levelOrSilence (float db) noexcept
{
    return std::isfinite (db) ? db : -100.0f;
}

// A non-finite reduction reads as 0 dB, which draws an empty reduction bar.
float reductionOrNone (float db) noexcept
{
    return std::isfinite (db) ? db : 0.0f;
}

/** Height fraction of a level on the meters' scale: -60 dB at the bottom, +6 dB at the top. */
float meterFraction (float db) noexcept
{
    // The scale spans 66 dB: -60 maps to 0, 0 dB to 60/66, about 0.91, and +6 to 1; anything
    // outside is clamped.
    return juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 66.0f);
}
} // namespace

//==============================================================================
void BarMeterState::advance (float peakDb, float rmsDb) noexcept
{
    // The bar rises at once to a new peak and falls 1.5 dB per tick, about 45 dB/s at the 33 ms
    // timer.
    level = std::max (level - 1.5f, peakDb);

    // A peak at or above the held one replaces it and restarts the hold. After 28 lower ticks
    // (about 0.9 s) the held peak falls 0.8 dB per tick, down to -60, which the drawing treats as
    // empty.
    if (peakDb >= heldPeak)
    {
        heldPeak = peakDb;
        holdTicks = 0;
    }
    else if (++holdTicks > 28)
    {
        heldPeak = std::max (heldPeak - 0.8f, -60.0f);
    }

    // The clip flag latches; only mouseDown clears it.
    if (peakDb >= 0.0f)
        clipped = true;

    // RMS rises quickly and falls slowly: from -20 towards -10 it moves to -15, while from -10
    // towards -20 it moves only to -11.5.
    rms = rmsDb > rms ? 0.5f * rms + 0.5f * rmsDb : 0.85f * rms + 0.15f * rmsDb;
}

//==============================================================================
struct VorelBarMeters::Panel
{
    float ix = 0, iy = 0, iw = 0, ih = 0; // inner area
    float topRow = 0, titleRow = 0, scaleWidth = 0;
    float barY = 0, barH = 0, bottom = 0, barW = 0;
    std::array<float, 2> barX {};
    // Stays false when unpowered, and callers then draw nothing past the frame.
    bool valid = false;
};

VorelBarMeters::VorelBarMeters (const MeterSource& p) : processor (p)
{
    // The layout is read before the first tick, so the first paint already uses the right bar
    // count.
    readLayout();
    setOpaque (false);
    startTimer (33);
}

VorelBarMeters::~VorelBarMeters()
{
    stopTimer();
}

void VorelBarMeters::setPowered (bool shouldBePowered)
{
    if (powered == shouldBePowered)
        return;

    powered = shouldBePowered;
    repaint();
}

void VorelBarMeters::readLayout()
{
    // Each figure is loaded on its own with relaxed order; the fields are not read as one
    // snapshot.
    twoChannels = processor.getMeterBlock().numMainChannels.load (std::memory_order_relaxed) > 1;
    // Separate reduction bars need both two channels and the processor's second channel set.
    separateSets = twoChannels && processor.usesSecondChannelSet();
    midSide = processor.getStereoMode() == StereoMode::midSide;
}

void VorelBarMeters::timerCallback()
{
    readLayout();

    // In mono only channel 0 advances, and channel 1's state keeps its last values.
    for (int channel = 0; channel < (twoChannels ? 2 : 1); ++channel)
    {
        const auto& m = processor.getMeterBlock().channels[(size_t) channel];
        inputMeters[(size_t) channel].advance (levelOrSilence (m.inputPeakDb.load (std::memory_order_relaxed)),
                                               levelOrSilence (m.inputRmsDb.load (std::memory_order_relaxed)));
        outputMeters[(size_t) channel].advance (levelOrSilence (m.outputPeakDb.load (std::memory_order_relaxed)),
                                                levelOrSilence (m.outputRmsDb.load (std::memory_order_relaxed)));
    }

    const auto& channels = processor.getMeterBlock().channels;
    grBars[0] = reductionOrNone (channels[0].gainReductionDb.load (std::memory_order_relaxed));
    // Unless the sets are separate, both reduction values come from channel 0.
    grBars[1] = reductionOrNone (channels[separateSets ? 1 : 0].gainReductionDb.load (std::memory_order_relaxed));

    repaint();
}

void VorelBarMeters::mouseDown (const juce::MouseEvent&)
{
    // Both channels of input and output are reset, but level and RMS are left to fall on their
    // own.
    for (auto* states : { &inputMeters, &outputMeters })
    {
        for (auto& state : *states)
        {
            state.clipped = false;
            state.heldPeak = -60.0f;
        }
    }

    repaint();
}

juce::String VorelBarMeters::peakReadoutText (float heldPeakDb)
{
    // A held peak at the -60 floor reads as "-inf"; others show one decimal.
    return heldPeakDb > -60.0f ? juce::String (heldPeakDb, 1) : juce::String ("-inf");
}

juce::String VorelBarMeters::gainReductionReadoutText (float gainReductionDb)
{
    return juce::String (gainReductionDb, 1);
}

//==============================================================================
void VorelBarMeters::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth(), H = (float) getHeight();
    // Three equal panels with two 3-unit gaps: W = 300 gives panels 98 wide at x = 0, 101 and 202.
    const auto meterW = (W - 6.0f) / 3.0f;

    drawMeter (g, { 0.0f, 0.0f, meterW, H }, inputMeters, "IN", twoChannels);
    drawGainReductionPanel (g, { meterW + 3.0f, 0.0f, meterW, H });
    drawMeter (g, { 2.0f * (meterW + 3.0f), 0.0f, meterW, H }, outputMeters, "OUT", twoChannels);
}

VorelBarMeters::Panel VorelBarMeters::drawPanelFrame (juce::Graphics& g, juce::Rectangle<float> area, int numBars) const
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    // The frame is drawn even when unpowered, so an unpowered meter shows empty panels.
    g.setColour (panelFill);
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (panelOutline);
    // The half-unit inset puts the 1-unit outline on pixel centres.
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), 4.0f, 1.0f);

    Panel p;

    if (! powered)
        return p;

    p.valid = true;
    p.ix = x + 3.0f;
    p.iy = y + 3.0f;
    p.iw = std::max (w - 6.0f, 0.0f);
    p.ih = std::max (h - 6.0f, 0.0f);
    // The top row holds the lamps or readout and the bottom row the title. Each takes up to 12
    // units, and the title gets only what the top row leaves.
    p.topRow = std::min (p.ih, 12.0f);
    p.titleRow = std::min (p.ih - p.topRow, 12.0f);
    // The scale column is 42 % of the inner width, capped at 14 units.
    p.scaleWidth = std::min (p.iw, std::min (0.42f * p.iw, 14.0f));

    const juce::Rectangle<float> bars { p.ix + 1.0f, p.iy + p.topRow + 2.0f, std::max (p.iw - p.scaleWidth - 2.0f, 0.0f),
                                        std::max (p.ih - p.topRow - p.titleRow - 4.0f, 0.0f) };
    const auto two = numBars == 2;
    // Two bars get a label row of up to 9 units for L/R or M/S above them.
    const auto labelRow = two ? std::min (bars.getHeight(), 9.0f) : 0.0f;
    const auto gap = two ? 2.0f : 0.0f;

    p.barY = bars.getY() + labelRow;
    p.barH = bars.getHeight() - labelRow;
    p.bottom = p.barY + p.barH;
    // The width is reduced by 2 per gap between bars: 60 units and two bars give (60 - 2) / 2 = 29
    // each, the second starting 31 units in.
    p.barW = (bars.getWidth() - 2.0f * (float) (numBars - 1)) / (float) numBars;

    for (int i = 0; i < numBars; ++i)
    {
        p.barX[(size_t) i] = bars.getX() + (float) i * (p.barW + gap);

        if (two)
        {
            g.setColour (EditorPalette::textDim);
            g.setFont (makeFont (7.0f, true));
            g.drawText (midSide ? (i == 0 ? "M" : "S") : (i == 0 ? "L" : "R"),
                        juce::Rectangle<float> (p.barX[(size_t) i], bars.getY(), p.barW, labelRow), juce::Justification::centred,
                        false);
        }

        g.setColour (EditorPalette::dark);
        g.fillRoundedRectangle (p.barX[(size_t) i], p.barY, p.barW, p.barH, 3.0f);
    }

    return p;
}

void VorelBarMeters::drawMeter (juce::Graphics& g, juce::Rectangle<float> area, const std::array<BarMeterState, 2>& states,
                                const juce::String& title, bool twoBars) const
{
    const auto numBars = twoBars ? 2 : 1;
    const auto p = drawPanelFrame (g, area, numBars);

    if (! p.valid)
        return;

    // Clip lamps in the top row, then the held peak's readout beside them.
    auto lampsWidth = 0.0f;

    for (int i = 0; i < numBars; ++i)
    {
        // Each lamp takes 5 units, or what is left of the inner width when less.
        const auto slot = std::min (p.iw - lampsWidth, 5.0f);
        g.setColour (states[(size_t) i].clipped ? meterRed : EditorPalette::surface);
        g.fillRoundedRectangle (p.ix + lampsWidth + 0.5f, p.iy + 0.5f, std::max (slot - 1.0f, 0.0f),
                                std::max (p.topRow - 1.0f, 0.0f), 2.0f);
        lampsWidth += slot;
    }

    // One readout serves both channels, so it shows the higher held peak.
    const auto held = twoBars ? std::max (states[1].heldPeak, states[0].heldPeak) : states[0].heldPeak;
    const auto anyClip = states[0].clipped || (twoBars && states[1].clipped);
    g.setColour (anyClip ? EditorPalette::text.withAlpha ((juce::uint8) 230) : EditorPalette::textDim);
    g.setFont (makeFont (8.0f, true));
    g.drawText (peakReadoutText (held),
                juce::Rectangle<float> (p.ix + lampsWidth + 1.0f, p.iy, std::max (p.iw - lampsWidth - 2.0f, 0.0f), p.topRow),
                juce::Justification::centredRight, true);

    for (int i = 0; i < numBars; ++i)
    {
        const auto& state = states[(size_t) i];
        const auto x = p.barX[(size_t) i];
        const auto top = p.bottom - p.barH * meterFraction (state.level);

        // One gradient over the whole bar height, so a colour always stands for the same level.
        juce::ColourGradient gradient (meterGreen, x, p.bottom, meterRed, x, p.barY, false);
        gradient.addColour (0.75, meterAmber);
        g.setGradientFill (gradient);
        g.fillRect (juce::Rectangle<float> (x, top, p.barW, p.bottom - top));

        // A translucent white overlay from the bottom shows RMS inside the peak bar.
        if (state.rms > -60.0f)
        {
            const auto rmsTop = p.bottom - p.barH * meterFraction (state.rms);
            g.setColour (juce::Colour (0x38ffffff));
            g.fillRect (juce::Rectangle<float> (x, rmsTop, p.barW, p.bottom - rmsTop));
        }

        if (state.heldPeak > -60.0f)
        {
            const auto y = p.bottom - p.barH * meterFraction (state.heldPeak);
            // The held-peak line takes its colour from its own level (red above -6, amber above
            // -18) and is 2 units tall, centred on the level.
            g.setColour (state.heldPeak > -6.0f ? meterRed : (state.heldPeak > -18.0f ? meterAmber : meterGreen));
            g.fillRect (juce::Rectangle<float> (x, y - 1.0f, p.barW, 2.0f));
        }
    }

    const auto scaleX = p.ix + p.iw - p.scaleWidth;
    g.setColour (EditorPalette::textDim);
    g.setFont (makeFont (std::min (0.5f * p.scaleWidth, 7.5f), false));

    // Six labels, every 12 dB from +6 down to -54, placed with the same fraction as the bars.
    for (int v = 6; v >= -60; v -= 12)
        g.drawText (juce::String (v),
                    juce::Rectangle<float> (scaleX + 1.0f, p.bottom - p.barH * meterFraction ((float) v) - 6.0f,
                                            p.scaleWidth - 1.0f, 12.0f),
                    juce::Justification::centredLeft, true);

    g.setColour (EditorPalette::text);
    g.setFont (makeFont (9.5f, true));
    g.drawText (title, juce::Rectangle<float> (p.ix, p.iy + p.ih - p.titleRow, p.iw, p.titleRow), juce::Justification::centred,
                true);
}

void VorelBarMeters::drawGainReductionPanel (juce::Graphics& g, juce::Rectangle<float> area) const
{
    const auto numBars = separateSets ? 2 : 1;
    const auto p = drawPanelFrame (g, area, numBars);

    if (! p.valid)
        return;

    g.setColour (EditorPalette::accent);

    // Reduction bars grow down from the top and are full at 20 dB: 5 dB on a bar 100 units tall
    // fills 25.
    for (int i = 0; i < numBars; ++i)
        g.fillRect (juce::Rectangle<float> (p.barX[(size_t) i], p.barY, p.barW,
                                            std::max (juce::jlimit (0.0f, 1.0f, grBars[(size_t) i] / 20.0f) * p.barH, 0.0f)));

    const auto scaleX = p.ix + p.iw - p.scaleWidth;
    g.setColour (EditorPalette::textDim);
    g.setFont (makeFont (std::min (0.5f * p.scaleWidth, 7.5f), false));

    // The labels 0 to 20 run top to bottom, matching the downward bars.
    for (int v = 0; v <= 20; v += 5)
        g.drawText (
            juce::String (v),
            juce::Rectangle<float> (scaleX + 1.0f, p.barY + (float) v * p.barH / 20.0f - 6.0f, p.scaleWidth - 1.0f, 12.0f),
            juce::Justification::centredLeft, true);

    // The readout shows the larger reduction and switches to the accent colour above 0.05 dB.
    const auto value = numBars == 2 ? std::max (grBars[1], grBars[0]) : grBars[0];
    g.setColour (value > 0.05f ? EditorPalette::accent : EditorPalette::textDim);
    g.setFont (makeFont (8.0f, true));
    g.drawText (gainReductionReadoutText (value), juce::Rectangle<float> (p.ix, p.iy, p.iw, p.topRow),
                juce::Justification::centred, true);

    g.setColour (EditorPalette::text);
    g.setFont (makeFont (9.5f, true));
    g.drawText ("GR", juce::Rectangle<float> (p.ix, p.iy + p.ih - p.titleRow, p.iw, p.titleRow), juce::Justification::centred,
                true);
}

} // namespace vorel
