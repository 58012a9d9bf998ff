#include "VorelEditor.h"

#include "widgets/EditorFonts.h"
#include "widgets/EditorPalette.h"

#include <cmath>

namespace vorel
{

void VorelEditor::paint (juce::Graphics& g)
{
    // A needle's repaint touches only its meter's glass: nothing of the panel needs drawing then.
    const auto clip = g.getClipBounds();
    for (auto* strip : { &stripA, &stripB })
    {
        auto* meter = strip->vuMeter.get();
        if (meter == nullptr || ! meter->isShowing())
            continue;

        if (auto* layer = meter->getWindowLayer())
            if (getLocalArea (layer, layer->getLocalBounds()).contains (clip))
                return;
    }

    g.fillAll (EditorPalette::editorBackground);

    // The scale the window was sized for, not the stored uiScale, which a restored state may have
    // changed since: background and children always draw at one scale.
    g.addTransform (juce::AffineTransform::scale (appliedScale));

    const auto w = designWidth;
    const auto column = twoStrips ? 588 : 300;

    g.setColour (EditorPalette::headerBackground);
    g.fillRect (0, 0, w, 56);
    g.setColour (EditorPalette::headerLine);
    g.fillRect (0, 55, w, 1);

    g.setColour (EditorPalette::text);
    g.setFont (makeFont (15.0f, true));
    g.drawText ("OLVAN AUDIO", juce::Rectangle<int> (16, 0, 160, 56), juce::Justification::centredLeft, true);

    paintPanel (g);

    g.setColour (EditorPalette::text);
    g.setFont (makeFont (17.0f, true));
    g.drawText ("Vorel", juce::Rectangle<int> (column, 90, 144, 20), juce::Justification::centred, true);

    g.setColour (EditorPalette::accent);
    g.fillRect (column + 50, 114, 44, 2);

    paintBadge (g, { (float) (column + 109), 525.0f }, 21.0f);

    g.setColour (EditorPalette::text);
    const auto railFont = makeLabelFont (8.5f);
    const std::array<const char*, 3> railLabels { "+48V", "+16V", "-16V" };
    for (size_t j = 0; j < railLabels.size(); ++j)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (railFont, railLabels[j], 0.0f, 0.0f);
        const auto box = glyphs.getBoundingBox (0, -1, false);
        glyphs.moveRangeOfGlyphs (0, -1, (float) (column + 37) - box.getRight(), (506.0f + 19.0f * (float) j) - box.getCentreY());
        glyphs.draw (g);
    }

    const auto revision = getRevisionIndex();
    const auto darkPlates = revision == 0 || revision == 4;
    g.setColour ((darkPlates ? juce::Colours::black : juce::Colours::white).withAlpha ((juce::uint8) 128));
    paintStripPlate (0, g);
    if (twoStrips)
        paintStripPlate (1, g);

    if (twoStrips)
    {
        const auto midSide = processor.getStereoMode() == StereoMode::midSide;
        g.setColour (EditorPalette::text);
        g.setFont (makeFont (12.0f, true));
        g.drawText (midSide ? "M" : "L", juce::Rectangle<int> (12, 555, 288, 14), juce::Justification::centred, true);
        g.drawText (midSide ? "S" : "R", juce::Rectangle<int> (300, 555, 288, 14), juce::Justification::centred, true);
    }
}

