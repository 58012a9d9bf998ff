#pragma once

// A header of the plug-in glue: the layers below it must not include it.
#if defined(VOREL_LAYER_DSP) || defined(VOREL_LAYER_STATE)
#error "engine layers include only downwards: no DSP or stored-state source may include the plug-in glue"
#endif

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <vector>

namespace vorel
{

/** Brings the oversamplers' delay to one figure whichever factor runs, so a host's switch to
    offline processing with an oversampling of its own ("Offline Oversampling") changes nothing it
    compensates for.

    Hosts fix their delay compensation before an export starts, and the offline mode may only
    arrive with the first offline block (VST3 kOffline in the process data), too late for any
    latency report to be heard. So the reported latency covers the slower of the realtime and the
    offline factor, and the faster one is delayed by the difference here, after the signal path:
    the output always leaves at the reported latency. With "Same as Realtime" the difference is 0
    and nothing runs.

    The target is set by whichever thread computes the latency; the audio thread pads by the
    target less the oversampler delay of the factor the path ran the block with. While the path
    fades out to switch factors the pad holds, and it moves in the block the switch commits, which
    starts from silence. Only a change of the target with no switch (an "Offline Oversampling"
    choice while audio runs) moves it under running audio. */
class LatencyPad
{
public:
    /** Sizes the lines for a channel count and the longest pad; allocates. */
    void prepare (int numChannels, int maximumPad);

    /** The delay, in samples, that every factor's oversampler delay is padded up to. Any thread. */
    void setTarget (int samples) noexcept { target.store (samples, std::memory_order_release); }
    int getTarget() const noexcept { return target.load (std::memory_order_acquire); }

    /** Delays the block by the target less the delay the path ran it with; while the path fades
        out for a switch, by what it delayed the last block. Audio thread. */
    void process (juce::AudioBuffer<float>& main, int pathDelay, bool switchFadingOut) noexcept;

    /** The pad the last block ran with. */
    int getPad() const noexcept { return pad; }

private:
    std::atomic<int> target { 0 };
    std::array<std::vector<float>, 2> lines;
    int lineLength = 0;
    int writeIndex = 0;
    int pad = 0;
};

} // namespace vorel
