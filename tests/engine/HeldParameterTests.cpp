#include "VorelProcessor.h"
#include "support/MessageLoop.h"
#include "support/StateSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace vorel
{
namespace
{

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

juce::RangedAudioParameter& parameter (VorelProcessor& processor, const juce::String& id)
{
    auto* p = processor.valueTreeState.getParameter (id);
    EXPECT_NE (p, nullptr) << id;
    return *p;
}

/** Counts what the processor tells its listeners (the VST3 client is one) per parameter index. */
struct ParameterChanges : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changes.push_back ({ index, value });
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    bool sent (const juce::AudioProcessorParameter& p) const
    {
        return std::any_of (changes.begin(), changes.end(), [&] (const auto& c) { return c.first == p.getParameterIndex(); });
    }

    std::vector<std::pair<int, float>> changes;
};

//==============================================================================
// Every tree parameter refuses a value that is not finite and keeps its last finite one: the
// engine, the host's read-back and the next save all see that value.
TEST (HeldParameters, NonFiniteValuesFromTheHostKeepTheLastFiniteValue)
{
    VorelProcessor processor;
    juce::Random random (5);
    test::scrambleSettings (processor, random);

    for (const auto& row : parameterTable())
    {
        auto& p = parameter (processor, row.id);
        const auto before = p.getValue();
        const auto raw = processor.valueTreeState.getRawParameterValue (row.id)->load();

        for (const auto bad : { nan, inf, -inf })
        {
            p.setValueNotifyingHost (bad);
            EXPECT_EQ (p.getValue(), before) << row.id << " after " << bad;
            EXPECT_EQ (processor.valueTreeState.getRawParameterValue (row.id)->load(), raw) << row.id;
        }
    }
}

TEST (HeldParameters, ANonFiniteValueNeverReachesTheSavedState)
{
    VorelProcessor processor;
    juce::Random random (8);
    test::scrambleSettings (processor, random);
    const auto reference = test::saveState (processor);

    for (const auto& row : parameterTable())
        parameter (processor, row.id).setValueNotifyingHost (nan);

    const auto saved = test::saveState (processor);
    EXPECT_EQ (saved, reference);
    EXPECT_EQ (test::stateText (saved).find ("nan"), std::string::npos);

    // The saved state is loadable: another instance takes every value from it.
    VorelProcessor other;
    test::restoreState (other, saved);

    for (const auto& row : parameterTable())
        EXPECT_EQ (parameter (other, row.id).getValue(), parameter (processor, row.id).getValue()) << row.id;
}

TEST (HeldParameters, AFreshParameterHoldsItsDefaultAgainstNaN)
{
    VorelProcessor processor;

    for (const auto& row : parameterTable())
    {
        auto& p = parameter (processor, row.id);
        p.setValue (nan);
        EXPECT_EQ (p.getValue(), p.getDefaultValue()) << row.id;
    }
}

//==============================================================================
struct SnapCase
{
    const char* id;
    float sent;
    float held; // normalised
    float raw;
};

void PrintTo (const SnapCase& c, std::ostream* os)
{
    *os << c.id << "@" << c.sent;
}

class SnappedParameters : public testing::TestWithParam<SnapCase>
{
};

// On/off and choice parameters hold the value they mean: what the host reads back and what a
// session restores is that value, not the in-between number the host sent.
TEST_P (SnappedParameters, HoldWhatTheValueMeansThroughARoundTrip)
{
    const auto& c = GetParam();
    VorelProcessor processor;
    auto& p = parameter (processor, c.id);

    p.setValueNotifyingHost (c.sent);
    EXPECT_EQ (p.getValue(), c.held);
    EXPECT_EQ (processor.valueTreeState.getRawParameterValue (c.id)->load(), c.raw);

    const auto saved = test::saveState (processor);

    // Elsewhere in between, then the session comes back: the held value returns.
    p.setValueNotifyingHost (1.0f - c.held * 0.9f);
    test::restoreState (processor, saved);
    EXPECT_EQ (p.getValue(), c.held);

    VorelProcessor other;
    test::restoreState (other, saved);
    EXPECT_EQ (parameter (other, c.id).getValue(), c.held);
}

INSTANTIATE_TEST_SUITE_P (Table, SnappedParameters,
                          testing::Values (SnapCase { "sumSc", 0.823f, 1.0f, 1.0f }, SnapCase { "sumSc", 0.255f, 0.0f, 0.0f },
                                           SnapCase { "sumSc", 0.5f, 1.0f, 1.0f }, SnapCase { "bypass", 0.969f, 1.0f, 1.0f },
                                           SnapCase { "bypass", 0.49f, 0.0f, 0.0f }, SnapCase { "stereoMode", 0.3f, 0.5f, 1.0f },
                                           SnapCase { "stereoMode", 0.8f, 1.0f, 2.0f }, SnapCase { "ratio", 0.3f, 0.25f, 1.0f },
                                           SnapCase { "ratioB", 0.62f, 0.5f, 2.0f }, SnapCase { "revision", 0.1f, 0.0f, 0.0f },
                                           SnapCase { "scSource", 0.7f, 1.0f, 1.0f }, SnapCase { "lookMode", 0.55f, 0.6f, 3.0f },
                                           SnapCase { "dispMode", 0.26f, 0.5f, 1.0f }),
                          [] (const auto& info) { return std::string (info.param.id) + "_" + std::to_string (info.index); });

TEST (HeldParameters, KindsTextsAndIndexStayAsHostsKnowThem)
{
    VorelProcessor processor;
    auto& sumSc = parameter (processor, "sumSc");
    EXPECT_TRUE (sumSc.isBoolean());
    EXPECT_TRUE (sumSc.isDiscrete());
    EXPECT_EQ (sumSc.getNumSteps(), 2);
    EXPECT_EQ (sumSc.getText (0.823f, 10), "On");
    EXPECT_EQ (sumSc.getValueForText ("yes"), 1.0f);
    EXPECT_EQ (sumSc.getValueForText ("0"), 0.0f);

    auto* ratio = dynamic_cast<ChoiceParameter*> (&parameter (processor, "ratio"));
    ASSERT_NE (ratio, nullptr);
    EXPECT_EQ (ratio->getNumSteps(), 5);
    EXPECT_EQ (ratio->getText (1.0f, 10), "All");
    EXPECT_EQ (ratio->getValueForText ("12"), 0.5f);
    ratio->setValueNotifyingHost (0.6f);
    EXPECT_EQ (ratio->getIndex(), 2);
    EXPECT_EQ (ratio->getCurrentChoiceName(), "12");

    auto& input = parameter (processor, "input");
    EXPECT_FALSE (input.isDiscrete());
    input.setValueNotifyingHost (input.convertTo0to1 (3.04f));
    EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("input")->load(), 3.0f); // the 0.1 dB step
}

