#include "ParameterList.h"

#include <ostream>

namespace vorel::tools
{

namespace
{
juce::String parameterIdOf (juce::AudioProcessorParameter& parameter)
{
    auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter);
    return withId != nullptr ? withId->getParameterID() : juce::String();
}

/** The unit of a parameter's numbers. The plug-in attaches no unit text to its parameters (the
    unit is what the value means), so the tool knows them by name; the second channel set's
    names end in "B". A name it does not know takes a bare number. */
juce::String unitOf (juce::AudioProcessorParameter& parameter)
{
    if (auto label = parameter.getLabel().trim(); label.isNotEmpty())
        return label;

    const auto unitOfName = [] (const juce::String& name) -> juce::String
    {
        if (name == "Input" || name == "Output" || name == "Input Trim" || name == "Output Trim")
            return "dB";

        if (name == "Mix")
            return "%";

        if (name == "SC HPF")
            return "Hz";

        if (name.startsWith ("SC EQ ") && name.endsWith (" Freq"))
            return "Hz";

        if (name.startsWith ("SC EQ ") && name.endsWith (" Gain"))
            return "dB";

        return {};
    };

    const auto name = parameter.getName (1024);
    const auto unit = unitOfName (name);
    return unit.isNotEmpty() || ! name.endsWith ("B") ? unit : unitOfName (name.dropLastCharacters (1));
}
} // namespace

ParameterList::ParameterList (juce::AudioPluginInstance& plugin, const juce::StringArray& readOnlyIds)
{
    for (auto* parameter : plugin.getParameters())
    {
        order.push_back (parameter);
        readOnly[parameter] = readOnlyIds.contains (parameterIdOf (*parameter));
    }
}

ParameterTextRule* ParameterList::find (const juce::String& name)
{
    for (auto* parameter : order)
        if (parameter->getName (1024) == name)
            return &ruleFor (*parameter);

    return nullptr;
}

void ParameterList::print (std::ostream& out)
{
    out << "Parameters, set as --param \"NAME=TEXT\" (a number's unit, where it has one, may follow it;\n"
           "the value now in brackets):\n";

    for (auto* parameter : order)
        out << "  " << parameter->getName (1024) << ": " << ruleFor (*parameter).describeAccepted() << " ["
            << parameter->getCurrentValueAsText() << "]\n";
}

ParameterTextRule& ParameterList::ruleFor (juce::AudioProcessorParameter& parameter)
{
    // Made on first use: a number's range is found by asking the plug-in many texts.
    auto& rule = rules[&parameter];

    if (rule == nullptr)
        rule = std::make_unique<ParameterTextRule> (parameter, readOnly[&parameter], unitOf (parameter));

    return *rule;
}

} // namespace vorel::tools
