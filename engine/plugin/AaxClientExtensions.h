#pragma once

// A header of the plug-in glue: the layers below it must not include it.
#if defined(VOREL_LAYER_DSP) || defined(VOREL_LAYER_STATE)
#error "engine layers include only downwards: no DSP or stored-state source may include the plug-in glue"
#endif

#include <juce_audio_processors/juce_audio_processors.h>

namespace vorel
{

/** The questions an AAX client asks a processor beyond the AudioProcessor interface: the plug-in
    ID of each accepted main layout and the page-table file that maps parameters onto control
    surfaces. JUCE 7.0.5 has no such extension object, so the processor answers through this one. */
struct AaxClientExtensions
{
    virtual ~AaxClientExtensions() = default;

    virtual juce::int32 getPluginIDForMainBusConfig (const juce::AudioChannelSet& mainInputLayout,
                                                     const juce::AudioChannelSet& mainOutputLayout,
                                                     bool idForAudioSuite) const = 0;

    virtual juce::File getPageFileSearchPath() const { return {}; }

    virtual juce::String getPageFileName() const { return {}; }
};

} // namespace vorel
