#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace vorel::bench
{

/** Seconds the reference loop takes over the whole signal at a block size. */
using ReferenceTimer = std::function<double (int blockSize)>;

/** The built Vorel.vst3 at 1x and 2x and the trivial plug-in, each loaded through the framework's
    VST3 host, and Vorel's processor called directly, at each block size: time around the host's
    processBlock on this thread, per frame, and the fixed cost per block and cost per frame fitted
    over the block sizes, as ratios to the reference loop. `only`, when not empty, runs only the
    subjects whose name contains it (for a profiler); the others read 0. Without mainBusesOnly
    every bus stays as the plug-ins load (Vorel's sidechain enabled and fed silence). With
    againstBundle, another build's Vorel.vst3 runs beside this one at 1x and 2x ("against"), so a
    change is measured before and after in one run. */
int runHostedBench (const juce::AudioBuffer<float>& signal, int repeats, const std::vector<int>& blockSizes,
                    const juce::String& only, bool mainBusesOnly, const ReferenceTimer& reference,
                    const juce::String& againstBundle = {});

/** Puts a state that our own processor wrote into the hosted instance's component, as a session
    reload does: the framework's host keeps the component's bytes in base64 under "IComponent".
    False when the host's state has no component slot. */
bool restoreComponentState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state);

} // namespace vorel::bench
