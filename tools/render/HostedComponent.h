#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace vorel::tools
{

/** What a VST3 host asks the plug-in's own interfaces and JUCE's hosted instance does not pass
    on: which parameters are read-only, and the latency the component reports once active. */
class HostedComponent
{
public:
    /** The hosted instance and the bundle it was loaded from (its module must stay loaded). */
    HostedComponent (juce::AudioPluginInstance& plugin, const juce::File& bundle);

    /** IDs of the parameters the plug-in declares read-only (its meters), asked of an edit
        controller made from the bundle's factory the way a host makes one. Nullopt, with the
        reason, when no controller could be made. */
    std::optional<juce::StringArray> readOnlyParameterIds (juce::String& failure) const;

    /** The latency the component reports now: what a host reads after activating it (JUCE's
        hosting reads it before, and hears of a change only later). Nullopt without a component. */
    std::optional<int> reportedLatency() const;

    /** After preparation: waits (pumping the message loop, at most a second) until the latency the
        plug-in reports has reached the host's side, and returns it. A plug-in may report the
        latency of its settings from its own message thread a moment after activation. */
    int settledLatency();

private:
    juce::AudioPluginInstance& plugin;
    juce::File binary;
};

} // namespace vorel::tools
