#pragma once

// A header of the plug-in glue: the layers below it must not include it.
#if defined(VOREL_LAYER_DSP) || defined(VOREL_LAYER_STATE)
#error "engine layers include only downwards: no DSP or stored-state source may include the plug-in glue"
#endif

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vorel
{

class VorelProcessor;

/** What the processor needs from the editor library: a hold on the process-wide image cache and
    the editor itself. The engine never includes editor code, so the plug-in registers these once
    before it creates a processor; tests, tools and the benchmark run the engine without them. */
struct EditorServices
{
    std::shared_ptr<void> (*acquireImageCache)() = nullptr;
    juce::AudioProcessorEditor* (*createEditor) (VorelProcessor&) = nullptr;
};

void registerEditorServices (EditorServices services) noexcept;
EditorServices registeredEditorServices() noexcept;

} // namespace vorel
