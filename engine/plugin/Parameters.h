#pragma once

// A header of the plug-in glue: the layers below it must not include it.
#if defined(VOREL_LAYER_DSP) || defined(VOREL_LAYER_STATE)
#error "engine layers include only downwards: no DSP or stored-state source may include the plug-in glue"
#endif

#include "ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vorel
{

// The parameter tree the host sees, built from the table.
juce::ParameterID makeParameterId (const juce::String& stem, const juce::String& suffix);

void addChannelParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& suffix);

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

} // namespace vorel