//==============================================================================
// A value the host set through its controller that we hold differently is sent back, so the
// host's copy agrees; a legal value sends nothing.
TEST (HeldParameters, AHeldValueThatDiffersIsSentBackToTheHost)
{
    VorelProcessor processor;
    ParameterChanges listener;
    processor.addListener (&listener);

    auto& sumSc = parameter (processor, "sumSc");
    auto& input = parameter (processor, "input");
    auto& stereoMode = parameter (processor, "stereoMode");

    sumSc.setValue (0.823f);
    input.setValue (input.convertTo0to1 (6.0f));
    input.setValue (nan);
    stereoMode.setValue (0.5f); // exactly a choice: nothing to report
    ASSERT_TRUE (test::pumpUntil ([&] { return listener.sent (sumSc) && listener.sent (input); }))
        << "the reporter sent nothing back";

    std::map<int, float> reported;

    for (const auto& [index, value] : listener.changes)
        reported[index] = value;

    EXPECT_EQ (reported.size(), 2u);
    EXPECT_EQ (reported[sumSc.getParameterIndex()], 1.0f);
    EXPECT_EQ (reported[input.getParameterIndex()], input.convertTo0to1 (6.0f));
    processor.removeListener (&listener);
}

TEST (HeldParametersConcurrent, AutomationOnTheAudioThreadIsHeldButNotPlayedBack)
{
    VorelProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    ParameterChanges listener;
    processor.addListener (&listener);
    auto& sumSc = parameter (processor, "sumSc");

    // As a VST3 host applies automation: on the thread that processes the blocks.
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 64);
            buffer.clear();
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
            sumSc.setValue (0.7f);
            sumSc.setValue (nan);
            processor.processBlock (buffer, midi);
        });
    audio.join();

    // A value set off the audio thread that is held differently is sent back at the reporter's
    // next tick, the tick that would have sent the automation back too.
    auto& ratio = parameter (processor, "ratio");
    ratio.setValue (0.3f);
    ASSERT_TRUE (test::pumpUntil ([&] { return listener.sent (ratio); })) << "the reporter never ran";

    EXPECT_EQ (sumSc.getValue(), 1.0f);

    for (const auto& change : listener.changes)
        EXPECT_NE (change.first, sumSc.getParameterIndex()) << "sent back " << change.second;

    processor.removeListener (&listener);
}

