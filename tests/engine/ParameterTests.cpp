/*
 * Checks the processor's parameter list against a table written out here by hand. Each parameter
 * at its host index must have the listed ID, name, range, skew, default and default text, and the
 * gain reduction meter must come last. Further tests cover the choice lists, set B naming and the
 * value-to-text formatters. They also cover the readers that turn raw stored values into modes and
 * channel settings, including NaN, infinity and out-of-range values written straight past the
 * parameter. The last test checks that ParameterValues, which fills settings without a processor,
 * stores and reads back what the processor's own parameters do.
 */
#include "Parameters.h"
#include "ParameterValues.h"
#include "SignalPathSettingsReader.h"
#include "VorelProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorel
{
namespace
{

// What a host must see for each parameter, written out independently of the product's table.
struct ExpectedParameter
{
    std::string id;
    std::string name;
    // Real-unit range as the NormalisableRange must hold it. An interval of 0 means a continuous
    // value, and a skew below 1 gives the low end more of the normalised travel, as with the EQ
    // frequencies at 0.4.
    float minimum, maximum, interval, skew, defaultValue;
    // The text getCurrentValueAsText must show at the default, so it also pins the formatter. For
    // example, grLimit's default 0 shows "Off" and attack's 0.5 shows seven decimals.
    const char* defaultText;
    // Only the display and look selectors set this to false.
    bool automatable = true;
};

// The twenty per-channel rows, which allHostPositions lists once unsuffixed for set A and once
// with "B" for set B.
const std::vector<ExpectedParameter> expectedChannelSet {
    { "input", "Input", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f, "0.0" },
    { "output", "Output", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f, "0.0" },
    { "attack", "Attack", 0.0f, 1.0f, 0.0f, 1.0f, 0.5f, "0.5000000" },
    { "release", "Release", 0.0f, 1.0f, 0.0f, 1.0f, 0.5f, "0.5000000" },
    { "ratio", "Ratio", 0.0f, 4.0f, 1.0f, 1.0f, 0.0f, "4" },
    { "mix", "Mix", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, "100.0" },
    { "scHpf", "SC HPF", 20.0f, 250.0f, 1.0f, 1.0f, 20.0f, "20" },
    { "grLimit", "GR Limit", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, "Off" },
    { "scEqFreq1", "SC EQ 1 Freq", 30.0f, 300.0f, 1.0f, 0.4f, 80.0f, "80" },
    { "scEqGain1", "SC EQ 1 Gain", -12.0f, 12.0f, 0.1f, 1.0f, 0.0f, "0.0" },
    { "scEqQ1", "SC EQ 1 Q", 0.1f, 24.0f, 0.0f, 0.25f, 0.707f, "0.7" },
    { "scEqFreq2", "SC EQ 2 Freq", 100.0f, 2000.0f, 1.0f, 0.4f, 300.0f, "300" },
    { "scEqGain2", "SC EQ 2 Gain", -12.0f, 12.0f, 0.1f, 1.0f, 0.0f, "0.0" },
    { "scEqQ2", "SC EQ 2 Q", 0.1f, 24.0f, 0.0f, 0.25f, 0.9f, "0.9" },
    { "scEqFreq3", "SC EQ 3 Freq", 500.0f, 8000.0f, 1.0f, 0.4f, 1500.0f, "1500" },
    { "scEqGain3", "SC EQ 3 Gain", -12.0f, 12.0f, 0.1f, 1.0f, 0.0f, "0.0" },
    { "scEqQ3", "SC EQ 3 Q", 0.1f, 24.0f, 0.0f, 0.25f, 0.9f, "0.9" },
    { "scEqFreq4", "SC EQ 4 Freq", 2000.0f, 18000.0f, 1.0f, 0.4f, 6000.0f, "6000" },
    { "scEqGain4", "SC EQ 4 Gain", -12.0f, 12.0f, 0.1f, 1.0f, 0.0f, "0.0" },
    { "scEqQ4", "SC EQ 4 Q", 0.1f, 24.0f, 0.0f, 0.25f, 0.707f, "0.7" },
};

// Global rows that follow both channel sets, at host indices 40 to 49.
const std::vector<ExpectedParameter> expectedGlobals {
    { "inputTrim", "Input Trim", -18.0f, 18.0f, 0.1f, 1.0f, 0.0f, "0.0" },
    { "outputTrim", "Output Trim", -18.0f, 18.0f, 0.1f, 1.0f, 0.0f, "0.0" },
    { "saturation", "Saturation", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f, "0.000" },
    { "stereoMode", "Stereo Mode", 0.0f, 2.0f, 1.0f, 1.0f, 0.0f, "Stereo" },
    { "revision", "Revision", 0.0f, 4.0f, 1.0f, 1.0f, 4.0f, "Rev H" },
    { "scSource", "SC Input", 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, "Internal" },
    { "dispMode", "Display", 0.0f, 2.0f, 1.0f, 1.0f, 0.0f, "Comp Curve", false },
    { "lookMode", "Look", 0.0f, 5.0f, 1.0f, 1.0f, 0.0f, "Off", false },
    { "bypass", "Bypass", 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, "Off" },
    { "sumSc", "Summed S/C", 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, "Off" },
};

// Pairs an expected row with the index at which getParameters must hold it.
struct HostPosition
{
    int index;
    ExpectedParameter expected;
};

// Builds the host order by appending, so each index is the result's size at push time. Set A takes
// 0 to 19, set B takes 20 to 39 with "B" added to both ID and name, and the globals follow. Each
// row is copied, so the suffix never touches the shared table.
std::vector<HostPosition> allHostPositions()
{
    std::vector<HostPosition> result;

    for (const auto* suffix : { "", "B" })
    {
        for (auto row : expectedChannelSet)
        {
            row.id += suffix;
            row.name += suffix;
            result.push_back ({ (int) result.size(), row });
        }
    }

    for (const auto& row : expectedGlobals)
        result.push_back ({ (int) result.size(), row });

    return result;
}

// Lets GoogleTest print a case by its ID in failure output instead of dumping the struct's bytes.
void PrintTo (const HostPosition& p, std::ostream* os)
{
    *os << p.expected.id;
}

// Each parameterised case builds its own processor, so the defaults checked are freshly
// constructed ones.
class ParameterPosition : public testing::TestWithParam<HostPosition>
{
protected:
    VorelProcessor processor;
};

TEST_P (ParameterPosition, MatchesTheTableAtItsHostPosition)
{
    const auto& [index, expected] = GetParam();
    const auto& parameters = processor.getParameters();
    // Stops the case before parameters[index] could read past the end of the list.
    ASSERT_GT (parameters.size(), index);

    // The ID and range live on RangedAudioParameter, so a parameter of any other kind makes the
    // cast null and fails here.
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[index]);
    ASSERT_NE (parameter, nullptr);

    EXPECT_EQ (parameter->getParameterID(), juce::String (expected.id));
    // A length limit of 100 leaves every name whole, so the comparison is against the full text.
    EXPECT_EQ (parameter->getName (100), juce::String (expected.name));
    EXPECT_EQ (parameter->getLabel(), "");
    EXPECT_EQ (parameter->getVersionHint(), 1);
    EXPECT_EQ (parameter->isAutomatable(), expected.automatable);
    EXPECT_FALSE (parameter->isMetaParameter());
    EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);

    const auto& range = parameter->getNormalisableRange();
    EXPECT_FLOAT_EQ (range.start, expected.minimum);
    EXPECT_FLOAT_EQ (range.end, expected.maximum);
    EXPECT_FLOAT_EQ (range.interval, expected.interval);
    EXPECT_FLOAT_EQ (range.skew, expected.skew);
    EXPECT_FALSE (range.symmetricSkew);

    // The host's default is normalised, so it is mapped back to real units, and the tree's raw
    // atomic must hold the same default.
    EXPECT_FLOAT_EQ (range.convertFrom0to1 (parameter->getDefaultValue()), expected.defaultValue);
    EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue (juce::String (expected.id))->load(), expected.defaultValue);
    EXPECT_EQ (parameter->getCurrentValueAsText(), expected.defaultText);
}

