#include "support/HostedPlugin.h"
#include "support/HostedVst3.h"

#include <juce_audio_processors/format_types/pslextensions/ipslgainreduction.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <thread>
#include <tuple>
#include <vector>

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

/** A host's output queue: the points the plug-in adds to each parameter's queue in a block. */
class OutputChanges final : public Steinberg::Vst::IParameterChanges
{
public:
    OutputChanges() { queues.reserve (64); }

    void clear() { queues.clear(); }

    /** The last point the plug-in sent for the parameter this block, if it sent one. */
    std::optional<double> lastValueOf (Steinberg::Vst::ParamID id) const
    {
        for (const auto& queue : queues)
            if (queue.id == id && ! queue.points.empty())
                return queue.points.back().second;

        return std::nullopt;
    }

    Steinberg::int32 PLUGIN_API getParameterCount() override { return (Steinberg::int32) queues.size(); }

    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? &queues[(size_t) index] : nullptr;
    }

    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id,
                                                                   Steinberg::int32& index) override
    {
        for (size_t i = 0; i < queues.size(); ++i)
            if (queues[i].id == id)
                return &queues[(size_t) (index = (Steinberg::int32) i)];

        index = (Steinberg::int32) queues.size();
        queues.emplace_back().id = id;
        return &queues.back();
    }

    // Lives on the test's stack, as a host's queue outlives the call.
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void**) override { return Steinberg::kNoInterface; }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    struct Queue final : Steinberg::Vst::IParamValueQueue
    {
        Steinberg::Vst::ParamID id = 0;
        std::vector<std::pair<Steinberg::int32, double>> points;

        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return (Steinberg::int32) points.size(); }

        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& offset, double& value) override
        {
            if (index < 0 || index >= getPointCount())
                return Steinberg::kInvalidArgument;

            std::tie (offset, value) = points[(size_t) index];
            return Steinberg::kResultOk;
        }

        Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 offset, double value, Steinberg::int32& index) override
        {
            index = (Steinberg::int32) points.size();
            points.emplace_back (offset, value);
            return Steinberg::kResultOk;
        }

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void**) override { return Steinberg::kNoInterface; }
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }
    };

    std::vector<Queue> queues;
};

TEST_F (HostedGainReduction, TheMeterParameterReachesTheHostsOutputQueue)
{
    // The meter parameter moves on the audio thread and reaches a host only through the output
    // queue of the block that moved it (JUCE's hosting passes the queue to its own controller, out
    // of reach here, so the blocks are processed as a host's audio thread would). A tone raises it
    // to the reduction the host's meter reads, silence lets it fall back, and a tone raises it
    // again although no host parameter moved meanwhile.
    auto* reporter = queryReporter (*controller->get());
    ASSERT_NE (reporter, nullptr);
    Steinberg::Vst::ParameterInfo info {};
    ASSERT_EQ (controller->get()->getParameterInfo (50, info), Steinberg::kResultOk);
    ASSERT_EQ (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title))),
               "Comp GR");

    auto* processor = test::hostedAudioProcessor (*plugin);
    ASSERT_NE (processor, nullptr);

    constexpr int blockSize = 256;
    std::vector<float> left (blockSize), right (blockSize), outLeft (blockSize), outRight (blockSize);
    float* inputChannels[] { left.data(), right.data() };
    float* outputChannels[] { outLeft.data(), outRight.data() };
    Steinberg::Vst::AudioBusBuffers inputs[2] {}, outputs[1] {};
    inputs[0].numChannels = 2;
    inputs[0].channelBuffers32 = inputChannels;
    outputs[0].numChannels = 2;
    outputs[0].channelBuffers32 = outputChannels;

    OutputChanges changes;
    Steinberg::Vst::ProcessData data;
    data.processMode = Steinberg::Vst::kRealtime;
    data.symbolicSampleSize = Steinberg::Vst::kSample32;
    data.numSamples = blockSize;
    data.numInputs = plugin->getBusCount (true);
    data.numOutputs = 1;
    data.inputs = inputs;
    data.outputs = outputs;
    data.outputParameterChanges = &changes;

    // The last value the meter sent over some blocks of a tone (or of silence).
    const auto lastSentOver = [&] (int blocks, float amplitude)
    {
        std::optional<double> last;

        std::thread (
            [&]
            {
                for (int b = 0; b < blocks; ++b)
                {
                    for (int s = 0; s < blockSize; ++s)
                        left[(size_t) s] = right[(size_t) s] = amplitude * std::sin (0.03f * (float) (s + blockSize * b));

                    changes.clear();
                    ASSERT_EQ (processor->process (data), Steinberg::kResultOk);

                    if (const auto sent = changes.lastValueOf (info.id))
                        last = sent;
                }
            })
            .join();

        return last;
    };

    const auto toned = lastSentOver (40, 0.9f);
    const auto reductionDb = -reporter->getGainReductionValueInDb();
    ASSERT_GT (reductionDb, 1.0);
    ASSERT_TRUE (toned.has_value()) << "the meter never reached the output queue";
    EXPECT_NEAR (*toned * 40.0, reductionDb, 0.5);

    const auto silent = lastSentOver (400, 0.0f);
    ASSERT_TRUE (silent.has_value());
    EXPECT_LT (*silent * 40.0, reductionDb / 4.0);
    EXPECT_NEAR (*silent * 40.0, -reporter->getGainReductionValueInDb(), 0.1);

    const auto again = lastSentOver (40, 0.9f);
    ASSERT_TRUE (again.has_value()) << "the meter stopped reaching the output queue";
    EXPECT_NEAR (*again * 40.0, -reporter->getGainReductionValueInDb(), 0.5);

    processor->release();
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
