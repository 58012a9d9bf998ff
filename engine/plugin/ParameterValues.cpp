/*
 * Keeps a copy of the parameter values in table order, starting from each row's default and set by
 * id with clamping and snapping like the parameters'.
 */
#include "ParameterValues.h"

namespace vorel
{

ParameterValues::ParameterValues (double preparedSampleRate) : sampleRate (preparedSampleRate)
{
    const auto& table = parameterTable();

    for (size_t i = 0; i < table.size(); ++i)
        values[i] = table[i].defaultValue;
}

bool ParameterValues::set (const juce::String& id, float value)
{
    const auto& table = parameterTable();

    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& row = table[i];

        if (row.id != id)
            continue;

        if (row.kind == ParameterKind::floating)
        {
            const juce::NormalisableRange<float> range { row.minimum, row.maximum, row.interval, row.skew };
            // The round trip through 0..1 clamps the value into the range; snapToLegalValue then
            // puts it on the interval.
            values[i] = range.snapToLegalValue (range.convertFrom0to1 (range.convertTo0to1 (value)));
        }
        else
        {
            // Choices and switches store a whole index.
            values[i] = juce::jlimit (row.minimum, row.maximum, std::round (value));
        }

        return true;
    }

    // An unknown id leaves every value as it was.
    return false;
}

float ParameterValues::getRawParameter (int tableIndex) const noexcept
{
    // tableIndex must be a row of the table.
    const auto i = (size_t) tableIndex;
    return finiteOr (values[i], parameterTable()[i].defaultValue);
}

} // namespace vorel