// The panel is the largest picture drawn, and resampling it cost more than all the rest of a
// paint: it is resampled once for the window's scale and then copied. The copy holds the very
// pixels the scaled draw gives (ScaledPicture), so only a context the copy was not made for (a
// host that scales the window itself) still draws it scaled. Making the copy costs about what one
// scaled draw does, plus fresh memory for it, so the first paint of a panel at a size (the editor's
// first paint, which the host waits for) draws it scaled and the next one makes the copy.
void VorelEditor::paintPanel (juce::Graphics& g)
{
    const auto w = designWidth;
    const juce::Rectangle<float> area (0.0f, 56.0f, (float) w, 528.0f);
    const auto& panel = panelImage (twoStrips, getRevisionIndex());

    if (panel.isNull())
    {
        const auto column = twoStrips ? 588 : 300;
        const auto stripAreaWidth = twoStrips ? 576 : 288;
        g.setColour (EditorPalette::panelFallback);
        g.fillRect (0, 56, w, 528);
        g.setColour (juce::Colour (0xff17191d));
        g.fillRect (12, 68, stripAreaWidth, 504);
        g.setColour (juce::Colour (0xff6f7a44));
        g.fillRect (column, 68, juce::jmax (0, juce::jmax (0, w - 24) - stripAreaWidth), 504);
        return;
    }

    const auto toWindow = juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                              .getTransformToFit (panel.getBounds().toFloat(), area)
                              .followedBy (juce::AffineTransform::scale (appliedScale));

    if (std::abs (g.getInternalContext().getPhysicalPixelScaleFactor() - appliedScale) < 1.0e-4f)
    {
        const auto limits = getLocalBounds();

        if (! scaledPanel.isFor (panel, toWindow, limits))
        {
            scaledPanel = {};

            if (panelDrawnScaledFrom == panel && panelDrawnScaledWith == toWindow && panelDrawnScaledWithin == limits)
            {
                scaledPanel = ScaledPicture::render (panel, toWindow, limits);
            }
            else
            {
                panelDrawnScaledFrom = panel;
                panelDrawnScaledWith = toWindow;
                panelDrawnScaledWithin = limits;
            }
        }

        if (scaledPanel.isValid())
        {
            const juce::Graphics::ScopedSaveState state (g);
            g.addTransform (juce::AffineTransform::scale (1.0f / appliedScale));
            scaledPanel.drawUnscaled (g);
            return;
        }
    }

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (panel, area, juce::RectanglePlacement::stretchToFit, false);
}

void VorelEditor::paintStripPlate (int index, juce::Graphics& g)
{
    const auto plate = plateBounds[(size_t) index];
    if (plate.getWidth() < 1 || plate.getHeight() < 1)
        return;

    g.drawRoundedRectangle (
        juce::Rectangle<int> (plate.getX() - 3, plate.getY() + 8, plate.getWidth() + 6, plate.getHeight() - 8).toFloat(), 11.0f,
        1.4f);
}

void VorelEditor::paintBadge (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    constexpr float twoPi = 6.2831855f;
    g.setColour (EditorPalette::text.withAlpha ((juce::uint8) 217));

    const auto thickness = juce::jmax (0.6f, 0.013f * radius);
    for (int i = 0; i < 56; ++i)
    {
        const auto a = (float) i * twoPi / 56.0f;
        const auto f = i % 3 == 0 ? 0.82f : (i % 3 == 1 ? 0.6f : 0.72f);
        g.drawLine (centre.x + std::cos (a) * 0.3f * radius, centre.y + std::sin (a) * 0.3f * radius,
                    centre.x + std::cos (a) * radius * f, centre.y + std::sin (a) * radius * f, thickness);
    }

    const juce::String text (juce::CharPointer_UTF8 ("OLVAN AUDIO | VESTRANE | "));
    const auto n = text.length();
    const auto fontHeight = juce::jmax (6.0f, 0.165f * radius);
    g.setFont (makeFont (fontHeight, true));

    for (int k = 0; k < n; ++k)
    {
        const auto a = (float) k * twoPi / (float) n - juce::MathConstants<float>::halfPi;
        const juce::Point<float> p (centre.x + std::cos (a) * 0.9f * radius, centre.y + std::sin (a) * 0.9f * radius);

        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::rotation (a + juce::MathConstants<float>::halfPi, p.x, p.y));
        g.drawText (juce::String::charToString (text[k]),
                    juce::Rectangle<float> (p.x - 10.0f, p.y - fontHeight, 20.0f, 2.0f * fontHeight),
                    juce::Justification::centred, true);
    }
}