// Names each instance after its parameter ID, e.g.
// HostOrder/ParameterPosition.MatchesTheTableAtItsHostPosition/inputB.
INSTANTIATE_TEST_SUITE_P (HostOrder, ParameterPosition, testing::ValuesIn (allHostPositions()),
                          [] (const auto& info) { return info.param.expected.id; });

TEST (ParameterSet, ListsFiftyTreeParametersThenTheMeter)
{
    VorelProcessor processor;
    const auto& parameters = processor.getParameters();
    // Forty channel parameters plus ten globals make fifty, so the meter is the 51st entry, at
    // index 50.
    ASSERT_EQ (parameters.size(), 51);

    auto* meter = dynamic_cast<juce::AudioParameterFloat*> (parameters[50]);
    ASSERT_NE (meter, nullptr);
    EXPECT_EQ (meter, processor.getCompGrMeter());
    EXPECT_EQ (meter->getParameterID(), "compGrMeter");
    EXPECT_EQ (meter->getName (100), "Comp GR");
    EXPECT_EQ (meter->getLabel(), "dB");
    EXPECT_EQ (meter->getCategory(), juce::AudioProcessorParameter::compressorLimiterGainReductionMeter);
    EXPECT_FALSE (meter->isAutomatable());
    EXPECT_FLOAT_EQ (meter->range.start, 0.0f);
    EXPECT_FLOAT_EQ (meter->range.end, 40.0f);
    EXPECT_FLOAT_EQ (meter->range.interval, 0.01f);
    EXPECT_FLOAT_EQ (meter->get(), 0.0f);

    // The meter lies outside the saved tree.
    EXPECT_EQ (processor.valueTreeState.getParameter ("compGrMeter"), nullptr);
}

