// What the display draws: the frame shared by its pages, then (while powered) the compression
// curve, the gain-reduction history or the sidechain equaliser over its spectrum.

#include "VorelDisplay.h"

#include "EditorFonts.h"
#include "EditorPalette.h"

#include <cmath>

namespace vorel
{
namespace
{
// The screen's fill colour is also painted under every band handle and under the readout box, so
// those shapes blot out whatever was drawn beneath them.
const juce::Colour screenFill { 0xff0a0c0f };
const juce::Colour screenOutline { 0xff34383f };

// Alpha is on the 0 to 255 scale; 128, for example, gives about half opacity.
juce::Colour withAlpha (juce::Colour c, int alpha)
{
    return c.withAlpha ((juce::uint8) alpha);
}

// Mitered joins and butt caps end each trace exactly at its first and last points, with no rounded
// overhang past the plot edge.
void strokeLine (juce::Graphics& g, const juce::Path& path, float thickness)
{
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

/** Points joined by straight lines. */
struct Polyline
{
    juce::Path path;
    bool started = false;

    // The first point opens the sub-path and each later one draws a straight segment to it. A
    // Polyline that never receives a point keeps an empty path, which strokes nothing.
    void add (juce::Point<float> point)
    {
        if (started)
            path.lineTo (point);
        else
            path.startNewSubPath (point);

        started = true;
    }
};

// The title is bold and centred in the given area; text too wide for it is shortened with an
// ellipsis.
void drawTitle (juce::Graphics& g, const juce::String& title, juce::Rectangle<float> area)
{
    g.setColour (EditorPalette::text);
    g.setFont (makeFont (10.0f, true));
    g.drawText (title, area, juce::Justification::centred, true);
}
} // namespace

void VorelDisplay::paint (juce::Graphics& g)
{
    // The frame is inset by one pixel on each side, and the size is clamped at zero so that a tiny
    // component never produces negative rectangles.
    const auto W = std::max ((float) getWidth() - 2.0f, 0.0f), H = std::max ((float) getHeight() - 2.0f, 0.0f);

    g.setColour (screenFill);
    g.fillRoundedRectangle (1.0f, 1.0f, W, H, 4.0f);
    g.setColour (screenOutline);
    // The outline is offset by half a pixel so that its one-pixel stroke lands on whole pixels.
    g.drawRoundedRectangle (1.5f, 1.5f, std::max (W - 1.0f, 0.0f), std::max (H - 1.0f, 0.0f), 4.0f, 1.0f);

    // While unpowered, the method returns before updating headerArea, so the mouse code keeps the
    // geometry of the last powered paint.
    if (! powered)
        return;

    // Layout trace for a 200 by 100 component: W=198 and H=98, so iw=192 and ih=92; hh=14 puts the
    // header row at {4, 82, 192, 14} along the bottom, and the plot at {7, 6, 186, 74} above it.
    const auto iw = std::max (W - 6.0f, 0.0f), ih = std::max (H - 6.0f, 0.0f);
    const auto hh = std::min (ih, 14.0f);
    const juce::Rectangle<float> header { 4.0f, 4.0f + ih - hh, iw, hh };
    const juce::Rectangle<float> plot { 7.0f, 6.0f, std::max (iw - 6.0f, 0.0f), std::max (ih - hh - 4.0f, 0.0f) };

    // tabArea, extButtonArea and soloButtonArea are all derived from this value, so the tabs and
    // buttons are drawn and hit-tested at the same place.
    headerArea = header;

    // Page 0 is the curve and page 1 the history; any other value draws the SC EQ page.
    if (page == 0)
        paintCurvePage (g, plot, header);
    else if (page == 1)
        paintHistoryPage (g, plot, header);
    else
        paintScEqPage (g, plot, header);
}

void VorelDisplay::paintChannelTabs (juce::Graphics& g)
{
    // Tabs exist only when the processor uses a second channel set, which is the same condition
    // under which mouseDown looks for tab clicks.
    if (! processor.usesSecondChannelSet())
        return;

    const auto midSide = processor.getStereoMode() == StereoMode::midSide;
    g.setFont (makeFont (8.0f, true));

    for (int i = 0; i < 2; ++i)
    {
        const auto tab = tabArea (i);

        // The selected set gets a filled background with highlighted text, and the other set gets
        // dimmed text. The labels read M/S in mid-side mode and L/R otherwise.
        if (i == selectedSet)
        {
            g.setColour (EditorPalette::surface);
            g.fillRoundedRectangle (tab, 2.0f);
            g.setColour (EditorPalette::highlight);
        }
        else
        {
            g.setColour (withAlpha (EditorPalette::textDim, 178));
        }

        g.drawText (midSide ? (i == 0 ? "M" : "S") : (i == 0 ? "L" : "R"), tab, juce::Justification::centred, true);
    }
}

//==============================================================================
void VorelDisplay::paintCurvePage (juce::Graphics& g, juce::Rectangle<float> plot, juce::Rectangle<float> header)
{
    const auto px = plot.getX(), py = plot.getY(), pw = plot.getWidth(), ph = plot.getHeight();
    const auto bottom = plot.getBottom();

    g.setColour (withAlpha (EditorPalette::surface, 128));

    for (const auto v : { -48, -36, -24, -12 })
    {
        // a maps the range -60 to 0 dB onto 0 to 1: -12 dB gives 0.8, so that vertical line sits
        // at px + 0.8 pw. Truncating to a whole pixel keeps the one-pixel lines crisp.
        const auto a = (float) (v + 60) / 60.0f;

        if (ph > 0.0f)
            g.fillRect (juce::Rectangle<float> ((float) (int) (pw * a + px), py, 1.0f, ph));

        if (pw > 0.0f)
            g.fillRect (juce::Rectangle<float> (px, (float) (int) (bottom - ph * a), pw, 1.0f));
    }

    g.setColour (withAlpha (EditorPalette::textDim, 89));
    // The diagonal from bottom-left to top-right marks output equal to input, so the curve's
    // departure from it shows the reduction.
    g.drawLine (px, bottom, px + pw, py, 1.0f);

    const auto ratio = choiceIndex (readChannelParameter (channelIndex::ratio), 5, 0);
    const auto grLimit = readChannelParameter (channelIndex::grLimit);
    const auto revision = choiceIndex (processor.getRawParameter (globalIndex::revision), 5, 4);

    Polyline curve;

    for (const auto& point : compressionCurvePoints (plot, ratio, grLimit, revision))
        curve.add (point);

    g.setColour (EditorPalette::accent);
    strokeLine (g, curve.path, 1.6f);

    // This is the input peak of the selected set, read with relaxed ordering. The dot is drawn
    // only for a finite level above -59.5 dB, which lies inside the plot.
    const auto level = processor.getMeterBlock().channels[(size_t) selectedSet].inputPeakDb.load (std::memory_order_relaxed);

    if (std::isfinite (level) && level > -59.5f)
    {
        const auto gr = gainReductionWithLimit (level, ratio, grLimit, revision);
        // Both axes use the -60 to 0 dB scale. For a level of -20 dB with 10 dB of reduction, x =
        // px + 2/3 pw and y = bottom - 0.5 ph.
        const auto x = px + (level + 60.0f) / 60.0f * pw;
        const auto y = bottom - (float) ((level - gr + 60.0) / 60.0) * ph;
        g.setColour (EditorPalette::highlight);
        g.fillEllipse (x - 2.5f, y - 2.5f, 5.0f, 5.0f);
    }

    paintChannelTabs (g);
    drawTitle (g, "COMP CURVE", header);
}

void VorelDisplay::paintHistoryPage (juce::Graphics& g, juce::Rectangle<float> plot, juce::Rectangle<float> header)
{
    const auto px = plot.getX(), py = plot.getY(), pw = plot.getWidth(), ph = plot.getHeight();
    const auto bottom = plot.getBottom();
    // The left column, at most 18 px wide, holds the labels. yOf maps -40 to 0 dB onto bottom to
    // top and clamps anything outside: -10 dB, for example, sits 0.75 ph above the bottom.
    const auto lw = std::min (pw, 18.0f);
    const auto x0 = px + lw, gw = pw - lw, x1 = x0 + gw;
    const auto yOf = [&] (float v) { return bottom - ph * juce::jlimit (0.0f, 1.0f, (v + 40.0f) / 40.0f); };

    g.setFont (makeFont (7.5f, false));

    // This draws five grid lines and labels, at 0, -10, -20, -30 and -40; the 0 dB line is drawn
    // brighter.
    for (int v = 0; v >= -40; v -= 10)
    {
        if (x1 > x0)
        {
            g.setColour (v == 0 ? EditorPalette::surface.brighter (0.3f) : EditorPalette::surface);
            g.fillRect (juce::Rectangle<float> (x0, (float) (int) yOf ((float) v), x1 - x0, 1.0f));
        }

        g.setColour (EditorPalette::textDim);
        g.drawText (juce::String (v), juce::Rectangle<float> (px, yOf ((float) v) - 5.0f, lw - 2.0f, 10.0f),
                    juce::Justification::centredRight, true);
    }

    // The first sample lands at x0 and the last at x1, so the whole history spans the graph width.
    const auto step = gw / (float) (historyLength - 1);
    const auto& rms = rmsHistory[(size_t) selectedSet];
    const auto& gr = grHistory[(size_t) selectedSet];
    Polyline rmsTrace, grTrace;

    for (int i = 0; i < historyLength; ++i)
    {
        rmsTrace.add ({ x0 + (float) i * step, yOf (rms[(size_t) i]) });
        // Reduction is negated so that a positive amount plots below the 0 dB line, which yOf
        // places at the plot's top edge py.
        grTrace.add ({ x0 + (float) i * step, yOf (-gr[(size_t) i]) });
    }

    g.setColour (withAlpha (EditorPalette::textDim, 191));
    strokeLine (g, rmsTrace.path, 1.0f);

    // Reduction hangs down from the 0 dB line.
    auto area = grTrace.path;
    // The trace runs left to right, so going on to the top-right corner and back to the top-left
    // corner closes the region between the trace and 0 dB.
    area.lineTo (x1, py);
    area.lineTo (x0, py);
    area.closeSubPath();
    g.setColour (withAlpha (EditorPalette::alert, 31));
    g.fillPath (area);
    g.setColour (withAlpha (EditorPalette::alert, 230));
    strokeLine (g, grTrace.path, 1.4f);

    g.setFont (makeFont (10.0f, true));
    // The readout shows the last history entry to one decimal place, right-aligned near the top of
    // the graph.
    g.drawText (
        juce::String (gr.back(), 1),
        juce::Rectangle<float> (x0 + 3.0f, 9.0f, std::max (gw - 6.0f, 0.0f), std::min (std::max (ph - 6.0f, 0.0f), 12.0f)),
        juce::Justification::topRight, true);

    paintChannelTabs (g);
    drawTitle (g, "GR HISTORY", header);

    g.setColour (EditorPalette::textDim);
    g.setFont (makeFont (7.5f, false));
    g.drawText ("3 s", header, juce::Justification::centredRight, true);
}

//==============================================================================
void VorelDisplay::paintScEqPage (juce::Graphics& g, juce::Rectangle<float> plot, juce::Rectangle<float> header)
{
    // plotArea is stored only here, so band hit tests and traceCurve use this page's plot geometry
    // from its last paint.
    plotArea = plot;

    const auto px = plot.getX(), py = plot.getY(), pw = plot.getWidth(), ph = plot.getHeight();

    g.setColour (withAlpha (EditorPalette::surface, 128));

    // Vertical guides are drawn at 100 Hz, 1 kHz and 10 kHz, and a brighter horizontal line runs
    // halfway up the plot.
    for (const auto f : { 100.0, 1000.0, 10000.0 })
        if (ph > 0.0f)
            g.fillRect (juce::Rectangle<float> ((float) (int) frequencyToX (f, plot), py, 1.0f, ph));

    if (pw > 0.0f)
    {
        g.setColour (EditorPalette::surface.brighter (0.25f));
        g.fillRect (juce::Rectangle<float> (px, (float) (int) (py + ph / 2.0f), pw, 1.0f));
    }

    const auto sampleRate = displaySampleRate();
    const auto& spectrumDb = spectrum.getDb();
    Polyline spectrumLine;

    // Bin 0 is skipped, and so are bins outside 20 Hz to 20 kHz. The level maps -80 to 0 dB onto
    // bottom to top, so -40 dB sits halfway up.
    for (int k = 1; k < DisplaySpectrum::numBins; ++k)
    {
        const auto f = k * sampleRate / DisplaySpectrum::fftSize;

        if (f < 20.0 || f > 20000.0)
            continue;

        spectrumLine.add ({ frequencyToX (f, plot), py + ph - (spectrumDb[(size_t) k] + 80.0f) / 80.0f * ph });
    }

    {
        // The floor (-90 dB) lies below the plot's -80 dB edge: keep the line out of the header row.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (plot.toNearestIntEdges());
        g.setColour (withAlpha (EditorPalette::spectrum, 140));
        strokeLine (g, spectrumLine.path, 1.0f);
    }

    // The other set's response is drawn dim before the selected one, so the selected curve stays
    // on top.
    if (processor.usesSecondChannelSet())
        traceCurve (g, buildEqResponse (1 - selectedSet, sampleRate), sampleRate, withAlpha (EditorPalette::textDim, 115), 1.0f);

    const auto response = buildEqResponse (selectedSet, sampleRate);
    traceCurve (g, response, sampleRate, EditorPalette::accent, 1.5f);

    // Each handle is a dark 10 px disc under a 7 px dot. The dot is lit when the band is active or
    // being dragged, and the dragged band also gets an 11 px ring. The mouse code grabs anywhere
    // within 11 px of the centre, which is wider than the drawn dot.
    for (int band = 0; band < numEqBands; ++band)
    {
        const juce::Point<float> centre { frequencyToX (getBandFrequency (band), plot), gainToY (getBandGain (band), plot) };
        const auto dragged = band == dragBand;

        g.setColour (screenFill);
        g.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (centre));
        g.setColour (response.active[(size_t) band] || dragged ? EditorPalette::highlight
                                                               : withAlpha (EditorPalette::textDim, 178));
        g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre (centre));

