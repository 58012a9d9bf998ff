#pragma once

// A header of the plug-in glue: the layers below it must not include it.
#if defined(VOREL_LAYER_DSP) || defined(VOREL_LAYER_STATE)
#error "engine layers include only downwards: no DSP or stored-state source may include the plug-in glue"
#endif

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>

namespace vorel
{

class HeldValueReporter;

/** A tree parameter that holds only values the engine can use: a value that is not finite is
    refused (the last finite value stays), and a value is stored as the engine reads it, snapped to
    the parameter's steps. So what the host reads back, what a state saves and what it restores are
    one value, and a NaN from an automation lane never reaches a saved session.

    JUCE's own parameter types keep their setValue private and store whatever arrives, hence this
    base: it stores the plain value (as JUCE's float and choice types do) and leaves the texts to
    the kinds below. */
class HeldParameter : public juce::RangedAudioParameter
{
public:
    HeldParameter (const juce::ParameterID& id, const juce::String& name, juce::NormalisableRange<float> range,
                   float defaultPlainValue, const juce::AudioProcessorParameterWithIDAttributes& attributes);

    float getValue() const override { return convertTo0to1 (plain.load (std::memory_order_relaxed)); }
    void setValue (float newValue) override;
    float getDefaultValue() const override { return convertTo0to1 (defaultPlain); }
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    /** The held plain (denormalised) value. */
    float get() const noexcept { return plain.load (std::memory_order_relaxed); }

    /** The held plain value itself, where the audio path reads it: every route that sets the
        parameter (the framework's notifying set, or a bare setValue) lands there. */
    std::atomic<float>* heldValue() noexcept { return &plain; }

    /** A count that every accepted value moves (after storing it), so a reader that sees the count
        stand still knows no held value moved. Null: nothing is counted. */
    void setEditCounter (std::atomic<unsigned>* counter) noexcept { editCounter.store (counter); }

    /** Where to ask for the held value to be sent back to the host when it differs from what the
        host set. Null: nobody is told. */
    void setReporter (HeldValueReporter* newReporter) noexcept { reporter.store (newReporter); }

    /** Clears and returns whether a report is owed. */
    bool takeReportRequest() noexcept { return reportRequested.exchange (false); }

protected:
    /** Whether a finite value that was snapped to a different one is reported back. Steps of a
        float (0.1 dB) are not worth a round trip to the host; the meaning of a switch is. */
    virtual bool reportsSnapping() const noexcept { return isDiscrete(); }

private:
    const juce::NormalisableRange<float> range;
    const float defaultPlain;
    std::atomic<float> plain;
    std::atomic<bool> reportRequested { false };
    std::atomic<HeldValueReporter*> reporter { nullptr };
    std::atomic<std::atomic<unsigned>*> editCounter { nullptr };
};

/** A continuous parameter; its texts are the framework's (decimals from the interval) unless the
    table gives a text function. */
class FloatParameter : public HeldParameter
{
public:
    using ToText = std::function<juce::String (float plainValue, int maximumLength)>;

    FloatParameter (const juce::ParameterID& id, const juce::String& name, juce::NormalisableRange<float> range,
                    float defaultPlainValue, ToText toText, bool automatable);

    juce::String getText (float normalised, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;

private:
    ToText toText;
};

/** One of a list of choices. Holds the index itself, never a value between two choices. */
class ChoiceParameter : public HeldParameter
{
public:
    ChoiceParameter (const juce::ParameterID& id, const juce::String& name, const juce::StringArray& choices, int defaultIndex,
                     bool automatable);

    int getIndex() const noexcept { return juce::roundToInt (get()); }
    juce::String getCurrentChoiceName() const { return choices[getIndex()]; }

    int getNumSteps() const override { return choices.size(); }
    bool isDiscrete() const override { return true; }
    juce::String getText (float normalised, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;

    const juce::StringArray choices;
};

/** An on/off switch. Holds 0 or 1; a host's 0.823 is "On" and reads back as 1. */
class SwitchParameter : public HeldParameter
{
public:
    SwitchParameter (const juce::ParameterID& id, const juce::String& name, bool defaultOn, bool automatable);

    bool isOn() const noexcept { return get() >= 0.5f; }

    int getNumSteps() const override { return 2; }
    bool isDiscrete() const override { return true; }
    bool isBoolean() const override { return true; }
    juce::String getText (float normalised, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
};

/** Sends a held value back to the host when a host set something else (NaN, or 0.823 for a
    switch), so the host's own copy of the value agrees with ours.

    setValue only raises a flag (it may run on the audio thread, which posts nothing); a timer on
    the message thread sends the flagged values. Values set on the thread that processes audio are
    not sent back: that is the host's automation, and the host does not expect its own automation
    played back to it. Edits from the host's controller, a validator or a preset browser are. */
class HeldValueReporter : private juce::Timer
{
public:
    explicit HeldValueReporter (juce::AudioProcessor& processor);
    ~HeldValueReporter() override;

    /** Called at the top of every block: the thread that processes audio. */
    void noteAudioThread() noexcept { audioThread.store (std::this_thread::get_id(), std::memory_order_relaxed); }

    bool isAudioThread() const noexcept { return audioThread.load (std::memory_order_relaxed) == std::this_thread::get_id(); }

    /** Sends every flagged value now (the timer does this 20 times a second). */
    void sendReports();

private:
    void timerCallback() override { sendReports(); }

    juce::AudioProcessor& processor;
    std::atomic<std::thread::id> audioThread {};
};

} // namespace vorel
