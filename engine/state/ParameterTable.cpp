/*
 * Builds the single parameter table from three row helpers. Each channel set gets eight control
 * rows plus three rows per equaliser band, with a suffix appended to every ID and name. The
 * globals follow the two sets. parameterTable joins set A, set B (with setBSuffix) and the
 * globals, and caches the result in a function-local static. The unsuffixed stems are cached
 * separately so channelStemIndex can search them without building rows. Two formatters supply
 * display text for the GR limit and the equaliser Q.
 */
#include "ParameterTable.h"

#include "ModelCurves.h"

#include <cmath>

namespace vorel
{

const juce::StringArray ratioChoices { "4", "8", "12", "20", "All" };
const juce::StringArray stereoModeChoices { "Stereo", "Dual Mono", "M/S" };
const juce::StringArray revisionChoices { "Rev A", "Rev AE", "LN", "Rev F", "Rev H" };
const juce::StringArray scSourceChoices { "Internal", "External" };
const juce::StringArray displayModeChoices { "Comp Curve", "GR History", "SC EQ" };
const juce::StringArray lookModeChoices { "Off", "Behind 5 ms", "Behind 10 ms", "Ahead 5 ms", "Ahead 10 ms", "Ahead 20 ms" };

namespace
{
// The stem becomes the row's ID as given; channelParameterRows appends the set suffix later, after
// every row is built.
ParameterRow floatRow (juce::String stem, juce::String name, float mn, float mx, float interval, float skew, float def,
                       ValueToText text = nullptr)
{
    return { std::move (stem), std::move (name), ParameterKind::floating, mn, mx, interval, skew, def, nullptr, text };
}

// The range runs from 0 to the last choice index, so ratioChoices' five entries give a maximum of
// 4 with a step of 1. The row keeps only a pointer to the list, so the list must outlive the
// table. The namespace-scope lists are defined earlier in this file, so they are built before the
// load-time stem cache runs.
ParameterRow choiceRow (juce::String stem, juce::String name, const juce::StringArray& choices, int def, bool automatable = true)
{
    ParameterRow row { std::move (stem), std::move (name), ParameterKind::choice };
    row.maximum = (float) (choices.size() - 1);
    row.interval = 1.0f;
    row.defaultValue = (float) def;
    row.choices = &choices;
    row.automatable = automatable;
    return row;
}

// Toggle rows keep the default 0 to 1 range and a default of 0, which is off; the step of 1 leaves
// them only two states.
ParameterRow toggleRow (juce::String stem, juce::String name)
{
    ParameterRow row { std::move (stem), std::move (name), ParameterKind::toggle };
    row.interval = 1.0f;
    return row;
}

} // namespace

std::vector<ParameterRow> globalParameterRows()
{
    return {
        floatRow ("inputTrim", "Input Trim", -18.0f, 18.0f, 0.1f, 1.0f, 0.0f),
        floatRow ("outputTrim", "Output Trim", -18.0f, 18.0f, 0.1f, 1.0f, 0.0f),
        floatRow ("saturation", "Saturation", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f),
        choiceRow ("stereoMode", "Stereo Mode", stereoModeChoices, 0),
        choiceRow ("revision", "Revision", revisionChoices, 4),
        choiceRow ("scSource", "SC Input", scSourceChoices, 0),
        choiceRow ("dispMode", "Display", displayModeChoices, 0, false),
        choiceRow ("lookMode", "Look", lookModeChoices, 0, false),
        toggleRow ("bypass", "Bypass"),
        toggleRow ("sumSc", "Summed S/C"),
    };
}

const std::array<juce::String, numChannelParameters>& channelParameterStems()
{
    static const std::array<juce::String, numChannelParameters> stems = []
    {
        std::array<juce::String, numChannelParameters> result;
        // The stems come from the unsuffixed rows, so each stem equals a set-A ID. Only the first
        // numChannelParameters rows are copied, which requires channelParameterRows to yield at
        // least that many.
        const auto rows = channelParameterRows ({});

        for (size_t i = 0; i < result.size(); ++i)
            result[i] = rows[i].id;

        return result;
    }();

    return stems;
}

// Built while the library loads: the audio thread's first stem lookup (the first block's settings
// read) must neither allocate nor wait on the initialisation guard.
[[maybe_unused]] static const auto& stemsBuiltAtLoad = channelParameterStems();

std::vector<ParameterRow> channelParameterRows (const juce::String& suffix)
{
    std::vector<ParameterRow> rows {
        floatRow ("input", "Input", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f),
        floatRow ("output", "Output", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f),
        floatRow ("attack", "Attack", 0.0f, 1.0f, 0.0f, 1.0f, 0.5f),
        floatRow ("release", "Release", 0.0f, 1.0f, 0.0f, 1.0f, 0.5f),
        choiceRow ("ratio", "Ratio", ratioChoices, 0),
        floatRow ("mix", "Mix", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f),
        floatRow ("scHpf", "SC HPF", 20.0f, 250.0f, 1.0f, 1.0f, 20.0f),
        floatRow ("grLimit", "GR Limit", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, grLimitToText),
    };

    // Each band adds frequency, gain and Q in that order, matching channelIndex. The second band
    // (band 1) therefore lands at 11, 12 and 13.
    for (int band = 0; band < numEqBands; ++band)
    {
        const auto number = juce::String (band + 1);
        const auto& range = eqBandRanges[(size_t) band];

        // A skew of 0.4 gives the lower frequencies more of the control's travel. The range and
        // the default come from the band's own eqBandRanges entry.
        rows.push_back (floatRow ("scEqFreq" + number, "SC EQ " + number + " Freq", (float) range.minimum, (float) range.maximum,
                                  1.0f, 0.4f, (float) range.defaultFrequency));
        rows.push_back (floatRow ("scEqGain" + number, "SC EQ " + number + " Gain", -12.0f, 12.0f, 0.1f, 1.0f, 0.0f));
        rows.push_back (floatRow ("scEqQ" + number, "SC EQ " + number + " Q", 0.1f, 24.0f, 0.0f, 0.25f,
                                  (float) eqBandDefaultQ[(size_t) band], formatOneDecimal));
    }

    // The whole name is formed first and the suffix appended last, so band numbers stay in front.
    for (auto& row : rows)
    {
        // With the empty suffix, set A keeps the bare stems, which are what channelParameterStems
        // and channelStemIndex compare against.
        row.id += suffix;
        row.name += suffix;
    }

    return rows;
}

const std::vector<ParameterRow>& parameterTable()
{
    static const std::vector<ParameterRow> table = []
    {
        auto rows = channelParameterRows ({});
        // The order is fixed: set A at 0..19, set B at 20..39 and the globals from 40, where
        // globalIndex::inputTrim (2 * 20) points.
        const auto rowsB = channelParameterRows (setBSuffix);
        const auto globals = globalParameterRows();
        rows.insert (rows.end(), rowsB.begin(), rowsB.end());
        rows.insert (rows.end(), globals.begin(), globals.end());
        return rows;
    }();

    return table;
}

// A linear scan of the cached stems. It returns -1 for any stem outside one channel set, such as a
// global stem or a suffixed ID like attackB.
int channelStemIndex (juce::StringRef stem) noexcept
{
    const auto& stems = channelParameterStems();

    for (size_t i = 0; i < stems.size(); ++i)
        if (stems[i] == stem)
            return (int) i;

    return -1;
}

juce::String grLimitToText (float value, int)
{
    // Written as "not greater than" so that NaN also reads Off. Any value up to 0.5, including the
    // default of 0, is Off.
    if (! (value > 0.5f))
        return "Off";

    // Above the off zone the text follows the ceiling in decibels. A ceiling under half a decibel
    // shows AMP instead of 0 dB, and a ceiling of 2.5 shows 2 dB.
    const auto ceiling = grLimitCeilingDb ((double) value);

    if (ceiling < 0.5)
        return "AMP";

    return juce::String ((int) std::nearbyint (ceiling)) + " dB"; // halves go to the even neighbour
}

// The length limit is ignored; the text always has one decimal place.
juce::String formatOneDecimal (float value, int)
{
    return juce::String (value, 1);
}

} // namespace vorel