// Each choice parameter, found through the tree by ID, must carry exactly these entries in this
// order, and the shared lookModeChoices list must equal the last row.
TEST (ParameterSet, ChoiceParametersCarryTheirLists)
{
    VorelProcessor processor;
    const std::vector<std::pair<const char*, juce::StringArray>> lists {
        { "ratio", { "4", "8", "12", "20", "All" } },
        { "ratioB", { "4", "8", "12", "20", "All" } },
        { "stereoMode", { "Stereo", "Dual Mono", "M/S" } },
        { "revision", { "Rev A", "Rev AE", "LN", "Rev F", "Rev H" } },
        { "scSource", { "Internal", "External" } },
        { "dispMode", { "Comp Curve", "GR History", "SC EQ" } },
        { "lookMode", { "Off", "Behind 5 ms", "Behind 10 ms", "Ahead 5 ms", "Ahead 10 ms", "Ahead 20 ms" } },
    };

    for (const auto& [id, choices] : lists)
    {
        auto* parameter = dynamic_cast<vorel::ChoiceParameter*> (processor.valueTreeState.getParameter (id));
        ASSERT_NE (parameter, nullptr) << id;
        EXPECT_EQ (parameter->choices, choices) << id;
    }

    EXPECT_EQ (lookModeChoices, lists.back().second);
}

TEST (ParameterSet, SetBNamesAppendTheSuffixAfterTheWholeName)
{
    VorelProcessor processor;
    // The suffix goes after the full display name, so "SC EQ 1 Freq" becomes "SC EQ 1 FreqB".
    // makeParameterId likewise appends it to the ID stem, and it gives version hint 1 even with an
    // empty suffix.
    const std::vector<std::pair<const char*, const char*>> names {
        { "inputB", "InputB" }, { "grLimitB", "GR LimitB" }, { "scEqFreq1B", "SC EQ 1 FreqB" }, { "scEqQ4B", "SC EQ 4 QB" }
    };

    for (const auto& [id, name] : names)
    {
        auto* parameter = processor.valueTreeState.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        EXPECT_EQ (parameter->getName (100), name);
    }

    EXPECT_EQ (makeParameterId ("scEqFreq1", "B").getParamID(), "scEqFreq1B");
    EXPECT_EQ (makeParameterId ("input", "").getVersionHint(), 1);
}

