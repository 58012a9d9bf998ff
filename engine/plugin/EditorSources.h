#pragma once

// A header of the plug-in glue: the layers below it must not include it.
#if defined(VOREL_LAYER_DSP) || defined(VOREL_LAYER_STATE)
#error "engine layers include only downwards: no DSP or stored-state source may include the plug-in glue"
#endif

#include "EngineShared.h"
#include "StereoMode.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vorel
{

/** What the bar meters read: the figures the audio thread publishes and the stereo mode that
    decides how many bars show and what they are called. The processor is one; a test can make its
    own over a meter block it fills itself. */
class MeterSource
{
public:
    virtual ~MeterSource() = default;

    virtual const MeterBlock& getMeterBlock() const noexcept = 0;
    virtual StereoMode getStereoMode() const noexcept = 0;
    virtual bool usesSecondChannelSet() const noexcept = 0;
};

/** What the display reads and writes besides the meters: raw parameter values by their position
    in the parameter table, the parameter objects it changes inside gestures, the detector capture
    ring with its flag, the sidechain-listen flag and the rate the host runs at. */
class DisplaySource : public MeterSource
{
public:
    virtual float getRawParameter (int tableIndex) const noexcept = 0;

    /** The tree parameter with that ID, or null. */
    virtual juce::RangedAudioParameter* findParameter (const juce::String& parameterId) const = 0;

    virtual DetectorCaptureRing& getCaptureRing() noexcept = 0;
    virtual std::atomic<bool>& getSidechainListen() noexcept = 0;

    /** The host's current sample rate, 0 before it has given one. */
    virtual double getCurrentSampleRate() const noexcept = 0;
};

} // namespace vorel