void VorelEditor::paintOverChildren (juce::Graphics& g)
{
    g.addTransform (juce::AffineTransform::scale (appliedScale));

    // An open preset dialog lies above all of this: nothing here may cover its panel, and the
    // rest of the editor is dimmed around it.
    const auto* presetDialog = presetBar.getDialog();
    const auto dialogPanel = presetDialog != nullptr && presetDialog->isVisible()
                                 ? presetDialog->getPanelBounds() + presetDialog->getPosition()
                                 : juce::Rectangle<int>();
    // Nothing below lands on an open dialog's panel, but all of it reaches into the panel's rounded
    // corners, which lie outside the panel yet inside its rectangle.
    if (! dialogPanel.isEmpty())
    {
        juce::Path aroundPanel;
        aroundPanel.addRectangle (content.getLocalBounds().toFloat());
        aroundPanel.addRoundedRectangle (dialogPanel.toFloat(), PresetDialog::cornerSize);
        aroundPanel.setUsingNonZeroWinding (false);
        g.reduceClipRegion (aroundPanel);
    }

    if (screwImage.isValid())
    {
        if (stripA.vuMeter != nullptr && stripA.vuMeter->isVisible())
            paintScrewsAround (g, stripA.vuMeter->getBounds());
        if (twoStrips && stripB.vuMeter != nullptr && stripB.vuMeter->isVisible())
            paintScrewsAround (g, stripB.vuMeter->getBounds());
    }

    if (! powered)
    {
        g.setColour (juce::Colour (0x8c000000));
        g.fillRect (12, 68, twoStrips ? 576 : 288, 504);
    }

    if (! dialogPanel.isEmpty())
    {
        g.setColour (dialogScrim);
        g.fillRect (content.getBounds());
    }
}

void VorelEditor::paintScrewsAround (juce::Graphics& g, juce::Rectangle<int> area, int inset, int size)
{
    const std::array<juce::Point<int>, 4> centres { { { area.getX() + inset, area.getY() + inset },
                                                      { area.getRight() - inset, area.getY() + inset },
                                                      { area.getX() + inset, area.getBottom() - inset },
                                                      { area.getRight() - inset, area.getBottom() - inset } } };
    const auto half = (float) size / 2.0f;

    for (const auto& c : centres)
    {
        if (g.getClipBounds().isEmpty())
            continue;

        g.drawImage (screwImage, juce::Rectangle<float> ((float) c.x - half, (float) c.y - half, (float) size, (float) size),
                     juce::RectanglePlacement::stretchToFit, false);
    }
}

//==============================================================================
void VorelEditor::setPowered (bool shouldBePowered)
{
    powered = shouldBePowered;

    if (powerToggle.powered != shouldBePowered)
    {
        powerToggle.powered = shouldBePowered;
        powerToggle.repaint();
    }

    for (auto& lamp : railLamps)
    {
        if (lamp == nullptr)
            continue;

        const auto brightness = shouldBePowered ? 1.0f : 0.0f;
        if (lamp->brightness != brightness)
        {
            lamp->brightness = brightness;
            lamp->repaint();
        }
    }

    if (display != nullptr)
        display->setPowered (shouldBePowered);
    if (barMeters != nullptr)
        barMeters->setPowered (shouldBePowered);

    for (auto* strip : { &stripA, &stripB })
        if (strip->vuMeter != nullptr)
            strip->vuMeter->setLit (shouldBePowered);

    repaint();
}

void VorelEditor::onBypassChanged (float value)
{
    setPowered (value < 0.5f);
}

void VorelEditor::onPowerToggleClicked()
{
    if (bypassAttachment != nullptr)
        bypassAttachment->setValueAsCompleteGesture (powered ? 1.0f : 0.0f);
}

} // namespace vorel
