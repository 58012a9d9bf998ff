/*
 * Loads the built VST3 bundle through JUCE's hosting and checks what a host sees: its description,
 * the order, names, defaults and texts of its 51 parameters, its automation flags, its bypass
 * parameter, the bus layouts it accepts, finite output for every permitted block size, a latency
 * that matches a VorelProcessor prepared directly with the same Look choice, and blocks that
 * allocate nothing once warmed up. The HostedPlugin fixture gives each test a freshly loaded
 * instance, while the parameterised suites load their own. Latency only means something after
 * prepareToPlay, and it reaches the host on the message thread, so the latency test pumps the
 * message loop until the two figures agree.
 */
#include "VorelProcessor.h"
#include "support/AllocationCounter.h"
#include "support/HostedPlugin.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorel
{
namespace
{

using Set = juce::AudioChannelSet;

class HostedPlugin : public testing::Test
{
protected:
    void SetUp() override
    {
        // Each test loads its own instance, so a parameter changed in one test never carries over
        // to the next.
        plugin = test::loadBuiltPlugin();
        ASSERT_NE (plugin, nullptr);
    }

    void TearDown() override { plugin.reset(); }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_F (HostedPlugin, DescribesItselfAsTheHostSeesIt)
{
    const auto description = test::describeBuiltPlugin();
    EXPECT_EQ (description.name, "Vorel");
    EXPECT_EQ (description.manufacturerName, "OLVAN Audio");
    EXPECT_EQ (description.version, "1.1.0");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_EQ (description.category, "Fx");
    EXPECT_FALSE (description.isInstrument);

    EXPECT_EQ (plugin->getName(), "Vorel");
    // An unprepared instance reports no latency; HostedLatency shows that a prepared one reports
    // more than zero.
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_TRUE (plugin->hasEditor());
}

TEST_F (HostedPlugin, ListsFiftyOneParametersInOrder)
{
    const auto& parameters = plugin->getParameters();
    // Positions run from 0 to 50. The names sampled below show 20 to 39 repeating 0 to 19 with a B
    // suffix, and the meter sitting last at 50.
    ASSERT_EQ (parameters.size(), 51);

    const std::vector<std::pair<int, const char*>> names {
        { 0, "Input" },       { 7, "GR Limit" },     { 8, "SC EQ 1 Freq" },   { 19, "SC EQ 4 Q" },
        { 20, "InputB" },     { 27, "GR LimitB" },   { 28, "SC EQ 1 FreqB" }, { 39, "SC EQ 4 QB" },
        { 40, "Input Trim" }, { 43, "Stereo Mode" }, { 44, "Revision" },      { 46, "Display" },
        { 47, "Look" },       { 48, "Bypass" },      { 49, "Summed S/C" },    { 50, "Comp GR" },
    };

    // A length limit of 100 is well above any expected name, so the names are compared
    // untruncated.
    for (const auto& [index, name] : names)
        EXPECT_EQ (parameters[index]->getName (100), name) << "position " << index;
}

TEST_F (HostedPlugin, ShowsDefaultsAndValueTexts)
{
    struct Case
    {
        int index;
        // A negative value means the numeric default is not checked for this case.
        float defaultNormalised;
        const char* defaultText;
        float probeNormalised;
        const char* probeText;
    };

    const std::vector<Case> cases {
        { 0, 0.5f, "0.0", 1.0f, "24.0" },     // input
        { 4, 0.0f, "4", 1.0f, "All" },        // ratio
        { 7, 0.0f, "Off", 0.5f, "10 dB" },    // grLimit
        { 10, -1.0f, "0.7", 1.0f, "24.0" },   // scEqQ1 (default checked through its text)
        { 27, 0.0f, "Off", 1.0f, "AMP" },     // grLimitB
        { 44, 1.0f, "Rev H", 0.0f, "Rev A" }, // revision
        { 43, 0.0f, "Stereo", 1.0f, "M/S" },  // stereoMode
        { 48, 0.0f, "Off", 1.0f, "On" },      // bypass
    };

    const auto& parameters = plugin->getParameters();

    for (const auto& c : cases)
    {
        auto* parameter = parameters[c.index];

        // scEqQ1 carries -1, so its default is confirmed only by the "0.7" text check below.
        if (c.defaultNormalised >= 0.0f)
        {
            EXPECT_NEAR (parameter->getDefaultValue(), c.defaultNormalised, 1e-6f) << parameter->getName (100);
        }

        // Reading the text at getDefaultValue ties the display to the default the host would
        // restore; for example, Input's 0.5 reads "0.0".
        EXPECT_EQ (parameter->getText (parameter->getDefaultValue(), 100), c.defaultText) << parameter->getName (100);
        EXPECT_EQ (parameter->getText (c.probeNormalised, 100), c.probeText) << parameter->getName (100);
    }
}

TEST_F (HostedPlugin, AutomationFlagsAndTheMeterParameter)
{
    const auto& parameters = plugin->getParameters();

    // Only positions 0 to 49 are looped here; of those, 46 (Display) and 47 (Look) are the ones
    // expected to be non-automatable.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ (parameters[i]->isAutomatable(), i != 46 && i != 47) << parameters[i]->getName (100);

    // The meter is read-only for VST3 hosts.
    auto* meter = parameters[50];
    EXPECT_FALSE (meter->isAutomatable());
}

TEST_F (HostedPlugin, BypassIsThePluginsOwnParameter)
{
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (100), "Bypass");
    // The same pointer proves that the host's bypass and the parameter list's entry 48 are one
    // object, not two kept in step.
    EXPECT_EQ (bypass, plugin->getParameters()[48]);
}

struct HostLayoutCase
{
    const char* name;
    Set mainIn, sidechain, mainOut;
    bool accepted;
};

// Lets gtest print the case's name in failure messages instead of the struct's raw bytes.
void PrintTo (const HostLayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class HostedBusRule : public testing::TestWithParam<HostLayoutCase>
{
};

TEST_P (HostedBusRule, NegotiatesLayoutsAsTheProcessorRules)
{
    auto plugin = test::loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);

    // The layout has two input buses, main then sidechain, and one output. A disabled sidechain
    // stands for a host that leaves it unconnected.
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (GetParam().mainIn);
    layout.inputBuses.add (GetParam().sidechain);
    layout.outputBuses.add (GetParam().mainOut);

    // Accepted layouts keep matching mono or stereo mains, with a sidechain that is disabled, mono
    // or stereo. A mono-to-stereo main, LCR, 5.1 mains and a 5.1 sidechain are all rejected.
    EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P (
    Layouts, HostedBusRule,
    testing::Values (HostLayoutCase { "MonoMonoSidechainDisabled", Set::mono(), Set::disabled(), Set::mono(), true },
                     HostLayoutCase { "StereoStereoSidechainDisabled", Set::stereo(), Set::disabled(), Set::stereo(), true },
                     HostLayoutCase { "StereoStereoMonoSidechain", Set::stereo(), Set::mono(), Set::stereo(), true },
                     HostLayoutCase { "StereoStereoStereoSidechain", Set::stereo(), Set::stereo(), Set::stereo(), true },
                     HostLayoutCase { "StereoStereoSixChannelSidechain", Set::stereo(), Set::create5point1(), Set::stereo(),
                                      false },
                     HostLayoutCase { "MonoInStereoOut", Set::mono(), Set::disabled(), Set::stereo(), false },
                     HostLayoutCase { "LcrInLcrOut", Set::createLCR(), Set::disabled(), Set::createLCR(), false },
                     HostLayoutCase { "FivePointOne", Set::create5point1(), Set::disabled(), Set::create5point1(), false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (HostedPlugin, ProcessesBlocksOfAnySizeWithoutHarm)
{
    plugin->prepareToPlay (48000.0, 256);
    juce::MidiBuffer midi;

    // VST3 forbids blocks above the prepared maximum (JUCE's own hosting crashes on them), so the
    // longer blocks an AAX host may send are tested on the processor directly.
    for (const int samples : { 0, 1, 255, 256 })
    {
        juce::AudioBuffer<float> buffer (plugin->getTotalNumInputChannels(), samples);

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (c, i, std::sin (0.01f * (float) (i + c)));

        plugin->processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < samples; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << samples << " samples";
    }

    plugin->releaseResources();
}

struct HostLatencyCase
{
    double sampleRate;
    int lookMode;
};

// Produces names such as "48000Hz_look5", so a failing rate and look-ahead pair can be read at a
// glance.
void PrintTo (const HostLatencyCase& c, std::ostream* os)
{
    *os << (int) c.sampleRate << "Hz_look" << c.lookMode;
}

class HostedLatency : public testing::TestWithParam<HostLatencyCase>
{
};

TEST_P (HostedLatency, MatchesTheProcessorsFigure)
{
    const auto [fs, lookMode] = GetParam();
    auto plugin = test::loadBuiltPlugin (fs, 512);
    ASSERT_NE (plugin, nullptr);

    // Position 47 is Look. Choosing it through the text of lookModeChoices maps the choice index
    // to whatever normalised value the parameter gives that text.
    auto* look = plugin->getParameters()[47];
    look->setValueNotifyingHost (look->getValueForText (lookModeChoices[lookMode]));
    plugin->prepareToPlay (fs, 512);

    juce::AudioBuffer<float> buffer (plugin->getTotalNumInputChannels(), 512);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);

    // The same settings straight on the processor: the default 2x oversampling plus the look-ahead.
    VorelProcessor reference;
    // Copying the hosted parameter's normalised value gives the reference the same Look choice,
    // without converting the value a second time.
    reference.valueTreeState.getParameter ("lookMode")->setValueNotifyingHost (look->getValue());
    reference.prepareToPlay (fs, 512);
    // Guards against both sides reporting the unprepared 0, which would let the comparison pass
    // without testing anything.
    ASSERT_GT (reference.getLatencySamples(), 0);

    // The plug-in tells the host of a latency change from its message thread.
    EXPECT_TRUE (test::pumpUntil ([&] { return plugin->getLatencySamples() == reference.getLatencySamples(); }))
        << plugin->getLatencySamples() << " instead of " << reference.getLatencySamples();
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Settings, HostedLatency,
                          testing::Values (HostLatencyCase { 44100.0, 0 }, HostLatencyCase { 48000.0, 5 },
                                           HostLatencyCase { 96000.0, 3 }, HostLatencyCase { 48000.0, 2 }));

TEST_F (HostedPlugin, BlocksThroughTheVst3ClientAllocateNothing)
{
    // Without allocation counting the zero-allocation check could not tell anything, so the test
    // is skipped.
    if (! test::allocationCountingAvailable)
        GTEST_SKIP() << "allocation counting needs the plain allocator";

    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (plugin->getTotalNumInputChannels(), 512);
    juce::MidiBuffer midi;

    // The warm-up blocks let any one-time setup in the first blocks finish before counting starts.
    // Only the 100 blocks that follow are measured.
    for (int warmUp = 0; warmUp < 8; ++warmUp)
        plugin->processBlock (buffer, midi);

    const test::AllocationCounter counter;

    for (int block = 0; block < 100; ++block)
        plugin->processBlock (buffer, midi);

    // JUCE 7.0.5's client copied a bus mapping per block (two allocations); our patched client
    // does not, so the host's own audio call allocates nothing either.
    EXPECT_EQ (counter.count(), 0u);
    plugin->releaseResources();
}

} // namespace
} // namespace vorel
