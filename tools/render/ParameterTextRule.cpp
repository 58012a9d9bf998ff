#include "ParameterTextRule.h"

#include "RenderOptions.h"

#include <cmath>

namespace vorel::tools
{

namespace
{
// A parameter with more steps than this is a stepped number, not a list to pick from.
constexpr int maximumListedSteps = 64;

const juce::StringArray onWords { "on", "yes", "true", "1" };
const juce::StringArray offWords { "off", "no", "false", "0" };

juce::String formatLimit (double value)
{
    return juce::String::formatted ("%.10g", value);
}

/** The number of a "number, optionally the parameter's unit" text, or nullopt when the text is
    anything else (another unit among them: "100 dB" is no frequency). */
std::optional<double> numberOf (const juce::String& text, const juce::String& unit)
{
    auto number = text.trim();

    if (unit.isNotEmpty() && number.endsWithIgnoreCase (unit))
        number = number.dropLastCharacters (unit.length()).trimEnd();

    return parseWholeNumber (number);
}
} // namespace

ParameterTextRule::ParameterTextRule (juce::AudioProcessorParameter& p, bool isReadOnly, const juce::String& numberUnit)
    : parameter (p), unit (numberUnit)
{
    const auto steps = parameter.getNumSteps();

    if (isReadOnly)
    {
        kind = Kind::readOnly;
    }
    else if (parameter.isDiscrete() && steps >= 2 && steps <= maximumListedSteps)
    {
        for (int step = 0; step < steps; ++step)
            stepTexts.add (parameter.getText ((float) step / (float) (steps - 1), 1024));

        kind = stepTexts == juce::StringArray { "Off", "On" } ? Kind::toggle : Kind::choice;
    }
    else
    {
        kind = Kind::number;
        findNumberRange();

        // A word the parameter shows at an end of its travel ("Off") is taken when it reads back
        // as itself; one that does not ("AMP", which the number reading takes as 0) is not.
        for (const auto end : { 0.0f, 1.0f })
        {
            const auto shown = parameter.getText (end, 1024);

            if (! numberOf (shown, unit) && parameter.getText (parameter.getValueForText (shown), 1024) == shown)
                stepTexts.add (shown);
        }
    }
}

std::optional<juce::String> ParameterTextRule::apply (const juce::String& rawText)
{
    const auto text = rawText.trim();
    juce::String expected; // what the parameter shows once a choice or switch is set

    switch (kind)
    {
        case Kind::readOnly: return "\"" + parameter.getName (1024) + "\" is read-only: the plug-in sets it, not the host";

        case Kind::choice:
            if (! stepTexts.contains (text))
                return refuse (text);

            expected = text;
            break;

        case Kind::toggle:
            if (onWords.contains (text.toLowerCase()))
                expected = stepTexts[1];
            else if (offWords.contains (text.toLowerCase()))
                expected = stepTexts[0];
            else
                return refuse (text);

            break;

        case Kind::number:
        {
            if (stepTexts.contains (text))
            {
                expected = text;
                break;
            }

            const auto number = numberOf (text, unit);
            const auto tolerance = minimum && maximum ? 1.0e-6 * (*maximum - *minimum) : 0.0;

            if (! number || (minimum && *number < *minimum - tolerance) || (maximum && *number > *maximum + tolerance))
                return refuse (text);

            break;
        }
    }

    const auto value = parameter.getValueForText (text);

    if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
        return "\"" + parameter.getName (1024) + "\" cannot read \"" + text + "\"";

    parameter.setValueNotifyingHost (value);
    const auto shown = parameter.getCurrentValueAsText();

    if (expected.isNotEmpty() && shown != expected)
        return "\"" + parameter.getName (1024) + "\" took \"" + text + "\" but shows \"" + shown + "\"";

    return std::nullopt;
}

juce::String ParameterTextRule::describeAccepted() const
{
    switch (kind)
    {
        case Kind::readOnly: return "read-only (set by the plug-in)";
        case Kind::choice: return "one of: " + stepTexts.joinIntoString (" | ");
        case Kind::toggle: return "On or Off (also yes/no, true/false, 1/0)";
        case Kind::number: break;
    }

    const auto range = minimum && maximum ? " from " + formatLimit (*minimum) + " to " + formatLimit (*maximum) : juce::String();
    const auto inUnit = unit.isNotEmpty() ? " " + unit : juce::String();
    const auto words = stepTexts.isEmpty() ? juce::String() : ", or " + stepTexts.joinIntoString (" | ");
    return "a number" + range + inUnit + words;
}

std::optional<juce::String> ParameterTextRule::refuse (const juce::String& text) const
{
    const auto unitNote = kind != Kind::number ? juce::String()
                          : unit.isEmpty()     ? juce::String (" (a bare number: it has no unit)")
                                               : " (the unit " + unit + " may follow the number, no other)";
    return "\"" + parameter.getName (1024) + "\" takes " + describeAccepted() + unitNote + ", not \"" + text + "\"";
}

void ParameterTextRule::findNumberRange()
{
    // The range is the parameter's own: the numbers its text-to-value function maps onto its
    // travel rather than clamps to an end. Found by bisection, since a hosted parameter tells its
    // texts but not its range. A function that snaps to steps (0.1 dB) moves a transition half a
    // step inside the range; the next transition tells the step.
    const auto valueOf = [this] (double x) { return (double) parameter.getValueForText (juce::String::formatted ("%.12f", x)); };

    // The point where a condition starts to hold, between a number where it does not and one
    // where it does.
    const auto transition = [] (double without, double with, auto&& holds)
    {
        for (int i = 0; i < 100; ++i)
        {
            const auto middle = 0.5 * (without + with);
            (holds (middle) ? with : without) = middle;
        }

        return with;
    };

    double low = -1.0e9, high = 1.0e9, inside = 0.0;
    bool found = false;

    if (valueOf (low) > 0.0 || valueOf (high) < 1.0)
        return; // not a clamped range: any number

    for (int i = 0; i < 200 && ! found; ++i)
    {
        const auto middle = 0.5 * (low + high);
        const auto value = valueOf (middle);

        if (value <= 0.0)
            low = middle;
        else if (value >= 1.0)
            high = middle;
        else
            inside = middle, found = true;
    }

    if (! found)
        return;

    const auto firstAbove = transition (low, inside, [&] (double x) { return valueOf (x) > 0.0; });
    const auto firstStep = valueOf (firstAbove);
    const auto secondAbove = transition (firstAbove, inside, [&] (double x) { return valueOf (x) > firstStep; });

    const auto lastBelow = transition (high, inside, [&] (double x) { return valueOf (x) < 1.0; });
    const auto lastStep = valueOf (lastBelow);
    const auto secondBelow = transition (lastBelow, inside, [&] (double x) { return valueOf (x) < lastStep; });

    // To a millionth of the span: the bisection's last bits are noise.
    const auto quantum = std::pow (10.0, std::floor (std::log10 (lastBelow - firstAbove)) - 6.0);
    const auto rounded = [quantum] (double x) { return std::round (x / quantum) * quantum + 0.0; }; // no "-0"
    minimum = rounded (firstAbove - 0.5 * (secondAbove - firstAbove));
    maximum = rounded (lastBelow + 0.5 * (lastBelow - secondBelow));
}

} // namespace vorel::tools
