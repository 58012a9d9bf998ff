#include "support/HostedPlugin.h"
#include "support/HostedVst3.h"

#include <juce_audio_processors/format_types/pslextensions/ipslgainreduction.h>

#include <gtest/gtest.h>

#include <cmath>

namespace vorel
{
namespace
{

using Presonus::IGainReductionInfo;

IGainReductionInfo* queryReporter (Steinberg::Vst::IEditController& controller)
{
    void* obj = nullptr;
    EXPECT_EQ (controller.queryInterface (IGainReductionInfo::iid, &obj), Steinberg::kResultOk);
    return static_cast<IGainReductionInfo*> (obj);
}

void processBlocks (juce::AudioPluginInstance& plugin, int count)
{
    juce::AudioBuffer<float> buffer (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), 256);
    juce::MidiBuffer midi;

    for (int i = 0; i < count; ++i)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int s = 0; s < buffer.getNumSamples(); ++s)
                buffer.setSample (channel, s, 0.9f * std::sin (0.03f * (float) (s + 256 * i)));

        plugin.processBlock (buffer, midi);
    }
}

class HostedGainReduction : public testing::Test
{
protected:
    void SetUp() override
    {
        plugin = test::loadBuiltPlugin (48000.0, 256);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (48000.0, 256);
        controller = std::make_unique<test::HostedEditController> (*plugin);
        ASSERT_NE (controller->get(), nullptr);
    }

    void TearDown() override
    {
        if (controller != nullptr)
            controller->release();

        plugin.reset();
        controller.reset();
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<test::HostedEditController> controller;
};

TEST_F (HostedGainReduction, TheEditControllerAnswersTheInterface)
{
    auto* reporter = queryReporter (*controller->get());
    ASSERT_NE (reporter, nullptr);

    // The controller's own interfaces still answer from the framework.
    void* own = nullptr;
    EXPECT_EQ (controller->get()->queryInterface (Steinberg::Vst::IEditController::iid, &own), Steinberg::kResultOk);
    ASSERT_NE (own, nullptr);
    static_cast<Steinberg::FUnknown*> (own)->release();

    EXPECT_EQ (reporter->release(), 0u);
}

TEST_F (HostedGainReduction, ReportsMinusZeroWithoutReduction)
{
    auto* reporter = queryReporter (*controller->get());
    ASSERT_NE (reporter, nullptr);

    const auto idle = reporter->getGainReductionValueInDb();
    EXPECT_EQ (idle, 0.0);
    EXPECT_TRUE (std::signbit (idle));

    // Bypassed by the host's own bypass control: still no reduction.
    auto* bypass = plugin->getParameters()[48];
    ASSERT_EQ (bypass->getName (64), "Bypass");
    bypass->setValueNotifyingHost (1.0f);
    processBlocks (*plugin, 20);

    const auto bypassed = reporter->getGainReductionValueInDb();
    EXPECT_EQ (bypassed, 0.0);
    EXPECT_TRUE (std::signbit (bypassed));

    reporter->release();
}

TEST_F (HostedGainReduction, ReportsMinusTheCurrentReduction)
{
    auto* reporter = queryReporter (*controller->get());
    ASSERT_NE (reporter, nullptr);

    // A loud tone through the default settings: the host's meter reads the reduction, negated.
    // (That the meter parameter carries the same figure is tested on the processor.)
    processBlocks (*plugin, 40);
    const auto reported = reporter->getGainReductionValueInDb();
    EXPECT_LT (reported, -1.0);
    EXPECT_GT (reported, -40.0);

    // Engaging the host's bypass reports no reduction at the next block.
    plugin->getParameters()[48]->setValueNotifyingHost (1.0f);
    processBlocks (*plugin, 1);
    EXPECT_EQ (reporter->getGainReductionValueInDb(), 0.0);

    reporter->release();
}

TEST_F (HostedGainReduction, CountsReferencesPerReporter)
{
    auto* first = queryReporter (*controller->get());
    auto* second = queryReporter (*controller->get());
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_NE (first, second);

    void* unknown = nullptr;
    EXPECT_EQ (first->queryInterface (Steinberg::FUnknown::iid, &unknown), Steinberg::kResultOk);
    EXPECT_EQ (unknown, static_cast<void*> (first));
    EXPECT_EQ (first->release(), 1u);

    void* other = reinterpret_cast<void*> (0x1);
    EXPECT_EQ (first->queryInterface (Steinberg::Vst::IEditController::iid, &other), Steinberg::kNoInterface);
    EXPECT_EQ (other, nullptr);

    EXPECT_EQ (second->release(), 0u);
    EXPECT_EQ (first->addRef(), 2u);
    EXPECT_EQ (first->release(), 1u);
    EXPECT_EQ (first->release(), 0u);
}

TEST_F (HostedGainReduction, AReporterOutlivesThePlugIn)
{
    auto* reporter = queryReporter (*controller->get());
    ASSERT_NE (reporter, nullptr);

    // The host lets go of the controller and the plug-in, but keeps polling its meter source.
    controller->release();
    plugin.reset();

    const auto value = reporter->getGainReductionValueInDb();
    EXPECT_EQ (value, 0.0);
    EXPECT_TRUE (std::signbit (value));
    EXPECT_EQ (reporter->release(), 0u);
}

} // namespace
} // namespace vorel
