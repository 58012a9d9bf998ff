#include "PolledParameterAttachment.h"

namespace vorel
{

PolledParameterAttachment::PolledParameterAttachment (juce::RangedAudioParameter& parameterToUse,
                                                      std::function<void (float)> callback)
    : parameter (parameterToUse), onValueChanged (std::move (callback))
{
    parameter.addListener (this);
    startTimer (pollIntervalMs);
}

PolledParameterAttachment::~PolledParameterAttachment()
{
    stopTimer();

    // Removing takes the parameter's listener lock, so a call in flight on another thread has
    // finished once this returns; it only touched the flags.
    parameter.removeListener (this);
}

void PolledParameterAttachment::sendInitialUpdate()
{
    pending.store (false);
    deliver();
}

void PolledParameterAttachment::setValueAsCompleteGesture (float newDenormalisedValue)
{
    const auto value = parameter.convertTo0to1 (newDenormalisedValue);

    if (parameter.getValue() != value)
    {
        beginGesture();
        parameter.setValueNotifyingHost (value);
        endGesture();
    }
}

void PolledParameterAttachment::beginGesture()
{
    parameter.beginChangeGesture();
}

void PolledParameterAttachment::setValueAsPartOfGesture (float newDenormalisedValue)
{
    const auto value = parameter.convertTo0to1 (newDenormalisedValue);

    if (parameter.getValue() != value)
        parameter.setValueNotifyingHost (value);
}

void PolledParameterAttachment::endGesture()
{
    parameter.endChangeGesture();
}

void PolledParameterAttachment::parameterValueChanged (int, float)
{
    if (onMessageThread())
    {
        pending.store (false);
        deliver();
        return;
    }

    pending.store (true, std::memory_order_release);
}

void PolledParameterAttachment::timerCallback()
{
    if (pending.exchange (false, std::memory_order_acquire))
        deliver();
}

void PolledParameterAttachment::deliver()
{
    // The value is read now rather than carried from the change: a burst of automation between
    // two ticks shows its last value once.
    if (onValueChanged != nullptr)
        onValueChanged (parameter.convertFrom0to1 (parameter.getValue()));
}

} // namespace vorel