//==============================================================================
struct TextCase
{
    float value;
    const char* text;
};

TEST (ValueTexts, GrLimitShowsTheCeilingItSets)
{
    // The cases fit a ceiling of 20 − value / 5 dB rounded to a whole number, halves to even: 50
    // gives 10 dB, and 97 gives 0.6, shown as 1 dB. Values of 0.5 and below, negatives and NaN all
    // read "Off", and by 98 the text is "AMP".
    const std::vector<TextCase> cases {
        { 0.0f, "Off" },    { 0.5f, "Off" },    { -3.0f, "Off" },   { std::numeric_limits<float>::quiet_NaN(), "Off" },
        { 0.6f, "20 dB" },  { 50.0f, "10 dB" }, { 37.5f, "12 dB" }, // 12.5 rounds to the even 12
        { 12.5f, "18 dB" },                                         // 17.5 rounds to the even 18
        { 97.0f, "1 dB" },  { 97.5f, "0 dB" },                      // a ceiling of exactly 0.5 dB is not yet "AMP"
        { 98.0f, "AMP" },   { 100.0f, "AMP" },  { 250.0f, "AMP" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (grLimitToText (c.value, 0), c.text) << "value " << c.value;
}

TEST (ValueTexts, QShowsOneDecimal)
{
    // Rounds to one decimal (2.56 becomes 2.6) and keeps the trailing zero of a whole value such
    // as 24.
    const std::vector<TextCase> cases { { 0.707f, "0.7" }, { 24.0f, "24.0" }, { 0.1f, "0.1" }, { 2.56f, "2.6" } };

    for (const auto& c : cases)
        EXPECT_EQ (formatOneDecimal (c.value, 3), c.text) << "value " << c.value;
}

// In both channel sets, typing "10 dB" stores the leading number 10 as the raw value, and 20 − 10
// / 5 makes it display as an 18 dB ceiling.
TEST (ValueTexts, TypedTextUsesTheLeadingNumber)
{
    VorelProcessor processor;

    for (const auto* id : { "grLimit", "grLimitB" })
    {
        auto* parameter = processor.valueTreeState.getParameter (id);
        const auto normalised = parameter->getValueForText ("10 dB");
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (normalised), 10.0f);
        EXPECT_EQ (parameter->getText (normalised, 100), "18 dB");
    }

    auto* q = processor.valueTreeState.getParameter ("scEqQ3B");
    // A normalised 1 is the top of the Q range, 24.
    EXPECT_EQ (q->getText (1.0f, 100), "24.0");
}

//==============================================================================
void setRaw (VorelProcessor& processor, const char* id, float value)
{
    // Around the parameter, straight into the value the audio path reads, as damage would land.
    auto* held = dynamic_cast<HeldParameter*> (processor.valueTreeState.getParameter (id));
    // A fatal assertion in a helper returns only from the helper, so the calling test carries on
    // with whatever value was already held.
    ASSERT_NE (held, nullptr) << id;
    // The atomic store skips the parameter's clamping and snapping, so NaN, infinity and
    // out-of-range values reach the readers as they are.
    held->heldValue()->store (value);
}

TEST (ParameterReaders, StereoModeIndexIsRoundedAndClamped)
{
    VorelProcessor processor;
    // Rounding goes to nearest with halves up (0.5 gives 1), and the result is clamped to 0..2, so
    // even ±1e30 lands on an end. Every mode but linked (0) uses the second channel set.
    const std::vector<std::pair<float, int>> cases {
        { 0.0f, 0 }, { 0.49f, 0 }, { 0.5f, 1 }, { 1.0f, 1 },  { 1.49f, 1 },
        { 2.0f, 2 }, { -1.0f, 0 }, { 7.0f, 2 }, { 1e30f, 2 }, { -1e30f, 0 },
    };

    for (const auto& [raw, mode] : cases)
    {
        setRaw (processor, "stereoMode", raw);
        EXPECT_EQ ((int) processor.getStereoMode(), mode) << "raw " << raw;
        EXPECT_EQ (processor.usesSecondChannelSet(), mode != 0) << "raw " << raw;
    }
}

TEST (ParameterReaders, StereoModeFollowsTheParameter)
{
    VorelProcessor processor;
    // Here the value takes the host's normalised path, which must reach the same reader as a raw
    // store.
    auto* parameter = processor.valueTreeState.getParameter ("stereoMode");

    for (int mode = 0; mode < 3; ++mode)
    {
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) mode));
        EXPECT_EQ ((int) processor.getStereoMode(), mode);
        EXPECT_EQ (processor.usesSecondChannelSet(), mode != 0);
    }
}

