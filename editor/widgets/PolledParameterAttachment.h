#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace vorel
{

/** Connects a control to a parameter as juce::ParameterAttachment does, without ever posting a
    message from the thread that changes the parameter.

    The framework's attachment triggers an async update (an allocation, a lock and a pipe write)
    whenever a host automates the parameter from its audio thread. Here a change made on the
    message thread reaches the control at once; a change made anywhere else only raises a flag,
    and a timer on the message thread hands the parameter's value to the control on its next tick.

    Create, use and destroy it on the message thread. */
class PolledParameterAttachment : private juce::AudioProcessorParameter::Listener, private juce::Timer
{
public:
    PolledParameterAttachment (juce::RangedAudioParameter& parameter, std::function<void (float)> onValueChanged);
    ~PolledParameterAttachment() override;

    /** Hands the parameter's current value (denormalised) to the control. */
    void sendInitialUpdate();

    void setValueAsCompleteGesture (float newDenormalisedValue);
    void beginGesture();
    void setValueAsPartOfGesture (float newDenormalisedValue);
    void endGesture();

    /** How often the message thread looks for changes made on other threads. */
    static constexpr int pollIntervalMs = 30;

    /** True on the message thread. Asking the message manager whether this is its thread takes
        its lock; reading which thread it is does not, so the audio thread can afford this. A
        thread id remembered earlier would not do: a host may move the message thread, and a new
        audio thread may reuse the id of one that has ended. */
    static bool onMessageThread() noexcept
    {
        auto* manager = juce::MessageManager::getInstanceWithoutCreating();
        return manager != nullptr && manager->getCurrentMessageThread() == juce::Thread::getCurrentThreadId();
    }

private:
    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool) override {}
    void timerCallback() override;
    void deliver();

    juce::RangedAudioParameter& parameter;
    std::function<void (float)> onValueChanged;
    std::atomic<bool> pending { false };

    JUCE_DECLARE_NON_COPYABLE (PolledParameterAttachment)
};

} // namespace vorel
