/*
 * Tests readChannelSettings, which turns raw parameter values into a ChannelSettings for set A
 * (suffix "") or set B ("B"). The parameter table holds B's channel parameters at
 * numChannelParameters past A's, and the globals such as revision and saturation are shared by
 * both sets. The reader is exercised through a full VorelProcessor, with values set through the
 * parameters or stored straight into their held values, and through a plain ChannelSettingsSource
 * that supplies only raw values and a rate. The checks cover defaults, per-set isolation, limits
 * below Nyquist, damaged values and the absence of allocation.
 */
#include "ChannelSettingsReader.h"
#include "ModelTables.h"
#include "VorelProcessor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorel
{
namespace
{

// Converts the plain value to the parameter's 0..1 range before setting it. If the id is unknown,
// the ASSERT ends only this helper, and the test goes on with its failure recorded.
void setRaw (VorelProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.valueTreeState.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

double gainOf (double decibels)
{
    return std::pow (10.0, decibels / 20.0);
}

TEST (ChannelSettingsReader, IndicesPointAtTheirParameters)
{
    // Every global must sit at the table index its constant names.
    const std::vector<std::pair<int, const char*>> globals {
        { globalIndex::inputTrim, "inputTrim" },   { globalIndex::outputTrim, "outputTrim" },
        { globalIndex::saturation, "saturation" }, { globalIndex::stereoMode, "stereoMode" },
        { globalIndex::revision, "revision" },     { globalIndex::scSource, "scSource" },
        { globalIndex::dispMode, "dispMode" },     { globalIndex::lookMode, "lookMode" },
        { globalIndex::bypass, "bypass" },         { globalIndex::sumSc, "sumSc" },
    };

    for (const auto& [index, id] : globals)
        EXPECT_EQ (parameterTable()[(size_t) index].id, id);

    const std::vector<std::pair<int, const char*>> stems {
        { channelIndex::input, "input" },
        { channelIndex::output, "output" },
        { channelIndex::attack, "attack" },
        { channelIndex::release, "release" },
        { channelIndex::ratio, "ratio" },
        { channelIndex::mix, "mix" },
        { channelIndex::scHpf, "scHpf" },
        { channelIndex::grLimit, "grLimit" },
        { channelIndex::eqFrequency (0), "scEqFreq1" },
        { channelIndex::eqGain (1), "scEqGain2" },
        { channelIndex::eqQ (3), "scEqQ4" },
    };

    for (const auto& [index, stem] : stems)
    {
        EXPECT_EQ (parameterTable()[(size_t) index].id, stem);
        // The B twin sits numChannelParameters further on, with "B" appended to the same stem.
        EXPECT_EQ (parameterTable()[(size_t) (numChannelParameters + index)].id, juce::String (stem) + "B");
    }
}

TEST (ChannelSettingsReader, FreshProcessorReadsTheDefaults)
{
    VorelProcessor processor;

    for (const auto* suffix : { "", "B" })
    {
        const auto s = readChannelSettings (processor, suffix);
        EXPECT_EQ (s.inputGain, 1.0);
        EXPECT_EQ (s.outputGain, 1.0);
        EXPECT_EQ (s.mix, 1.0);
        EXPECT_EQ (s.scHpfFrequency, 20.0);
        EXPECT_EQ (s.grLimit, 0.0);
        EXPECT_FLOAT_EQ ((float) s.attack, 0.5f);
        EXPECT_FLOAT_EQ ((float) s.release, 0.5f);
        EXPECT_EQ (s.ratio, 0);
        EXPECT_EQ (s.revision, 4);
        EXPECT_DOUBLE_EQ (s.drive, revisionDriveFloor[4]);
        EXPECT_EQ (s.bias, revisionBias[4]);

        for (size_t b = 0; b < 4; ++b)
        {
            // Raw values are stored as float, so the default frequency reaches the settings
            // float-rounded.
            EXPECT_EQ (s.eqFrequency[b], (double) (float) eqBandRanges[b].defaultFrequency);
            EXPECT_EQ (s.eqGainDb[b], 0.0);
            EXPECT_NEAR (s.eqQ[b], eqBandDefaultQ[b], 1.0e-5); // the skewed range rounds the default a little
        }
    }
}

TEST (ChannelSettingsReader, EachSetReadsItsOwnParametersAndBothShareTheGlobals)
{
    VorelProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    // Mostly B's parameters change, plus a few of A's and two globals, so any leakage between the
    // sets shows up.
    setRaw (processor, "inputB", 6.0f);
    setRaw (processor, "outputB", -12.0f);
    setRaw (processor, "mixB", 25.0f);
    setRaw (processor, "attackB", 0.2f);
    setRaw (processor, "releaseB", 0.9f);
    setRaw (processor, "ratioB", 3.0f);
    setRaw (processor, "grLimitB", 50.0f);
    setRaw (processor, "scHpfB", 150.0f);
    setRaw (processor, "scEqFreq2B", 1000.0f);
    setRaw (processor, "scEqGain3B", -6.0f);
    setRaw (processor, "scEqQ4B", 3.0f);
    setRaw (processor, "ratio", 4.0f);
    setRaw (processor, "scEqGain1", 2.5f);
    setRaw (processor, "revision", 0.0f);
    setRaw (processor, "saturation", 0.5f);

    const auto a = readChannelSettings (processor, "");
    const auto b = readChannelSettings (processor, "B");

    EXPECT_NEAR (b.inputGain, gainOf (6.0), 1.0e-12);
    EXPECT_NEAR (b.outputGain, gainOf (-12.0), 1.0e-12);
    EXPECT_NEAR (b.mix, 0.25, 1.0e-6);
    EXPECT_NEAR (b.attack, 0.2, 1.0e-6);
    EXPECT_NEAR (b.release, 0.9, 1.0e-6);
    EXPECT_EQ (b.ratio, 3);
    EXPECT_NEAR (b.grLimit, 50.0, 1.0e-4);
    EXPECT_EQ (b.scHpfFrequency, 150.0);
    EXPECT_EQ (b.eqFrequency[1], 1000.0);
    EXPECT_NEAR (b.eqGainDb[2], -6.0, 1.0e-6);
    EXPECT_NEAR (b.eqQ[3], 3.0, 1.0e-5);
    EXPECT_EQ (b.eqGainDb[0], 0.0);

    EXPECT_EQ (a.inputGain, 1.0);
    EXPECT_EQ (a.ratio, 4);
    EXPECT_NEAR (a.eqGainDb[0], 2.5, 1.0e-6);
    EXPECT_EQ (a.eqFrequency[1], 300.0);
    EXPECT_EQ (a.scHpfFrequency, 20.0);

    // The revision's drive floor, plus the rest of the way to 1 scaled by the saturation (0.5) and
    // the revision's drive scale.
    const auto drive = revisionDriveFloor[0] + (1.0 - revisionDriveFloor[0]) * 0.5 * revisionDriveScale[0];

    for (const auto& s : { a, b })
    {
        EXPECT_EQ (s.revision, 0);
        EXPECT_NEAR (s.drive, drive, 1.0e-7);
        EXPECT_EQ (s.bias, revisionBias[0]);
    }
}

TEST (ChannelSettingsReader, FrequenciesStayBelowTheNyquistOfThePreparedRate)
{
    VorelProcessor processor;
    processor.prepareToPlay (8000.0, 64);
    // At 8 kHz the limit is 0.49·8000 = 3920 Hz. Band 3 is set to 8000 Hz and band 2's default is
    // also above the limit, so both read as 3920; band 1's 300 Hz and the 250 Hz high-pass pass
    // through unchanged.
    setRaw (processor, "scEqFreq3", 8000.0f);
    setRaw (processor, "scHpf", 250.0f);

    auto s = readChannelSettings (processor, "");
    EXPECT_DOUBLE_EQ (s.eqFrequency[3], 0.49 * 8000.0);
    EXPECT_DOUBLE_EQ (s.eqFrequency[2], 0.49 * 8000.0);
    EXPECT_EQ (s.eqFrequency[1], 300.0);
    EXPECT_EQ (s.scHpfFrequency, 250.0);

    // At 500 Hz the limit is 245 Hz, which now caps the high-pass.
    processor.prepareToPlay (500.0, 64);
    s = readChannelSettings (processor, "");
    EXPECT_DOUBLE_EQ (s.scHpfFrequency, 245.0);
}

TEST (ChannelSettingsReader, DamagedStoredValuesReadAsDefaults)
{
    VorelProcessor processor;
    setRaw (processor, "revision", 1.0f);
    setRaw (processor, "inputB", 12.0f);

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // Around the parameters, straight into the values the audio path reads, as damage would land.
    const auto damage = [&] (const char* id, float value)
    { dynamic_cast<HeldParameter&> (*processor.valueTreeState.getParameter (id)).heldValue()->store (value); };
    damage ("revision", nan);
    damage ("inputB", nan);
    damage ("saturation", std::numeric_limits<float>::infinity());

    const auto s = readChannelSettings (processor, "B");
    // NaN revision and input read as their defaults, 4 and unity, and the infinite saturation
    // leaves the drive at revision 4's floor.
    EXPECT_EQ (s.revision, 4);
    EXPECT_EQ (s.inputGain, 1.0);
    EXPECT_DOUBLE_EQ (s.drive, revisionDriveFloor[4]);
}

TEST (ChannelSettingsReader, ReadingAllocatesNothing)
{
    if (! test::allocationCountingAvailable)
        GTEST_SKIP() << "allocation counting is unavailable under sanitizers";

    VorelProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    auto sum = 0.0;

    // Created after prepareToPlay, so only the reads are counted.
    test::AllocationCounter counter;

    for (int i = 0; i < 100; ++i)
        sum += readChannelSettings (processor, i % 2 == 0 ? "" : "B").inputGain;

    EXPECT_EQ (counter.count(), 0u);
    // Each of the 100 reads sees a default input gain of exactly 1.0, whichever set it reads.
    EXPECT_EQ (sum, 100.0);
}

// The reader needs only raw values by table position and the prepared rate, here without any
// processor behind them.
struct PlainSettingsSource : public ChannelSettingsSource
{
    // One raw value per table position, indexed exactly as getRawParameter receives it.
    std::array<float, numTreeParameters> values {};
    double sampleRate = 44100.0;

    PlainSettingsSource()
    {
        // Starts every position at its table default, so each test sets only what it checks.
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = parameterTable()[i].defaultValue;
    }

    float getRawParameter (int tableIndex) const noexcept override { return values[(size_t) tableIndex]; }
    double getPreparedSampleRate() const noexcept override { return sampleRate; }
};

TEST (ChannelSettingsWithoutAProcessor, ReadsEachSetFromPlainValues)
{
    PlainSettingsSource source;
    source.values[(size_t) channelIndex::input] = 6.0f;
    source.values[(size_t) (numChannelParameters + channelIndex::input)] = -6.0f;
    source.values[(size_t) (numChannelParameters + channelIndex::eqFrequency (0))] = 30000.0f;
    // A global, so both sets must read it.
    source.values[(size_t) globalIndex::revision] = 1.0f;

    const auto a = readChannelSettings (source, "");
    const auto b = readChannelSettings (source, "B");
    EXPECT_NEAR (a.inputGain, std::pow (10.0, 6.0 / 20.0), 1e-9);
    EXPECT_NEAR (b.inputGain, std::pow (10.0, -6.0 / 20.0), 1e-9);
    // 30000 Hz is above the limit at 44.1 kHz and reads as 0.49·44100 = 21609 Hz.
    EXPECT_EQ (b.eqFrequency[0], 0.49 * 44100.0) << "limited below the prepared rate's Nyquist";
    EXPECT_EQ (a.revision, 1);
    EXPECT_EQ (b.revision, 1);
}

} // namespace
} // namespace vorel