TEST (ParameterReaders, ChannelParameterReadsTheRequestedSet)
{
    VorelProcessor processor;
    // Different values in A and B show that the suffix picks the set. scEqFreq4B is left untouched
    // and reads its default of 6000.
    setRaw (processor, "attack", 0.25f);
    setRaw (processor, "attackB", 0.75f);
    setRaw (processor, "scEqGain3", -6.5f);
    setRaw (processor, "scEqGain3B", 4.0f);

    EXPECT_FLOAT_EQ (processor.getChannelParameter ("attack", ""), 0.25f);
    EXPECT_FLOAT_EQ (processor.getChannelParameter ("attack", "B"), 0.75f);
    EXPECT_FLOAT_EQ (processor.getChannelParameter ("scEqGain3", ""), -6.5f);
    EXPECT_FLOAT_EQ (processor.getChannelParameter ("scEqGain3", "B"), 4.0f);
    EXPECT_FLOAT_EQ (processor.getChannelParameter ("scEqFreq4", "B"), 6000.0f);
}

TEST (ParameterReaders, NonFiniteRawValuesReadAsDefaults)
{
    VorelProcessor processor;
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    setRaw (processor, "stereoMode", nan);
    EXPECT_EQ (processor.getStereoMode(), StereoMode::linked);
    EXPECT_FALSE (processor.usesSecondChannelSet());

    // A non-finite raw value reads as the row's default, not as the nearest end of the range. mix
    // at +inf gives 100 because that is its default, and input at −inf gives 0, not −24.
    const std::vector<std::tuple<const char*, const char*, float, float>> cases {
        { "attack", "", nan, 0.5f },       { "mix", "B", inf, 100.0f }, { "scEqQ1", "", -inf, 0.707f },
        { "scEqFreq2", "B", nan, 300.0f }, { "ratio", "", nan, 0.0f },  { "input", "B", -inf, 0.0f },
    };

    for (const auto& [stem, suffix, raw, expected] : cases)
    {
        // The juce::String temporary lives until the end of the full expression, so the UTF-8
        // pointer stays valid for the setRaw call.
        setRaw (processor, (juce::String (stem) + suffix).toRawUTF8(), raw);
        EXPECT_FLOAT_EQ (processor.getChannelParameter (stem, suffix), expected) << stem << suffix;
    }
}

TEST (ParameterReaders, ChoiceAndSwitchRules)
{
    // choiceIndex rounds halves up and clamps to the count, so −0.6 rounds to −1 and clamps to 0,
    // and 9 clamps to 4. A non-finite value returns the third argument instead, so +inf gives 1
    // rather than the top index.
    EXPECT_EQ (choiceIndex (2.4f, 5, 0), 2);
    EXPECT_EQ (choiceIndex (2.5f, 5, 0), 3);
    EXPECT_EQ (choiceIndex (-0.6f, 5, 4), 0);
    EXPECT_EQ (choiceIndex (9.0f, 5, 0), 4);
    EXPECT_EQ (choiceIndex (std::numeric_limits<float>::quiet_NaN(), 5, 4), 4);
    EXPECT_EQ (choiceIndex (std::numeric_limits<float>::infinity(), 5, 1), 1);

    // A switch is on only strictly above 0.5, and NaN counts as off.
    EXPECT_FALSE (switchIsOn (0.5f));
    EXPECT_TRUE (switchIsOn (0.51f));
    EXPECT_FALSE (switchIsOn (std::numeric_limits<float>::quiet_NaN()));
}

