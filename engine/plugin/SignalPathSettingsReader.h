#pragma once

// A header of the plug-in glue: the layers below it must not include it.
#if defined(VOREL_LAYER_DSP) || defined(VOREL_LAYER_STATE)
#error "engine layers include only downwards: no DSP or stored-state source may include the plug-in glue"
#endif

#include "ChannelSettingsReader.h"
#include "SignalPathSettings.h"

namespace vorel
{

/** The look-ahead and look-behind of `lookMode`, in samples at the prepared rate. */
struct LookTimes
{
    int aheadSamples = 0, behindSamples = 0;
};

LookTimes readLookTimes (const ChannelSettingsSource& parameters) noexcept;

/** One block's settings from the parameters, and the two options that are no parameters: the
    oversampling index in force and whether the detector runs oversampled. Listening and capture
    are the caller's. Neither allocates nor locks: the audio thread calls it every block. */
SignalPathSettings readSignalPathSettings (const ChannelSettingsSource& parameters, int oversamplingIndex,
                                           bool detectorOversampled) noexcept;

} // namespace vorel
