/*
 * Parameters that hold only finite values, snapped to their steps, plus a timer that sends a held
 * value back to the host when it differs from what the host set. setValue stores the value, moves
 * an optional edit counter and, off the audio thread, raises a flag. HeldValueReporter registers
 * on every HeldParameter of the processor and, twenty times a second, sends each flagged value
 * through the framework's notifying set.
 */
#include "HostParameters.h"

#include <cmath>

namespace vorel
{

namespace
{
juce::AudioProcessorParameterWithIDAttributes automatableIf (bool automatable)
{
    return juce::AudioProcessorParameterWithIDAttributes {}.withAutomatable (automatable);
}

/** The framework's text for a float: as many decimals as the interval has, seven when continuous. */
int decimalPlacesFor (float interval)
{
    int places = 7;

    if (interval == 0.0f)
        return places;

    if (juce::approximatelyEqual (std::abs (interval - std::floor (interval)), 0.0f))
        return 0;

    // The interval is scaled by 10^7 and trailing zeros are stripped: 0.25 gives 2500000, five
    // zeros go, so two places; 0.1 gives one.
    auto v = std::abs (juce::roundToInt (interval * std::pow (10, places)));

    while (v % 10 == 0 && places > 0)
    {
        --places;
        v /= 10;
    }

    return places;
}

// With three choices the end is 2: a normalised 0.3 maps to 0.6 and snaps to index 1, and index 1
// maps back to 0.5.
juce::NormalisableRange<float> choiceRange (int numChoices)
{
    // The framework's choice range: index = value x (count - 1), snapped to the nearest index.
    juce::NormalisableRange<float> range { 0.0f, (float) numChoices - 1.0f,
                                           [] (float, float end, float v) { return juce::jlimit (0.0f, end, v * end); },
                                           [] (float, float end, float v) { return juce::jlimit (0.0f, 1.0f, v / end); },
                                           [] (float start, float end, float v)
                                           { return (float) juce::roundToInt (juce::jlimit (start, end, v)); } };
    range.interval = 1.0f;
    return range;
}
} // namespace

//==============================================================================
HeldParameter::HeldParameter (const juce::ParameterID& id, const juce::String& name, juce::NormalisableRange<float> r,
                              float defaultPlainValue, const juce::AudioProcessorParameterWithIDAttributes& attributes)
    : juce::RangedAudioParameter (id, name, attributes), range (std::move (r)), defaultPlain (defaultPlainValue),
      plain (defaultPlainValue)
{
}

void HeldParameter::setValue (float newValue)
{
    // Any thread: the host's audio thread applies automation, its controller edits, a host thread
    // restores states. Only atomics are touched.
    const auto finite = std::isfinite (newValue);

    if (finite)
    {
        // The framework's convertFrom0to1 clamps to 0..1 and snaps through the range, so what is
        // stored is already the value the engine will read.
        plain.store (convertFrom0to1 (newValue), std::memory_order_relaxed);

        // The count moves after the store, with release, so a reader that acquires the new count
        // also sees the value.
        if (auto* counter = editCounter.load (std::memory_order_relaxed))
            counter->fetch_add (1, std::memory_order_release);
    }

    // A refused NaN always owes a report; a snapped value owes one only for discrete kinds: a
    // switch set to 0.823 holds 1, getValue reads 1.0, and 1.0 differs from 0.823.
    const auto differs = ! finite || (reportsSnapping() && getValue() != newValue);

    // Without a reporter, or on the thread last noted as the audio thread, the flag stays down, a
    // refused NaN included.
    if (differs)
        if (auto* target = reporter.load(); target != nullptr && ! target->isAudioThread())
            reportRequested.store (true);
}

//==============================================================================
FloatParameter::FloatParameter (const juce::ParameterID& id, const juce::String& name, juce::NormalisableRange<float> r,
                                float defaultPlainValue, ToText text, bool automatable)
    : HeldParameter (id, name, r, defaultPlainValue, automatableIf (automatable)), toText (std::move (text))
{
    if (toText == nullptr)
    {
        toText = [places = decimalPlacesFor (r.interval)] (float v, int length)
        {
            juce::String asText (v, places);
            // A maximum length of zero or less keeps the whole text; otherwise the text is cut,
            // not rounded, to fit.
            return length > 0 ? asText.substring (0, length) : asText;
        };
    }
}

juce::String FloatParameter::getText (float normalised, int maximumLength) const
{
    return toText (convertFrom0to1 (normalised), maximumLength);
}

float FloatParameter::getValueForText (const juce::String& text) const
{
    return convertTo0to1 (text.getFloatValue());
}

//==============================================================================
ChoiceParameter::ChoiceParameter (const juce::ParameterID& id, const juce::String& name, const juce::StringArray& c,
                                  int defaultIndex, bool automatable)
    : HeldParameter (id, name, choiceRange (c.size()), (float) defaultIndex, automatableIf (automatable)), choices (c)
{
    // Two choices at least: with one, the range's end is 0 and the mappings in choiceRange divide
    // by it.
    jassert (choices.size() > 1);
}

juce::String ChoiceParameter::getText (float normalised, int) const
{
    return choices[(int) convertFrom0to1 (normalised)];
}

float ChoiceParameter::getValueForText (const juce::String& text) const
{
    // Unknown text gives index -1, which the snap clamps to 0, so it selects the first choice.
    return convertTo0to1 ((float) choices.indexOf (text));
}

//==============================================================================
SwitchParameter::SwitchParameter (const juce::ParameterID& id, const juce::String& name, bool defaultOn, bool automatable)
    : HeldParameter (id, name, { 0.0f, 1.0f, 1.0f }, defaultOn ? 1.0f : 0.0f, automatableIf (automatable))
{
}

juce::String SwitchParameter::getText (float normalised, int) const
{
    return normalised >= 0.5f ? TRANS ("On") : TRANS ("Off");
}

float SwitchParameter::getValueForText (const juce::String& text) const
{
    const auto lower = text.toLowerCase();

    for (const auto* on : { "on", "yes", "true" })
        if (lower == TRANS (on))
            return 1.0f;

    for (const auto* off : { "off", "no", "false" })
        if (lower == TRANS (off))
            return 0.0f;

    // Anything else is on when it parses to a non-zero integer: "2" is on, while "abc" parses to 0
    // and is off.
    return text.getIntValue() != 0 ? 1.0f : 0.0f;
}

//==============================================================================
HeldValueReporter::HeldValueReporter (juce::AudioProcessor& p) : processor (p)
{
    for (auto* parameter : processor.getParameters())
        if (auto* held = dynamic_cast<HeldParameter*> (parameter))
            held->setReporter (this);

    startTimerHz (20);
}

HeldValueReporter::~HeldValueReporter()
{
    for (auto* parameter : processor.getParameters())
        if (auto* held = dynamic_cast<HeldParameter*> (parameter))
            held->setReporter (nullptr);

    stopTimer();
}

// The flag is cleared before the send, and the send sets the held value again, which maps back to
// itself: a switch's 1.0 stays 1.0, so no new flag is raised and nothing loops.
void HeldValueReporter::sendReports()
{
    // Through the framework's notification, as an edit of the plug-in's own: the VST3 client
    // updates its controller's copy and tells the host, whose copy then agrees.
    for (auto* parameter : processor.getParameters())
        if (auto* held = dynamic_cast<HeldParameter*> (parameter))
            if (held->takeReportRequest())
                held->setValueNotifyingHost (held->getValue());
}

} // namespace vorel