// The golden renders and the benchmark fill the signal path's settings without a processor: what
// they hold for a real value must be what the processor's parameter stores for it (snapped to its
// interval, held to its range, a choice or switch rounded), and the settings read from both alike.
TEST (ParameterValues, HoldWhatTheProcessorsParametersStore)
{
    // Several values lie off the grid or outside the range: inputB −30 is held to −24, mix −5 to
    // 0, ratio 2.4 rounds to 2, ratioB 9 clamps to index 4, stereoMode 1.6 rounds to 2, and bypass
    // 0.7 counts as on.
    const std::vector<std::pair<const char*, float>> cases {
        { "input", 12.04f },  { "inputB", -30.0f }, { "inputTrim", -3.33f }, { "scEqFreq2", 777.7f }, { "scEqQ3", 3.3f },
        { "attack", 0.123f }, { "mix", -5.0f },     { "ratio", 2.4f },       { "ratioB", 9.0f },      { "stereoMode", 1.6f },
        { "sumSc", 1.0f },    { "bypass", 0.7f },   { "lookMode", 4.0f },    { "revision", 0.4f },    { "saturation", 0.8004f },
    };

    VorelProcessor processor;
    // Built at the rate the processor reports, so settings that depend on the sample rate are
    // worked out alike on both sides.
    ParameterValues values (processor.getPreparedSampleRate());
    const auto& table = parameterTable();

    for (const auto& [id, value] : cases)
    {
        ASSERT_TRUE (values.set (id, value)) << id;
        auto* parameter = processor.valueTreeState.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        // The init-capture copies id because a C++17 lambda cannot capture a structured binding
        // directly. The row's position in parameterTable() is the index both raw readers take.
        const auto row = std::find_if (table.begin(), table.end(), [id = id] (const auto& r) { return r.id == id; });
        const auto index = (int) std::distance (table.begin(), row);
        EXPECT_EQ (values.getRawParameter (index), processor.getRawParameter (index)) << id << " set to " << value;
    }

    // An unknown ID makes set return false.
    EXPECT_FALSE (values.set ("noSuchParameter", 1.0f));

    // Both sources go through the same settings reader, so any difference left would come from the
    // stored values.
    const auto fromValues = readSignalPathSettings (values, 2, true);
    const auto fromProcessor = readSignalPathSettings (processor, 2, true);
    EXPECT_EQ (fromValues.setA.inputGain, fromProcessor.setA.inputGain);
    EXPECT_EQ (fromValues.setB.inputGain, fromProcessor.setB.inputGain);
    EXPECT_EQ (fromValues.setA.eqFrequency, fromProcessor.setA.eqFrequency);
    EXPECT_EQ (fromValues.setA.drive, fromProcessor.setA.drive);
    // ratioB was set to 9, which clamps to the last index, 4.
    EXPECT_EQ (fromValues.setB.ratio, 4);
    // stereoMode 1.6 rounds to 2, the "M/S" entry.
    EXPECT_EQ (fromValues.stereoMode, StereoMode::midSide);
    EXPECT_EQ (fromValues.inputTrim, fromProcessor.inputTrim);
    EXPECT_TRUE (fromValues.summedSidechain && fromValues.bypass);
    EXPECT_EQ (fromValues.lookAheadSamples, fromProcessor.lookAheadSamples);
    // lookMode 4 is an ahead mode, so the shared look-ahead is not zero.
    EXPECT_GT (fromValues.lookAheadSamples, 0);
}

} // namespace
} // namespace vorel