        if (dragged)
        {
            g.setColour (EditorPalette::text);
            g.drawEllipse (juce::Rectangle<float> (11.0f, 11.0f).withCentre (centre), 1.2f);
        }
    }

    headerArea = header;
    const auto hx = header.getX(), hy = header.getY(), hw = header.getWidth(), hh = header.getHeight();

    // The title appears only when there are no tabs to share the header with. Its width leaves 63
    // px on the right, enough to clear the EXT button, which starts 61 px from the right edge.
    if (! processor.usesSecondChannelSet())
        drawTitle (g, "SC EQ", { hx + 2.0f, hy, std::max (std::max (hw - 63.0f, 0.0f) - 2.0f, 0.0f), hh });

    paintChannelTabs (g);

    g.setFont (makeFont (8.0f, true));
    // EXT lights from the scSource switch value, and SOLO from the sidechain-listen flag that
    // mouseDown toggles.
    drawToggleButton (g, extButtonArea(), "EXT", switchIsOn (processor.getRawParameter (globalIndex::scSource)),
                      EditorPalette::highlight);
    drawToggleButton (g, soloButtonArea(), "SOLO", processor.getSidechainListen().load (std::memory_order_relaxed),
                      EditorPalette::alert);

    const auto readout = getReadoutText();

    if (readout.isNotEmpty())
    {
        // The 84 px box is centred in the header and filled first, so the readout covers the title
        // underneath. An empty readout draws nothing.
        const juce::Rectangle<float> box { hx + (hw - 84.0f) / 2.0f, hy, 84.0f, hh };
        g.setColour (screenFill);
        g.fillRect (box);
        g.setColour (EditorPalette::highlight);
        g.setFont (makeFont (8.0f, false));
        g.drawText (readout, box, juce::Justification::centred, true);
    }
}

