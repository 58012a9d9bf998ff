#pragma once

#include "render/ParameterTextRule.h"

#include <map>
#include <memory>
#include <vector>

namespace vorel::tools
{

/** A hosted plug-in's parameters by the name a host shows, each with the rule for its texts. */
class ParameterList
{
public:
    /** readOnlyIds: the IDs of the parameters the plug-in declares read-only. */
    ParameterList (juce::AudioPluginInstance& plugin, const juce::StringArray& readOnlyIds);

    /** The rule of the parameter with this name, or null. */
    ParameterTextRule* find (const juce::String& name);

    /** Prints every parameter with the texts it takes and its value now. */
    void print (std::ostream& out);

private:
    ParameterTextRule& ruleFor (juce::AudioProcessorParameter& parameter);

    std::vector<juce::AudioProcessorParameter*> order;
    std::map<juce::AudioProcessorParameter*, bool> readOnly;
    std::map<juce::AudioProcessorParameter*, std::unique_ptr<ParameterTextRule>> rules;
};

} // namespace vorel::tools
