#include "VorelEditor.h"

#include "widgets/EditorPalette.h"

#include <cmath>
#include <cstring>

namespace vorel
{
namespace
{
/** The linked stem and side (0 set A, 1 set B) of a parameter ID; stem -1 when it is none. The
    audio thread asks this when a host automates a linked parameter, so it builds no string. */
std::pair<int, int> linkedStemAndSide (const juce::String& parameterID)
{
    for (size_t k = 0; k < linkedParameterStems.size(); ++k)
        if (parameterID == linkedParameterStems[k])
            return { (int) k, 0 };

    if (parameterID.endsWith (setBSuffix))
    {
        const auto stemLength = parameterID.length() - (int) std::strlen (setBSuffix);

        for (size_t k = 0; k < linkedParameterStems.size(); ++k)
            if ((int) std::strlen (linkedParameterStems[k]) == stemLength && parameterID.startsWith (linkedParameterStems[k]))
                return { (int) k, 1 };
    }

    return { -1, 0 };
}

juce::String partnerOf (const juce::String& parameterID)
{
    return parameterID.endsWith (setBSuffix) ? parameterID.dropLastCharacters (1) : parameterID + setBSuffix;
}
} // namespace

//==============================================================================
void VorelEditor::timerCallback()
{
    updateChannelLayout (false);

    // A state restored while the window is open may carry another size.
    if (juce::jlimit (100, 200, processor.options.uiScale.load()) != appliedUiScale)
    {
        applyUiScale();
        repaint();
    }

    mirrorPendingLinkedChanges();

    if (const auto r = getRevisionIndex(); r != lastRevision)
    {
        lastRevision = r;
        applyRevisionAppearance();
        repaint();
        content.repaint();
    }

    auto feedStrip = [this] (ChannelStripControls& strip, int slot)
    {
        if (strip.vuMeter != nullptr)
            updateVuMeter (*strip.vuMeter, slot);
        updateGrLimitLamp (strip, slot);
        if (strip.ratioBank != nullptr)
            strip.ratioBank->repaint();
        if (strip.revisionBank != nullptr)
            strip.revisionBank->repaint();
    };

    feedStrip (stripA, 0);
    if (twoStrips)
        feedStrip (stripB, 1);
}

void VorelEditor::updateVuMeter (MorvaneVU& meter, int slot)
{
    if (meter.levelMode)
    {
        meter.levelMode = false;
        meter.repaint();
    }

    if (meter.modeLabel != "GR")
    {
        meter.modeLabel = "GR";
        meter.repaint();
    }

    // The meter keeps its last target when the block carried no finite value.
    meter.feed (processor.meters.channels[(size_t) slot].gainReductionDb.load());
}

void VorelEditor::updateGrLimitLamp (ChannelStripControls& strip, int slot)
{
    auto* lamp = strip.grLimitLamp.get();
    if (lamp == nullptr)
        return;

    const auto amount = processor.meters.channels[(size_t) slot].limitAmountDb.load();
    lamp->target = std::isfinite (amount) ? juce::jlimit (0.0f, 1.0f, amount / 6.0f) : 0.0f;

    if (lamp->target > lamp->level)
        lamp->level = lamp->target;
    else
        lamp->level += (lamp->target - lamp->level) * 0.12f;

    if (lamp->level < 0.002f)
        lamp->level = 0.0f;

    lamp->repaint();
}

void VorelEditor::applyRevisionAppearance()
{
    const auto r = getRevisionIndex();
    const auto knobText = (r == 0 || r == 4) ? juce::Colour (0xff000000) : EditorPalette::text;
    const auto bankText = r == 4 ? juce::Colour (0xff000000) : EditorPalette::text;
    const auto labels = ratioLabels (r);

    for (auto* strip : { &stripA, &stripB })
        for (auto* knob : strip->knobs())
            if (knob != nullptr)
                setKnobTextColour (knobText, *knob);

    for (auto* strip : { &stripA, &stripB })
    {
        for (auto* bank : { strip->ratioBank.get(), strip->revisionBank.get() })
        {
            if (bank != nullptr)
            {
                bank->textColour = bankText;
                bank->repaint();
            }
        }
    }

    for (auto* strip : { &stripA, &stripB })
        if (strip->ratioBank != nullptr)
            strip->ratioBank->setLabels (labels);
}

void VorelEditor::setKnobTextColour (juce::Colour colour, DetentedKnob& knob)
{
    knob.labelColour = colour;
    knob.tickColour = colour;
    knob.tickLabelColour = colour;
    knob.valueColour = colour;
    knob.repaint();
}

//==============================================================================
void VorelEditor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (processor.usesSecondChannelSet())
        return;

    // The audio thread calls this too: the question must take no lock.
    if (! PolledParameterAttachment::onMessageThread())
    {
        // Writing the twin from here would take its listener lock while this parameter's is held,
        // against the message thread doing the reverse. Record it for the next tick instead.
        const auto [stem, side] = linkedStemAndSide (parameterID);
        if (stem >= 0)
        {
            lastChangedSide[(size_t) stem].store (side);
            pendingLinkedChanges.fetch_or (1u << (2 * stem + side));
        }
        return;
    }

    if (mirroring)
        return;

    juce::ignoreUnused (newValue);
    mirrorToPartner (parameterID);
}

void VorelEditor::mirrorToPartner (const juce::String& parameterID)
{
    auto* source = processor.valueTreeState.getParameter (parameterID);
    auto* partner = processor.valueTreeState.getParameter (partnerOf (parameterID));
    if (source == nullptr || partner == nullptr)
        return;

    // Both sets share one range, so the normalised value carries over as it stands.
    const auto normalised = source->getValue();
    if (std::abs (partner->getValue() - normalised) < 1.0e-6f)
        return; // already equal: also ends the echo of our own write

    const auto wasMirroring = mirroring;
    mirroring = true;
    partner->setValueNotifyingHost (normalised);
    mirroring = wasMirroring;
}

void VorelEditor::mirrorPendingLinkedChanges()
{
    const auto pending = pendingLinkedChanges.exchange (0);
    if (pending == 0 || processor.usesSecondChannelSet())
        return;

    for (size_t k = 0; k < linkedParameterStems.size(); ++k)
    {
        const auto changedA = (pending >> (2 * k)) & 1u;
        const auto changedB = (pending >> (2 * k + 1)) & 1u;
        if (changedA == 0 && changedB == 0)
            continue;

        const auto side = (changedA != 0 && changedB != 0) ? lastChangedSide[k].load() : (changedB != 0 ? 1 : 0);
        mirrorToPartner (juce::String (linkedParameterStems[k]) + (side == 1 ? setBSuffix : ""));
    }
}

void VorelEditor::copyLinkedParametersToB (bool writeEqualValues)
{
    const auto wasMirroring = mirroring;
    mirroring = true;

    for (const auto* stem : linkedParameterStems)
    {
        auto* a = processor.valueTreeState.getParameter (stem);
        auto* b = processor.valueTreeState.getParameter (juce::String (stem) + setBSuffix);
        if (a == nullptr || b == nullptr)
            continue;

        // An equal value written again would still mark the host's project as changed.
        if (writeEqualValues || b->getValue() != a->getValue())
            b->setValueNotifyingHost (a->getValue());
    }

    mirroring = wasMirroring;
}

} // namespace vorel
