/*
 * Lays out the plugin window as one content component sized in design units and scaled by an
 * affine transform taken from the UI-scale option. The constructor builds both channel strips, the
 * meters, trims, rail lamps, power toggle, menus and preset bar, then registers parameter
 * listeners. It then calls updateChannelLayout, which picks one or two strips from the channel
 * count, sets the content size and calls applyUiScale and resized. After that it copies set A to B
 * when the second set is unused, and only then starts the timer. Panel backgrounds are loaded
 * lazily per width and revision.
 */
#include "VorelEditor.h"

#include "widgets/EditorPalette.h"

#include <cmath>

namespace vorel
{

VorelEditor::VorelEditor (VorelProcessor& p)
    : juce::AudioProcessorEditor (p), imageCache (getSharedFilmstripCache()), processor (p), menus (p, lookAndFeel),
      presetBar (p, content, lookAndFeel)
{
    // Cleared again in the destructor, before the lookAndFeel member is destroyed.
    setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (content);

    stripA = createChannelStrip ({});
    // Strip B uses the set-B parameter suffix and stays hidden until updateChannelLayout finds
    // more than one channel.
    stripB = createChannelStrip (setBSuffix);
    stripB.setVisible (false);

    display = std::make_unique<VorelDisplay> (processor);
    content.addAndMakeVisible (*display);
    barMeters = std::make_unique<VorelBarMeters> (processor);
    content.addAndMakeVisible (*barMeters);

    inputTrimKnob = createTrimKnob ("inputTrim", "IN");
    outputTrimKnob = createTrimKnob ("outputTrim", "OUT");
    inputTrimKnob->setDetents (0.1, {}, {});
    outputTrimKnob->setDetents (0.1, {}, {});

    content.addAndMakeVisible (menus.getModeButton());
    content.addAndMakeVisible (menus.getSettingsButton());
    menus.onLinkingChanged = [this] { copyLinkedParametersToB (true); };
    menus.onChannelModeChanged = [this] { updateChannelLayout (true); };
    menus.onUiScaleChanged = [this] { applyUiScale(); };

    screwImage = FilmstripCacheImpl::getImage ("dornak_screw_hex.png");

    createRailLamps();
    content.addAndMakeVisible (powerToggle);

    if (auto* bypass = processor.valueTreeState.getParameter ("bypass"))
    {
        bypassAttachment =
            std::make_unique<PolledParameterAttachment> (*bypass, [this] (float value) { onBypassChanged (value); });
    }
    powerToggle.onClick = [this] { onPowerToggleClicked(); };
    // Pushes the current bypass value through onBypassChanged once, so the toggle starts in step
    // without waiting for a change.
    if (bypassAttachment != nullptr)
        bypassAttachment->sendInitialUpdate();

    // The cast may give null; getRevisionIndex then falls back to index 4.
    revisionParameter = dynamic_cast<vorel::ChoiceParameter*> (processor.valueTreeState.getParameter ("revision"));
    applyRevisionAppearance();
    // Records the index the appearance was just applied for.
    lastRevision = getRevisionIndex();

    content.addAndMakeVisible (presetBar);
    presetBar.onDialogChanged = [this] { repaint(); }; // the editor dims around an open dialog

    // Each linked stem is watched under both its set-A name and its set-B name.
    for (const auto* stem : linkedParameterStems)
    {
        processor.valueTreeState.addParameterListener (stem, this);
        processor.valueTreeState.addParameterListener (juce::String (stem) + setBSuffix, this);
    }

    // Forced, because the cached mode, count and summed flag may already equal the current values,
    // which would skip the first layout and sizing.
    updateChannelLayout (true);

    if (! processor.usesSecondChannelSet())
        copyLinkedParametersToB();

    startTimer (timerIntervalMs);
}

VorelEditor::~VorelEditor()
{
    // Stopped first, so no tick runs while members are torn down; the listeners are removed next,
    // for the same reason.
    stopTimer();

    for (const auto* stem : linkedParameterStems)
    {
        processor.valueTreeState.removeParameterListener (stem, this);
        processor.valueTreeState.removeParameterListener (juce::String (stem) + setBSuffix, this);
    }

    setLookAndFeel (nullptr);
    bypassAttachment.reset();

    // The remaining members go bottom to top by declaration order: the preset bar closes its
    // dialog before the content that holds it.
}

// Ten panels, one shown at a time: each is decoded when it is first drawn (a revision or channel
// layout seen for the first time), not with the window. A missing one takes the plain panel of
// its width.
namespace
{
// Indexed by the clamped revision, 0 to 4; two widths times five suffixes give the ten panels, and
// index 2 names the plain panel itself.
const std::array<const char*, 5> panelSuffixes { "_reva", "_revae", "", "_revf", "_revh" };
}

void VorelEditor::prefetchPictures (VorelProcessor& processor)
{
    const auto* revision = dynamic_cast<vorel::ChoiceParameter*> (processor.valueTreeState.getParameter ("revision"));
    // The revision is clamped as in getRevisionIndex, with 4 when the parameter is missing, so the
    // prefetched name is the one panelImage will ask for.
    const auto index = revision != nullptr ? (size_t) juce::jlimit (0, 4, revision->getIndex()) : 4;
    const juce::String stem (processor.meters.numMainChannels.load() > 1 ? "vorel_panel_bg_wide" : "vorel_panel_bg_narrow");
    const auto vu = MorvaneVU::editorStyle();

    // The meters show their dark face only while bypassed.
    const auto* bypass = processor.valueTreeState.getRawParameterValue ("bypass");
    const auto bypassed = bypass != nullptr && bypass->load() >= 0.5f;

    FilmstripCacheImpl::prefetch (
        { stem + panelSuffixes[index] + ".png", vu.bezelImageName, bypassed ? vu.faceOffImageName : vu.faceImageName });
}

const juce::Image& VorelEditor::panelImage (bool wide, int revision)
{
    const auto& suffixes = panelSuffixes;
    const auto index = (size_t) juce::jlimit (0, 4, revision);
    auto& panel = (wide ? widePanels : narrowPanels)[index];
    auto& loaded = (wide ? widePanelsLoaded : narrowPanelsLoaded)[index];

    // The flag is set before loading, so a missing picture is looked up only once; if the fallback
    // is missing too, the null image is kept and returned.
    if (! loaded)
    {
        loaded = true;
        const juce::String stem (wide ? "vorel_panel_bg_wide" : "vorel_panel_bg_narrow");
        panel = FilmstripCacheImpl::getImage (stem + suffixes[index] + ".png");

        if (panel.isNull())
            panel = FilmstripCacheImpl::getImage (stem + ".png");
    }

    return panel;
}

void VorelEditor::createRailLamps()
{
    // One red lamp and two green ones, each picture paired with its colour.
    const std::array<std::pair<const char*, juce::uint32>, 3> lamps { { { "dornak_lamp_red.png", 0xffe5382c },
                                                                        { "dornak_lamp_green.png", 0xff5ec24f },
                                                                        { "dornak_lamp_green.png", 0xff5ec24f } } };

    for (size_t i = 0; i < lamps.size(); ++i)
    {
        railLamps[i] = std::make_unique<PowerLamp> (lamps[i].first, juce::Colour (lamps[i].second));
        content.addAndMakeVisible (*railLamps[i]);
    }
}

//==============================================================================
float VorelEditor::scaleForUiScale (int uiScalePercent) noexcept
{
    // The percentage is clamped to 100 to 200 and then multiplied by 1.25: 100 gives 1.25, 150
    // gives 1.875, 200 gives 2.5.
    return (float) juce::jlimit (100, 200, uiScalePercent) * 1.25f / 100.0f;
}

int VorelEditor::getRevisionIndex() const
{
    return revisionParameter != nullptr ? juce::jlimit (0, 4, revisionParameter->getIndex()) : 4;
}

void VorelEditor::updateChannelLayout (bool force)
{
    const auto n = processor.meters.numMainChannels.load();
    const auto m = processor.getStereoMode();
    // A summed sidechain counts only in linked mode, with the raw sumSc value above 0.5.
    const auto summed = m == StereoMode::linked && processor.getRawParameter (globalIndex::sumSc) > 0.5f;

    if (! force && m == lastStereoMode && n == lastChannelCount && summed == lastSummedSidechain)
        return;

    lastStereoMode = m;
    lastChannelCount = n;
    lastSummedSidechain = summed;

    // Two strips and the mode button both follow from more than one main channel.
    twoStrips = modeButtonShown = n > 1;
    designWidth = twoStrips ? designWidthTwoStrips : designWidthOneStrip;

    stripB.setVisible (twoStrips);
    auto& modeButton = menus.getModeButton();
    modeButton.setVisible (modeButtonShown);

    const auto text = HeaderMenus::channelModeName (getChannelMode());
    if (modeButton.getButtonText() != text)
        modeButton.setButtonText (text); // repaints

    // The content keeps design units; applyUiScale turns them into window pixels through its
    // transform.
    content.setBounds (0, 0, designWidth, designHeight);
    applyUiScale();
    // Called directly because setSize may leave the window size unchanged, and the strips must
    // still be laid out for the new strip count.
    resized();
    repaint();
}

void VorelEditor::applyUiScale()
{
    appliedUiScale = juce::jlimit (100, 200, processor.options.uiScale.load());
    appliedScale = scaleForUiScale (appliedUiScale);

    content.setTransform (juce::AffineTransform::scale (appliedScale));

    // Halves go to the even neighbour (712.5 gives 712, 997.5 gives 998).
    const auto width = (int) std::nearbyint ((float) designWidth * appliedScale);
    const auto height = (int) std::nearbyint ((float) designHeight * appliedScale);
    setSize (width, height);
}

void VorelEditor::resized()
{
    // Strip B starts at 300 and strip A at 12, so the column sits 288 further right when both
    // strips are shown.
    const auto x = twoStrips ? 588 : 300; // the right-hand column
    const auto w = designWidth;

    layoutChannelStrip (stripA, 12, 0);
    if (twoStrips)
        layoutChannelStrip (stripB, 300, 1);

    menus.getModeButton().setBounds (x + 12, 468, 120, 24);
    if (display != nullptr)
        display->setBounds (x + 10, 126, 124, 104);
    if (barMeters != nullptr)
        barMeters->setBounds (x + 10, 238, 124, 134);
    if (inputTrimKnob != nullptr)
        inputTrimKnob->setBounds (x + 8, 376, 62, 84);
    if (outputTrimKnob != nullptr)
        outputTrimKnob->setBounds (x + 74, 376, 62, 84);

    // The three lamps stack 19 apart, at y 498, 517 and 536.
    for (size_t i = 0; i < railLamps.size(); ++i)
        if (railLamps[i] != nullptr)
            railLamps[i]->setBounds (x + 42, 498 + 19 * (int) i, 16, 16);

    powerToggle.setBounds (x + 59, 510, 26, 30);
    // Both right-aligned: the bar ends at w - 51, and the settings button spans w - 34 to w - 12.
    presetBar.setBounds (w - 273, 17, PresetBar::barWidth, PresetBar::barHeight);
    menus.getSettingsButton().setBounds (w - 34, 17, 22, 22);
}

void VorelEditor::layoutChannelStrip (ChannelStripControls& strip, int x0, int index)
{
    // Skips strip parts that were never created.
    auto place = [] (auto& component, juce::Rectangle<int> bounds)
    {
        if (component != nullptr)
            component->setBounds (bounds);
    };

    place (strip.vuMeter, { x0 + 64, 102, 160, 160 });
    place (strip.ratioBank, { x0 + 8, 100, 52, 165 });
    place (strip.revisionBank, { x0 + 228, 100, 52, 165 });
    place (strip.inputKnob, { x0 + 56, 279, 88, 100 });
    place (strip.outputKnob, { x0 + 144, 279, 88, 100 });
    place (strip.attackKnob, { x0 + 12, 364, 88, 100 });
    place (strip.mixKnob, { x0 + 100, 364, 88, 100 });
    place (strip.releaseKnob, { x0 + 188, 364, 88, 100 });
    place (strip.scHpfKnob, { x0 + 12, 449, 88, 100 });
    place (strip.driveKnob, { x0 + 100, 449, 88, 100 });
    place (strip.grLimitKnob, { x0 + 188, 449, 88, 100 });

    if (strip.grLimitLamp != nullptr && strip.grLimitKnob != nullptr)
    {
        const auto knob = strip.grLimitKnob->getBounds();
        // A 9 by 9 lamp, 16 in from the knob's left edge and 15 above its bottom.
        strip.grLimitLamp->setBounds (knob.getX() + 16, knob.getBottom() - 15, 9, 9);
    }

    // The union of the bounds of every created knob that has a size; it stays empty if there is
    // none. It is stored under index 0 for strip A and 1 for strip B.
    juce::Rectangle<int> plate;
    for (auto* knob : { strip.inputKnob.get(), strip.outputKnob.get(), strip.attackKnob.get(), strip.mixKnob.get(),
                        strip.releaseKnob.get(), strip.scHpfKnob.get(), strip.driveKnob.get(), strip.grLimitKnob.get() })
    {
        if (knob == nullptr || knob->getWidth() <= 0 || knob->getHeight() <= 0)
            continue;
        plate = plate.isEmpty() ? knob->getBounds() : plate.getUnion (knob->getBounds());
    }

    plateBounds[(size_t) index] = plate;
}

} // namespace vorel