//==============================================================================
struct BareSetCase
{
    const char* id;
    float plain;        // the value set, denormalised
    double levelChange; // dB at the output once the value has ramped in
};

void PrintTo (const BareSetCase& c, std::ostream* os)
{
    *os << c.id << "=" << c.plain;
}

class BareSetValue : public testing::TestWithParam<BareSetCase>
{
};

/** The output level, in dB, of the last of some blocks of a 1 kHz sine at -20 dBFS: ten whole
    cycles a block, so a steady output measures the same in every block. */
double outputLevelDb (VorelProcessor& processor, int blocks)
{
    constexpr int blockSize = 480;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, 0.1f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0));

        processor.processBlock (buffer, midi);
    }

    return juce::Decibels::gainToDecibels ((double) buffer.getRMSLevel (0, 0, blockSize), -200.0);
}

// A parameter's own setValue, with no listener told (a host path or our own code may call it so),
// moves what the audio plays and what the next save holds, as the framework's own types do.
TEST_P (BareSetValue, ReachesTheAudioAndTheSavedState)
{
    const auto& c = GetParam();
    VorelProcessor processor;
    processor.prepareToPlay (48000.0, 480);
    auto& p = parameter (processor, c.id);
    const auto before = outputLevelDb (processor, 40);

    p.setValue (p.convertTo0to1 (c.plain));

    // 50 ms ramps: 20 blocks of 10 ms are well past them.
    EXPECT_NEAR (outputLevelDb (processor, 20) - before, c.levelChange, 0.05) << "the audio kept the old value";

    VorelProcessor restored;
    test::restoreState (restored, test::saveState (processor));
    EXPECT_EQ (parameter (restored, c.id).getValue(), p.getValue()) << "the saved state kept the old value";
}

INSTANTIATE_TEST_SUITE_P (Table, BareSetValue,
                          testing::Values (BareSetCase { "outputTrim", 6.0f, 6.0 }, BareSetCase { "outputTrim", -12.0f, -12.0 },
                                           BareSetCase { "output", -8.0f, -8.0 }, BareSetCase { "output", 4.0f, 4.0 }),
                          [] (const auto& info) { return std::string (info.param.id) + "_" + std::to_string (info.index); });

//==============================================================================
TEST (ProgramName, IsTheCurrentPresetsNameAndInitWithoutOne)
{
    VorelProcessor processor;
    EXPECT_EQ (processor.getProgramName (0), "Init");

    test::storePresetName (processor, "Drum Bus");
    EXPECT_EQ (processor.getProgramName (0), "Drum Bus");

    // A restored session brings its preset's name along.
    VorelProcessor other;
    test::restoreState (other, test::saveState (processor));
    EXPECT_EQ (other.getProgramName (0), "Drum Bus");

    // A deleted preset leaves an empty name behind: the bar shows "Init" again, and so does the host.
    test::storePresetName (processor, "");
    EXPECT_EQ (processor.getProgramName (0), "Init");
}

} // namespace
} // namespace vorel
