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
    out << "Parameters, set as --param \"NAME=TEXT\" (a unit dB, Hz or % may follow a number; the value\n"
           "now in brackets):\n";

    for (auto* parameter : order)
        out << "  " << parameter->getName (1024) << ": " << ruleFor (*parameter).describeAccepted() << " ["
            << parameter->getCurrentValueAsText() << "]\n";
}

ParameterTextRule& ParameterList::ruleFor (juce::AudioProcessorParameter& parameter)
{
    // Made on first use: a number's range is found by asking the plug-in many texts.
    auto& rule = rules[&parameter];

    if (rule == nullptr)
        rule = std::make_unique<ParameterTextRule> (parameter, readOnly[&parameter]);

    return *rule;
}

} // namespace vorel::tools
