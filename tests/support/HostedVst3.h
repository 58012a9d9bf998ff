#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

namespace vorel::test
{

/** The raw state the hosted plug-in's component writes, the bytes a host keeps in its project
    (our state block followed by the VST3 client's own trailer). Taken from JUCE's host state. */
juce::MemoryBlock componentState (juce::AudioPluginInstance& plugin);

/** Restores a raw component state the way JUCE's host restores a project: through its
    setStateInformation, with the bytes in the component slot of its own state. */
void restoreComponentState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state);

/** The hosted plug-in's own IComponent (not add-ref'd: JUCE's host keeps it while the plug-in
    lives). Null when there is none. */
Steinberg::Vst::IComponent* hostedComponent (juce::AudioPluginInstance& plugin);

/** The hosted plug-in's own IAudioProcessor, for calls a host makes that JUCE's hosting hides;
    the caller releases it. Null, with a failure added, when there is none. */
Steinberg::Vst::IAudioProcessor* hostedAudioProcessor (juce::AudioPluginInstance& plugin);

/** What a VST3 host reads right after it activates the plug-in or restores a state: the figure
    straight from the plug-in's IAudioProcessor (JUCE's hosting reads its own copy before
    activating). -1, with a failure added, when there is none. */
int latencyTheHostReads (juce::AudioPluginInstance& plugin);

/** An edit controller of the hosted plug-in, made as a host makes one: from the bundle's factory
    with the class ID the component names, initialised and connected to the hosted component.
    Disconnected and released before the plug-in goes; keeps the module loaded while it lives. */
class HostedEditController
{
public:
    explicit HostedEditController (juce::AudioPluginInstance& plugin);
    ~HostedEditController();

    Steinberg::Vst::IEditController* get() const noexcept { return controller; }

    /** Disconnects and releases the controller; the module stays loaded until destruction. */
    void release();

private:
    void* moduleHandle = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerConnection = nullptr;
    Steinberg::Vst::IConnectionPoint* componentConnection = nullptr;

    JUCE_DECLARE_NON_COPYABLE (HostedEditController)
};

} // namespace vorel::test
