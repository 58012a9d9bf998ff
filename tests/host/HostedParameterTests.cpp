#include "support/HostedPlugin.h"
#include "support/MessageLoop.h"
#include "support/PreparedPluginTest.h"
#include "support/HostedVst3.h"

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>

namespace vorel
{
namespace
{

constexpr int parameterBlockSize = 256;

void processBlockHere (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> buffer (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()),
                                     parameterBlockSize);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < parameterBlockSize; ++i)
            buffer.setSample (channel, i, 0.5f * std::sin (0.05f * (float) i));

    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);
}

/** One block on a thread of its own, as a host's audio thread runs it: what the block applies
    is automation, which the plug-in holds without sending it back. */
void processBlock (juce::AudioPluginInstance& plugin)
{
    std::thread audio ([&plugin] { processBlockHere (plugin); });
    audio.join();
}

class HostedParameters : public test::PreparedPluginTest<parameterBlockSize>
{
protected:
    juce::AudioProcessorParameter& at (int index) { return *plugin->getParameters()[index]; }
};

//==============================================================================
// An automation lane after a bad edit sends NaN. The plug-in keeps the last finite value, tells
// the host so, and the session it saves loads again whole.
TEST_F (HostedParameters, NaNFromTheHostIsHeldAndTheSessionReloads)
{
    const std::vector<std::pair<int, float>> finiteValues {
        // Values on each parameter's grid: Input 12 dB, Attack, Release, ReleaseB, Output Trim -9 dB,
        // Stereo Mode "Dual Mono", Summed S/C on.
        { 0, 0.75f }, { 2, 0.3f }, { 3, 0.6f }, { 23, 0.125f }, { 41, 0.25f }, { 43, 0.5f }, { 49, 1.0f },
    };

    for (const auto& [index, value] : finiteValues)
        at (index).setValue (value);

    processBlock (*plugin);
    ASSERT_TRUE (test::pumpUntil ([&] { return at (0).getValue() == 0.75f; }));
    const auto before = test::componentState (*plugin);

    for (const auto& [index, value] : finiteValues)
        at (index).setValue (std::numeric_limits<float>::quiet_NaN());

    // Through the processor (the block's parameter changes) and the edit controller (dispatch).
    processBlock (*plugin);

    EXPECT_TRUE (test::pumpUntil (
        [&]
        {
            for (const auto& [index, value] : finiteValues)
                if (at (index).getValue() != value)
                    return false;

            return true;
        }))
        << "the host still reads a value the plug-in does not hold";

    for (const auto& [index, value] : finiteValues)
        EXPECT_EQ (at (index).getValue(), value) << at (index).getName (64);

    const auto saved = test::componentState (*plugin);
    EXPECT_EQ (saved, before);

    auto other = test::loadBuiltPlugin (48000.0, parameterBlockSize);
    ASSERT_NE (other, nullptr);
    test::restoreComponentState (*other, saved);

    for (const auto& [index, value] : finiteValues)
        EXPECT_EQ (other->getParameters()[index]->getValue(), value) << other->getParameters()[index]->getName (64);

    EXPECT_EQ (test::componentState (*other), saved);
}

//==============================================================================
struct InBetween
{
    int index;
    const char* name;
    float sent, snapped, elsewhere;
};

class HostedSnapping : public HostedParameters, public testing::WithParamInterface<InBetween>
{
};

// What a host sets on a switch or a choice reads back as the value it means, and a session
// restores exactly that.
TEST_P (HostedSnapping, InBetweenValuesReadBackSnappedAndRoundTrip)
{
    const auto& c = GetParam();
    auto& parameter = at (c.index);
    ASSERT_EQ (parameter.getName (64), c.name);

    parameter.setValue (c.sent);
    processBlock (*plugin);
    EXPECT_TRUE (test::pumpUntil ([&] { return parameter.getValue() == c.snapped; })) << "reads " << parameter.getValue();

    const auto saved = test::componentState (*plugin);

    parameter.setValue (c.elsewhere);
    processBlock (*plugin);
    EXPECT_TRUE (test::pumpUntil ([&] { return parameter.getValue() != c.elsewhere; }));

    test::restoreComponentState (*plugin, saved);
    EXPECT_EQ (parameter.getValue(), c.snapped);
    EXPECT_EQ (test::componentState (*plugin), saved);
}

INSTANTIATE_TEST_SUITE_P (
    Table, HostedSnapping,
    testing::Values (InBetween { 49, "Summed S/C", 0.823f, 1.0f, 0.31f }, InBetween { 49, "Summed S/C", 0.255f, 0.0f, 0.969f },
                     InBetween { 43, "Stereo Mode", 0.3f, 0.5f, 0.9f }, InBetween { 4, "Ratio", 0.3f, 0.25f, 0.9f },
                     InBetween { 24, "RatioB", 0.62f, 0.5f, 0.1f }, InBetween { 44, "Revision", 0.6f, 0.5f, 0.05f },
                     InBetween { 45, "SC Input", 0.7f, 1.0f, 0.2f }),
    [] (const auto& info) { return "Position" + std::to_string (info.param.index) + "_" + std::to_string (info.index); });

//==============================================================================
// Program 0 carries the loaded preset's name, so a host's program list shows it.
TEST_F (HostedParameters, ProgramZeroIsNamedAfterThePreset)
{
    struct ComponentOf : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            component = static_cast<Steinberg::Vst::IComponent*> (client.getIComponentPtr());
        }

        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;

    plugin->getExtensions (visitor);
    auto* component = visitor.component;
    ASSERT_NE (component, nullptr);

    Steinberg::Vst::IUnitInfo* unitInfo = nullptr;
    ASSERT_EQ (component->queryInterface (Steinberg::Vst::IUnitInfo::iid, (void**) &unitInfo), Steinberg::kResultOk);
    ASSERT_NE (unitInfo, nullptr);
    ASSERT_GE (unitInfo->getProgramListCount(), 1);

    Steinberg::Vst::ProgramListInfo list {};
    ASSERT_EQ (unitInfo->getProgramListInfo (0, list), Steinberg::kResultOk);
    ASSERT_EQ (list.programCount, 1);

    Steinberg::Vst::String128 name {};
    ASSERT_EQ (unitInfo->getProgramName (list.id, 0, name), Steinberg::kResultOk);
    EXPECT_EQ (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))),
               "Init");

    unitInfo->release();
}

} // namespace
} // namespace vorel
