/*
 * Checks the factory preset table and what loading one of its presets does. makeFactoryPreset
 * turns one row of factoryPresetRows into a display name, a category and an ordered list of
 * id/value pairs, and buildFactoryPresets does the same for every row in table order. The
 * FactoryApply tests use the shared fixture's processor, tree and manager. They disturb
 * parameters, load a preset by index through the manager, then read the tree back in plain units
 * and check what the host was told.
 */
#include "PresetTestSupport.h"

#include <gtest/gtest.h>

namespace vorel
{
namespace
{

using Pair = FactoryPreset::ParameterValue;
using test::plainValue;
using test::setPlainValue;

//==============================================================================
struct FactoryCase
{
    // Row name as it stands in factoryPresetRows, looked up by rowNamed; it is also the source of
    // the generated test name.
    const char* baseName;
    // Expected display name: the row name followed by " (Rev " and the revision's label.
    const char* displayName;
    const char* category;
    // Exact expected length of the pair list; the Sidechain rows have 18, two more than the
    // others, from the extra linked EQ gain pair after "revision".
    size_t numPairs;
    std::vector<Pair> firstPairs; // the list starts with these
    std::vector<Pair> lastPairs;  // and ends with these
};

// Linear search by exact name. On a miss it records a non-fatal failure and returns the table's
// first row, so the caller still gets a valid reference and its own expectations fail; the table
// must not be empty.
const FactoryPresetRow& rowNamed (const char* name)
{
    for (const auto& row : factoryPresetRows())
        if (juce::String (row.name) == name)
            return row;

    ADD_FAILURE() << "no factory row " << name;
    return factoryPresetRows().front();
}

// Each case checks only the head and the tail of a row's list; an id ending in "B" is the second
// set's copy of the pair before it.
const std::vector<FactoryCase> factoryCases {
    { "Vocal Level",
      "Vocal Level (Rev LN)",
      "Vocal",
      16,
      { { "input", 6.0f }, { "inputB", 6.0f }, { "output", -3.0f }, { "outputB", -3.0f } },
      { { "scHpf", 80.0f }, { "scHpfB", 80.0f }, { "saturation", 0.15f }, { "revision", 2.0f } } },
    { "Parallel Punch",
      "Parallel Punch (Rev A)",
      "Drums",
      16,
      { { "input", 14.0f }, { "inputB", 14.0f } },
      { { "mix", 40.0f },
        { "mixB", 40.0f },
        { "scHpf", 20.0f },
        { "scHpfB", 20.0f },
        { "saturation", 0.35f },
        { "revision", 0.0f } } },
    { "SC De-Ess",
      "SC De-Ess (Rev H)",
      "Sidechain",
      18,
      {},
      { { "revision", 4.0f }, { "scEqGain4", 9.0f }, { "scEqGain4B", 9.0f } } },
    { "SC Kick Focus", "SC Kick Focus (Rev LN)", "Sidechain", 18, {}, { { "scEqGain1", -8.0f }, { "scEqGain1B", -8.0f } } },
    { "SC Presence", "SC Presence (Rev LN)", "Sidechain", 18, {}, { { "scEqGain3", 6.0f }, { "scEqGain3B", 6.0f } } },
    { "Mix Glue 2-Bus", "Mix Glue 2-Bus (Rev H)", "Bus", 16, { { "input", 3.0f } }, { { "revision", 4.0f } } },
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo (const FactoryCase& c, std::ostream* os)
{
    *os << c.baseName;
}

class FactoryRow : public testing::TestWithParam<FactoryCase>
{
};

TEST_P (FactoryRow, MakesDisplayNameCategoryAndPairsInOrder)
{
    const auto& c = GetParam();
    const auto preset = makeFactoryPreset (rowNamed (c.baseName));

    EXPECT_EQ (preset.displayName, c.displayName);
    EXPECT_EQ (preset.category, c.category);
    // ASSERT rather than EXPECT: the tail arithmetic below relies on the size matching, so a wrong
    // length stops the case here.
    ASSERT_EQ (preset.parameterValues.size(), c.numPairs);

    for (size_t i = 0; i < c.firstPairs.size(); ++i)
        EXPECT_EQ (preset.parameterValues[i], c.firstPairs[i]) << "pair " << i;

    // Start of the tail window; for "Parallel Punch" it is 16 - 6 = 10, so pairs 10 to 15 are
    // compared with lastPairs. After the assertion it cannot underflow, since every numPairs is at
    // least its lastPairs size.
    const auto tail = preset.parameterValues.size() - c.lastPairs.size();

    for (size_t i = 0; i < c.lastPairs.size(); ++i)
        EXPECT_EQ (preset.parameterValues[tail + i], c.lastPairs[i]) << "pair " << tail + i;
}

INSTANTIATE_TEST_SUITE_P (Rows, FactoryRow, testing::ValuesIn (factoryCases),
                          [] (const auto& info)
                          {
                              // gtest names may hold only letters, digits and underscores, and
                              // here only letters are kept: "Mix Glue 2-Bus" becomes "MixGlueBus",
                              // "SC De-Ess" becomes "SCDeEss".
                              return juce::String (info.param.baseName)
                                  .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")
                                  .toStdString();
                          });

//==============================================================================
TEST (FactoryPresets, ListHasThirtyOneInTableOrderWithLinkedPairsFirst)
{
    const auto presets = buildFactoryPresets();
    // One preset per table row, matched by position below.
    ASSERT_EQ (presets.size(), 31u);

    // The head every preset shares: seven linked A/B pairs, then saturation and revision, 16 ids
    // in all; index 8 is "ratio".
    const juce::StringArray expectedIds { "input", "inputB", "output", "outputB", "attack", "attackB", "release",    "releaseB",
                                          "ratio", "ratioB", "mix",    "mixB",    "scHpf",  "scHpfB",  "saturation", "revision" };
    juce::StringArray categoriesInOrder;

    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& row = factoryPresetRows()[i];
        EXPECT_TRUE (presets[i].displayName.startsWith (juce::String (row.name) + " (Rev ")) << i;
        // Keeps each category the first time it appears, so the list below is the order in which
        // categories first show up in the table.
        categoriesInOrder.addIfNotAlreadyThere (presets[i].category);

        for (int k = 0; k < expectedIds.size(); ++k)
            EXPECT_EQ (presets[i].parameterValues[(size_t) k].first, expectedIds[k]) << presets[i].displayName;

        // Index 8 is "ratio"; its value must be the row's integer ratio as a float.
        EXPECT_EQ (presets[i].parameterValues[8].second, (float) row.ratio);
    }

    EXPECT_EQ (categoriesInOrder, juce::StringArray ({ "Vocal", "Drums", "Bass", "Guitar", "Bus", "Master", "FX", "Sidechain" }));
    // Spot checks of two positions in the middle of the table, with their labels.
    EXPECT_EQ (presets[22].displayName, "Master Gentle (Rev H)");
    EXPECT_EQ (presets[26].displayName, "Lo-Fi Crush (Rev AE)");
}

TEST (FactoryPresets, RevisionOutsideTheListTakesTheNearestLabel)
{
    auto row = factoryPresetRows()[0];

    // Revisions outside the labelled range take the nearest end: -1 gives the first label, A, and
    // 7 the last, H.
    row.revision = -1;
    EXPECT_EQ (makeFactoryPreset (row).displayName, "Vocal Level (Rev A)");

    row.revision = 7;
    EXPECT_EQ (makeFactoryPreset (row).displayName, "Vocal Level (Rev H)");
}

TEST (FactoryPresets, AddLinkedPairAppendsSetAThenSetB)
{
    std::vector<Pair> pairs { { "x", 1.0f } };
    // Appends the id with the value and then the id with "B" and the same value, after what the
    // vector already holds.
    addLinkedPair (pairs, "grLimit", 12.5f);

    EXPECT_EQ (pairs, (std::vector<Pair> { { "x", 1.0f }, { "grLimit", 12.5f }, { "grLimitB", 12.5f } }));
}

//==============================================================================
// Counts host notifications per parameter index.
struct HostNotifications : juce::AudioProcessorListener
{
    // Counted by index; the test maps a parameter to its index with getParameters().indexOf.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[index]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::map<int, int> changes;
};

using FactoryApply = test::PresetFixture;

TEST_F (FactoryApply, EveryPresetSetsItsRowOnBothSetsWithHostNotification)
{
    // Each pass starts from what the previous preset left, plus the three changes below.
    for (int i = 0; i < numFactoryPresets; ++i)
    {
        const auto& row = factoryPresetRows()[(size_t) i];
        const auto preset = buildFactoryPresets()[(size_t) i];

        // Change everything the preset must put back.
        setPlainValue (tree, "grLimitB", 60.0f);
        setPlainValue (tree, "scEqQ2", 3.0f);
        setPlainValue (tree, "scSource", 1.0f);

        HostNotifications host;
        // The listener is attached only around loadPreset, so only notifications caused by the
        // load are counted.
        processor.addListener (&host);
        manager->loadPreset (i);
        processor.removeListener (&host);

        for (const auto* suffix : { "", "B" })
        {
            // "" checks the first set's ids, "B" the second set's.
            const juce::String b (suffix);
            EXPECT_NEAR (plainValue (tree, "input" + b), row.input, 1e-4) << preset.displayName;
            EXPECT_NEAR (plainValue (tree, "output" + b), row.output, 1e-4);
            EXPECT_NEAR (plainValue (tree, "attack" + b), row.attack, 1e-6);
            EXPECT_NEAR (plainValue (tree, "release" + b), row.release, 1e-6);
            EXPECT_EQ (plainValue (tree, "ratio" + b), (float) row.ratio);
            EXPECT_NEAR (plainValue (tree, "mix" + b), row.mix, 1e-4);
            EXPECT_NEAR (plainValue (tree, "scHpf" + b), row.scHpf, 1e-4);
            // grLimit is not among the factory pairs, yet must read 0 after the load: loading
            // resets before it applies the pairs.
            EXPECT_EQ (plainValue (tree, "grLimit" + b), 0.0f);

            for (int band = 1; band <= 4; ++band)
                EXPECT_NEAR (plainValue (tree, "scEqGain" + juce::String (band) + b), row.scEqGain[(size_t) band - 1], 1e-4);
        }

        // saturation and revision exist once, with no "B" twin.
        EXPECT_NEAR (plainValue (tree, "saturation"), row.saturation, 1e-4);
        EXPECT_EQ (plainValue (tree, "revision"), (float) row.revision);
        // scEqQ2 was set to 3 above and is not among the pairs, so 0.9 is what the reset puts
        // back.
        EXPECT_NEAR (plainValue (tree, "scEqQ2"), 0.9f, 1e-6);
        EXPECT_EQ (plainValue (tree, "scSource"), 0.0f);

        // The host heard about every parameter the preset sets.
        const auto& params = processor.getParameters();

        for (const auto& [id, value] : preset.parameterValues)
        {
            auto* parameter = tree.getParameter (id);
            ASSERT_NE (parameter, nullptr) << id;
            // The map's operator[] yields 0 for an index never notified, so a parameter set
            // without telling the host fails here.
            EXPECT_GE (host.changes[params.indexOf (parameter)], 1) << id;
        }

        EXPECT_EQ (manager->currentIndex, i);
        EXPECT_EQ (manager->currentName, preset.displayName);
        EXPECT_EQ (tree.state.getProperty ("olvanPresetName").toString(), preset.displayName);
    }
}

TEST_F (FactoryApply, ResetsFirstAndLeavesTheFiveGlobalsAlone)
{
    // The five globals get non-default values; grLimit, grLimitB and the two trims get values the
    // preset does not list.
    setPlainValue (tree, "stereoMode", 1.0f); // Dual Mono
    setPlainValue (tree, "bypass", 1.0f);
    setPlainValue (tree, "sumSc", 1.0f);
    setPlainValue (tree, "dispMode", 2.0f);
    setPlainValue (tree, "lookMode", 3.0f);
    setPlainValue (tree, "grLimit", 40.0f);
    setPlainValue (tree, "grLimitB", 70.0f);
    setPlainValue (tree, "inputTrim", 5.0f);
    setPlainValue (tree, "outputTrim", -4.0f);
    // uiScale is a processor option, not a parameter; the load must leave it too.
    processor.options.uiScale.store (150);

    manager->loadPreset (indexOf ("Parallel Punch (Rev A)"));

    EXPECT_EQ (plainValue (tree, "stereoMode"), 1.0f);
    EXPECT_EQ (plainValue (tree, "bypass"), 1.0f);
    EXPECT_EQ (plainValue (tree, "sumSc"), 1.0f);
    EXPECT_EQ (plainValue (tree, "dispMode"), 2.0f);
    EXPECT_EQ (plainValue (tree, "lookMode"), 3.0f);
    EXPECT_NEAR (plainValue (tree, "mix"), 40.0f, 1e-4);
    EXPECT_NEAR (plainValue (tree, "mixB"), 40.0f, 1e-4);
    // Neither grLimit set nor the trims are in the preset's pairs, so these zeros come from the
    // reset done before applying.
    EXPECT_EQ (plainValue (tree, "grLimit"), 0.0f);
    EXPECT_EQ (plainValue (tree, "grLimitB"), 0.0f);
    EXPECT_EQ (plainValue (tree, "inputTrim"), 0.0f);
    EXPECT_EQ (plainValue (tree, "outputTrim"), 0.0f);
    EXPECT_EQ (processor.options.uiScale.load(), 150);
}

TEST_F (FactoryApply, SamePresetTwiceGivesTheSameValuesWhateverChangedBetween)
{
    const auto index = indexOf ("Bass Sustain (Rev LN)");
    manager->loadPreset (index);
    // Snapshot of every parameter after the first load.
    const auto first = test::parameterValues (processor);

    // Two parameters the preset does not list and one it does (attackB); the second load must undo
    // all three.
    setPlainValue (tree, "scEqFreq3", 4000.0f);
    setPlainValue (tree, "attackB", 0.99f);
    setPlainValue (tree, "scEqGain2", -7.0f);
    manager->loadPreset (index);

    EXPECT_EQ (test::parameterValues (processor), first);
}

TEST_F (FactoryApply, ResetToInitLeavesTheGainReductionMeterToTheAudioThread)
{
    auto* meter = processor.getCompGrMeter();
    // The gain reduction meter is a parameter as well, set here to 12 in its own units.
    meter->setValueNotifyingHost (meter->convertTo0to1 (12.0f));
    setPlainValue (tree, "ratio", 3.0f);
    setPlainValue (tree, "revision", 0.0f);

    manager->resetToInit();

    // The reset leaves the meter at 12 while ordinary parameters return: ratio to 0, revision to
    // 4.
    EXPECT_NEAR (meter->get(), 12.0f, 1e-3);
    EXPECT_EQ (plainValue (tree, "ratio"), 0.0f);
    EXPECT_EQ (plainValue (tree, "revision"), 4.0f);
    EXPECT_EQ (manager->currentName, "Init"); // the reset alone does not touch the current preset
}

} // namespace
} // namespace vorel
