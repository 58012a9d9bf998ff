/*
 * Builds one channel strip of the editor and formats what its knobs show. `createChannelStrip`
 * makes eight knobs, a lamp, ratio and revision button banks and a gain-reduction meter, adds each
 * to `content`, and returns them by value in a `ChannelStripControls`. Each knob is bound to the
 * processor parameter named by its stem plus the strip's suffix. The static value-text functions
 * turn a raw parameter value into the knob's caption. The to-display and from-display pairs
 * convert between raw values and the units the detents work in. Button banks reach their choice
 * parameters only through closures built in the anonymous namespace.
 */
#include "VorelEditor.h"

#include "ModelCurves.h"
#include "widgets/EditorPalette.h"

#include <cmath>

namespace vorel
{
namespace
{
/** Rounded to the nearest integer, halves to the even neighbour. */
juce::String roundedText (double value)
{
    // The cast to an integer type makes the String print no decimal point, e.g. 2.5 gives "2" and
    // 3.5 gives "4".
    return juce::String ((juce::int64) std::nearbyint (value));
}

std::function<int()> choiceGetter (vorel::ChoiceParameter* parameter, int fallback)
{
    // The pointer is captured by value, so the parameter must outlive any bank holding this
    // closure; a null pointer yields the fallback index instead.
    return [parameter, fallback] { return parameter != nullptr ? parameter->getIndex() : fallback; };
}

std::function<void (int)> choiceSetter (vorel::ChoiceParameter* parameter)
{
    return [parameter] (int index)
    {
        if (parameter == nullptr)
            return;

        // Every click is one whole gesture, also on the button already lit.
        parameter->beginChangeGesture();
        // The host is given a normalised value, so the choice index is converted through the
        // parameter's own mapping first.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) index));
        parameter->endChangeGesture();
    };
}
} // namespace

//==============================================================================
ChannelStripControls VorelEditor::createChannelStrip (const juce::String& suffix)
{
    ChannelStripControls strip;

    // Stem plus suffix forms the parameter ID, so the same calls build both strips; an empty tick
    // label leaves that scale position blank.
    strip.inputKnob = createStripKnob ("input", suffix, "INPUT", { "-24", "0", "+24" }, gainValueText);
    strip.outputKnob = createStripKnob ("output", suffix, "OUTPUT", { "-24", "0", "+24" }, gainValueText);
    strip.attackKnob = createStripKnob ("attack", suffix, "ATTACK", { "SLOW", "", "FAST" }, attackValueText);
    strip.releaseKnob = createStripKnob ("release", suffix, "RELEASE", { "SLOW", "", "FAST" }, releaseValueText);
    strip.mixKnob = createStripKnob ("mix", suffix, "MIX", { "0", "50", "100" }, mixValueText);
    strip.scHpfKnob = createStripKnob ("scHpf", suffix, "SC HPF", { "OFF", "", "250" }, scHpfValueText);
    strip.grLimitKnob = createStripKnob ("grLimit", suffix, "GR LIMIT", { "OFF", "", "AMP" }, grLimitValueText);
    // One DRIVE for both strips: saturation is a global.
    strip.driveKnob = createStripKnob ("saturation", {}, "DRIVE", { "0", "", "100" }, driveValueText);

    // The first value is 0.1 for the dB gains and attack, 1.0 for the rest; only drive and GR
    // LIMIT also pass a mapping back from display units to the parameter.
    strip.inputKnob->setDetents (0.1, {}, {});
    strip.outputKnob->setDetents (0.1, {}, {});
    strip.attackKnob->setDetents (0.1, attackToDisplay, {});
    strip.releaseKnob->setDetents (1.0, releaseToDisplay, {});
    strip.mixKnob->setDetents (1.0, {}, {});
    strip.scHpfKnob->setDetents (1.0, {}, {});
    strip.driveKnob->setDetents (1.0, saturationToDisplay, driveFromDisplay);
    strip.grLimitKnob->setDetents (1.0, grLimitToDisplay, grLimitFromDisplay);

    strip.grLimitLamp = std::make_unique<GrLimitLamp>();
    strip.grLimitLamp->filmstrip.cache = imageCache;
    FilmstripCacheImpl::loadFilmstrip (strip.grLimitLamp->filmstrip, "vorel_lamp_orange.png", 16);
    strip.grLimitLamp->colour = juce::Colour (0xffff8a1e);
    content.addAndMakeVisible (*strip.grLimitLamp);

    // The dynamic_cast gives nullptr if the ID is absent or is not a ChoiceParameter; the bank
    // then shows index 0 and ignores clicks.
    auto* ratio = dynamic_cast<vorel::ChoiceParameter*> (processor.valueTreeState.getParameter ("ratio" + suffix));
    // ratioLabels (4) gives ALL, 20, 12, 8, 4, because only revision 1 has its own labels; these
    // labels are fixed when the strip is built.
    strip.ratioBank = std::make_unique<VorelButtonBank> (ratioLabels (4), std::vector<int> { 4, 3, 2, 1, 0 },
                                                         choiceGetter (ratio, 0), choiceSetter (ratio), -1, false);
    strip.ratioBank->setTitle ("RATIO");
    content.addAndMakeVisible (*strip.ratioBank);

    // The revision ID has no suffix, so both strips' banks write the same global parameter;
    // fallback 4 is the last entry, "H".
    auto* revision = dynamic_cast<vorel::ChoiceParameter*> (processor.valueTreeState.getParameter ("revision"));
    strip.revisionBank =
        std::make_unique<VorelButtonBank> (juce::StringArray { "A", "AE", "LN", "F", "H" }, std::vector<int> { 0, 1, 2, 3, 4 },
                                           choiceGetter (revision, 4), choiceSetter (revision), -1, true);
    strip.revisionBank->setTitle ("REVISION");
    content.addAndMakeVisible (*strip.revisionBank);

    strip.vuMeter = std::make_unique<MorvaneVU>();
    // The meter is set to show gain reduction rather than level and is labelled to match.
    strip.vuMeter->levelMode = false;
    strip.vuMeter->modeLabel = "GR";
    strip.vuMeter->style = MorvaneVU::editorStyle();
    // Style is assigned first and then applied, so the meter draws with the editor style from its
    // first repaint.
    strip.vuMeter->applyStyle();
    strip.vuMeter->repaint();
    strip.vuMeter->repaintOnlyOnMove = true;
    strip.vuMeter->smoothing = 0.11f;
    content.addAndMakeVisible (*strip.vuMeter);

    return strip;
}

std::unique_ptr<DetentedKnob> VorelEditor::createStripKnob (const juce::String& stem, const juce::String& suffix,
                                                            const juce::String& label, const juce::StringArray& tickLabels,
                                                            std::function<juce::String (float)> valueText)
{
    auto* parameter = processor.valueTreeState.getParameter (stem + suffix);
    jassert (parameter != nullptr); // every strip ID is in the layout

    // The caller owns the returned knob; `content` only shows it.
    auto knob = std::make_unique<DetentedKnob> (*parameter, 0, juce::StringArray(), EditorPalette::knobBody, 270.0f, tickLabels,
                                                EditorPalette::text);
    knob->label = label;
    knob->labelHeight = 14.0f;
    knob->textFromValue = std::move (valueText);
    knob->labelColour = EditorPalette::text;
    knob->showTicks = true;
    knob->tickLabelHeight = 8.0f;
    knob->filmstripScale = 1.0f;
    FilmstripCacheImpl::loadFilmstrip (knob->filmstrip, "vorel_knob_silver.png", 150);
    content.addAndMakeVisible (*knob);
    return knob;
}

std::unique_ptr<DetentedKnob> VorelEditor::createTrimKnob (const juce::String& parameterId, const juce::String& label)
{
    auto* parameter = processor.valueTreeState.getParameter (parameterId);
    jassert (parameter != nullptr);

    // Unlike a strip knob, it uses the given ID without a suffix, a fixed -18..+18 scale, a centre
    // label and a larger filmstrip scale; the tick-label colour passed here is empty and set
    // below.
    auto knob = std::make_unique<DetentedKnob> (*parameter, 0, juce::StringArray(), EditorPalette::trimKnobBody, 270.0f,
                                                juce::StringArray { "-18", "0", "+18" }, juce::Colour());
    knob->label = label;
    knob->labelHeight = 12.0f;
    knob->textFromValue = trimValueText;
    knob->showCentreLabel = true;
    knob->showScaleTicks = true;
    knob->tickLabelColour = EditorPalette::text;
    knob->labelColour = EditorPalette::text;
    knob->filmstripScale = 1.15f;
    FilmstripCacheImpl::loadFilmstrip (knob->filmstrip, "tavil_knob_white.png", 150);
    content.addAndMakeVisible (*knob);
    return knob;
}

//==============================================================================
juce::String VorelEditor::gainValueText (float value)
{
    // Only positive values get a "+", since negatives carry their own sign: 6 gives "+6.0 dB",
    // -3.5 gives "-3.5 dB", 0 gives "0.0 dB".
    return (value > 0.0f ? "+" : "") + juce::String ((double) value, 1) + " dB";
}

juce::String VorelEditor::trimValueText (float value)
{
    // Trim values use the same sign and one-decimal dB form as the strip gains.
    return gainValueText (value);
}

juce::String VorelEditor::attackValueText (float value)
{
    const auto ms = attackTimeMs ((double) value);
    // Times under 1 ms switch to whole microseconds: 0.25 ms shows "250 us", and 12.34 ms shows
    // "12.3 ms".
    if (ms < 1.0)
        return roundedText (ms * 1000.0) + " us";
    return juce::String (ms, 1) + " ms";
}

juce::String VorelEditor::releaseValueText (float value)
{
    return roundedText (releaseDisplayMs ((double) value)) + " ms";
}

juce::String VorelEditor::mixValueText (float value)
{
    return roundedText ((double) value) + " %";
}

juce::String VorelEditor::scHpfValueText (float value)
{
    // The 20.5 Hz cut matches eqResponseDb, which adds no high-pass at or below it, so "OFF" shows
    // exactly when the plotted curve has none.
    if (value <= 20.5f)
        return "OFF";
    return roundedText ((double) value) + " Hz";
}

juce::String VorelEditor::grLimitValueText (float value)
{
    // Raw values up to 0.5 read as off; above that, a ceiling under 0.5 dB reads "AMP", otherwise
    // the ceiling is shown in whole dB.
    if (value <= 0.5f)
        return "OFF";

    const auto limit = grLimitCeilingDb ((double) value);
    if (limit < 0.5)
        return "AMP";
    return roundedText (limit) + " dB";
}

juce::String VorelEditor::driveValueText (float value)
{
    // The drive parameter is shown scaled by 100, e.g. 0.37 shows "37 %".
    return roundedText ((double) (value * 100.0f)) + " %";
}

double VorelEditor::attackToDisplay (float value)
{
    return attackTimeMs ((double) value);
}
double VorelEditor::releaseToDisplay (float value)
{
    return releaseDisplayMs ((double) value);
}
double VorelEditor::saturationToDisplay (float value)
{
    return (double) value * 100.0;
}
double VorelEditor::grLimitToDisplay (float value)
{
    return grLimitCeilingDb ((double) value);
}
float VorelEditor::driveFromDisplay (double display)
{
    // Inverse of saturationToDisplay: 37 % maps back to 0.37.
    return (float) (display / 100.0);
}

float VorelEditor::grLimitFromDisplay (double display)
{
    constexpr double fullLimit = 20.0, noLimit = 0.0;
    // A linear map from ceiling dB to raw value: 20 dB gives 0, 5 dB gives 75, 0 dB gives 100.
    return (float) ((fullLimit - display) / (fullLimit - noLimit) * 100.0);
}

double VorelEditor::releaseDisplayMs (double position)
{
    // The model's own release, so the number on screen is the release the user hears.
    return releaseTimeMs (position);
}

juce::StringArray VorelEditor::ratioLabels (int revision)
{
    // Revision 1 ends at 2 instead of running 12, 8, 4; every other revision, including
    // out-of-range ones, gets the second list.
    return revision == 1 ? juce::StringArray { "ALL", "20", "8", "4", "2" } : juce::StringArray { "ALL", "20", "12", "8", "4" };
}

} // namespace vorel
