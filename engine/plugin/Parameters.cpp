/*
 * Builds the parameter tree the host sees from the parameter table's rows, turning each row into a
 * float, choice or toggle parameter by its kind. The per-channel rows go in twice, first with no
 * suffix and then with setBSuffix, so each stem exists once per set, and the global rows follow.
 */
#include "Parameters.h"

#include "HostParameters.h"

namespace vorel
{

namespace
{
std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterRow& row)
{
    // Every parameter gets version hint 1.
    const juce::ParameterID id { row.id, 1 };

    switch (row.kind)
    {
        case ParameterKind::floating:
            return std::make_unique<FloatParameter> (
                id, row.name, juce::NormalisableRange<float> { row.minimum, row.maximum, row.interval, row.skew },
                row.defaultValue, row.valueToText != nullptr ? FloatParameter::ToText (row.valueToText) : nullptr,
                row.automatable);

        case ParameterKind::choice:
            // The row's default is truncated to the default choice index, and its choices must be
            // non-null.
            return std::make_unique<ChoiceParameter> (id, row.name, *row.choices, (int) row.defaultValue, row.automatable);

        case ParameterKind::toggle:
            // A toggle starts on only when its default is above 0.5.
            return std::make_unique<SwitchParameter> (id, row.name, row.defaultValue > 0.5f, row.automatable);
    }

    // Reached only for a kind outside the three enumerators, which yields a null parameter.
    jassertfalse;
    return {};
}
} // namespace

juce::ParameterID makeParameterId (const juce::String& stem, const juce::String& suffix)
{
    return { stem + suffix, 1 };
}

void addChannelParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& suffix)
{
    for (const auto& row : channelParameterRows (suffix))
        layout.add (makeParameter (row));
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    addChannelParameters (layout, {});
    addChannelParameters (layout, setBSuffix);

    for (const auto& row : globalParameterRows())
        layout.add (makeParameter (row));

    return layout;
}

} // namespace vorel