void VorelDisplay::traceCurve (juce::Graphics& g, const EqResponse& response, double sampleRate, juce::Colour colour,
                               float thickness) const
{
    const auto px = plotArea.getX(), py = plotArea.getY(), pw = plotArea.getWidth();
    Polyline curve;

    for (float t = 0.0f; t <= pw; t += 2.0f)
    {
        // This samples every 2 px on a log scale from 20 Hz to 20 kHz: t = pw/2 gives 20 × √1000 ≈
        // 632 Hz. The max with 1 avoids dividing by zero when pw is 0, in which case a single
        // point is added.
        const auto f = 20.0 * std::pow (1000.0, (double) t / std::max (pw, 1.0f));
        // The curve is clamped to the plot's vertical extent, so extreme responses run along its
        // edge rather than into the header.
        const auto y = juce::jlimit (py, plotArea.getBottom(), gainToY (eqResponseDb (f, response, sampleRate), plotArea));
        curve.add ({ px + t, y });
    }

    g.setColour (colour);
    strokeLine (g, curve.path, thickness);
}

// Lit buttons use the same filled look as the selected channel tab. The caller sets the font
// before calling.
void VorelDisplay::drawToggleButton (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, bool isLit,
                                     juce::Colour litColour) const
{
    if (isLit)
    {
        g.setColour (EditorPalette::surface);
        g.fillRoundedRectangle (area, 2.0f);
        g.setColour (litColour);
    }
    else
    {
        g.setColour (withAlpha (EditorPalette::textDim, 178));
    }

    g.drawText (text, area, juce::Justification::centred, true);
}

} // namespace vorel
