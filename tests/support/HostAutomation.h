#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace vorel::test
{

/** Gives every automatable parameter of a hosted plug-in a new value, as a host's automation
    lanes do before a block: through the host's parameter queue, which the plug-in reads at the
    start of its next process call. The values differ from block to block and sweep each range,
    so every choice (Look among them) and every switch changes again and again. */
inline void automateEveryParameter (juce::AudioPluginInstance& plugin, int block)
{
    const auto& parameters = plugin.getParameters();

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* p = parameters[i];

        if (! p->isAutomatable())
            continue;

        const auto phase = std::fmod (0.137 * (double) (block + 1) + 0.071 * (double) i, 1.0);
        p->setValue ((float) phase);
    }
}

} // namespace vorel::test
