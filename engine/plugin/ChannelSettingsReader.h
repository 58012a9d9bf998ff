#pragma once

// A header of the plug-in glue: the layers below it must not include it.
#if defined(VOREL_LAYER_DSP) || defined(VOREL_LAYER_STATE)
#error "engine layers include only downwards: no DSP or stored-state source may include the plug-in glue"
#endif

#include "ChannelSettings.h"
#include "ParameterTable.h"

namespace vorel
{

/** What the settings reader needs: the tree's raw values by their position in the parameter
    table (the default where a stored value is not finite) and the rate the host prepared. The
    processor is one; neither call may allocate or lock, as the audio thread makes them. */
class ChannelSettingsSource
{
public:
    virtual ~ChannelSettingsSource() = default;

    virtual float getRawParameter (int tableIndex) const noexcept = 0;
    virtual double getPreparedSampleRate() const noexcept = 0;
};

/** Reads one channel set: the empty suffix for set A, "B" for set B. Neither allocates nor locks,
    so the audio thread calls it at the top of every block. */
ChannelSettings readChannelSettings (const ChannelSettingsSource& processor, juce::StringRef suffix) noexcept;

} // namespace vorel
