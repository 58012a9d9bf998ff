#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace vorel::tools
{

/** Which value texts the render tool takes for one hosted parameter, and setting one.

    A host's text field hands any text to the plug-in's text-to-value function, which reads the
    number at the start of the text and an unknown choice as the first choice ("banana" sets a
    ratio of 4). A command line has no display to show that, so the tool takes a text only when
    it means one value without doubt, by the parameter's kind:
    - a choice: exactly one of the texts the parameter shows at its steps;
    - a switch (two steps shown as "Off" and "On"): on, off, yes, no, true, false, 1 or 0;
    - a number: a whole number, which the parameter's own unit may follow (no other unit: the
      plug-in's function reads "100 dB" as 100 Hz), within the range the parameter's own
      text-to-value function maps onto its travel (a number beyond it would be clamped), or a
      word the parameter shows at an end of its travel that reads back as itself ("Off");
    - a read-only parameter (a meter) takes none.
    The text accepted is then set through the parameter's own text-to-value function, so a valid
    text sets what it set before. */
class ParameterTextRule
{
public:
    enum class Kind
    {
        choice,
        toggle,
        number,
        readOnly
    };

    /** numberUnit: the unit a number for the parameter is in ("dB"), empty when it has none. */
    ParameterTextRule (juce::AudioProcessorParameter& parameter, bool isReadOnly, const juce::String& numberUnit);

    Kind getKind() const noexcept { return kind; }

    /** Sets the parameter from a value text, or returns the one-line reason the text is refused
        (the parameter is then left as it was). */
    std::optional<juce::String> apply (const juce::String& text);

    /** What the parameter shows now. */
    juce::String shownText() const { return parameter.getCurrentValueAsText(); }

    /** The texts the parameter takes, in words, for --list-params and error messages. */
    juce::String describeAccepted() const;

private:
    std::optional<juce::String> refuse (const juce::String& text) const;
    void findNumberRange();

    juce::AudioProcessorParameter& parameter;
    juce::String unit;
    Kind kind = Kind::number;
    juce::StringArray stepTexts;            // choices and switches: the text at each step; numbers: words they show
    std::optional<double> minimum, maximum; // numbers: the range the text-to-value function maps
};

} // namespace vorel::tools
