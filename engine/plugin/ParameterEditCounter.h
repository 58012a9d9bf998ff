#pragma once

// A header of the plug-in glue: the layers below it must not include it.
#if defined(VOREL_LAYER_DSP) || defined(VOREL_LAYER_STATE)
#error "engine layers include only downwards: no DSP or stored-state source may include the plug-in glue"
#endif

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace vorel
{

/** Counts the edits that land in the parameter tree. The tree calls it after it stores a new raw
    value, whichever route the value took (host, editor, state, preset, undo), so a count that
    stands still means no raw value moved. Registered on every tree parameter by the processor.
    A value stored straight into a raw atomic, around the parameter, is not counted: the audio
    path would not hear it, so every write goes through the parameter. */
class ParameterEditCounter final : public juce::AudioProcessorValueTreeState::Listener
{
public:
    void parameterChanged (const juce::String&, float) override { edits.fetch_add (1, std::memory_order_release); }

    /** Any thread. Loads with acquire: a reader that sees a count sees the values stored before it. */
    unsigned count() const noexcept { return edits.load (std::memory_order_acquire); }

private:
    std::atomic<unsigned> edits { 0 };
};

} // namespace vorel
