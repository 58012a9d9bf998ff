/*
 * Checks a JUCE audio processor's bus-layout rule, its identity and defaults, its AAX and VST3
 * extension hooks, its handling of unprepared and oddly sized blocks, allocation-free processing,
 * and whether its reported latency matches where an impulse actually leaves. Layout checks run as
 * a parameterised suite over a table of cases, and the latency checks do the same over pairs of
 * mode settings. The latency tests drive a ProcessorRig, which prepares the processor and feeds it
 * buffers, and find the output peak of one impulse through impulseExit. Every test builds its own
 * processor, so no state carries from one to the next.
 */
#include "VorelProcessor.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorRig.h"
#include "support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace vorel
{
namespace
{

using Set = juce::AudioChannelSet;

//==============================================================================
struct LayoutCase
{
    // Used as the test-name suffix and by PrintTo, so each name must be unique and hold only
    // letters, digits and underscores, as gtest requires of parameter names.
    const char* name;
    // Set::disabled() keeps a second input bus that has no channels, unlike nullopt, which leaves
    // the bus out.
    Set mainIn, mainOut;
    std::optional<Set> sidechain; // nullopt: no sidechain bus at all
    // The expected result of isBusesLayoutSupported for this row.
    bool accepted;
};

// Accepted rows have equal mono or stereo mains with the sidechain absent, disabled, mono or
// stereo. Rejected rows have unequal mains, mains or sidechain wider than two channels, a
// one-channel discrete set (a different channel set from mono), or no mains at all.
const std::vector<LayoutCase> layoutCases {
    { "MonoMonoNoSidechainBus", Set::mono(), Set::mono(), std::nullopt, true },
    { "StereoStereoSidechainDisabled", Set::stereo(), Set::stereo(), Set::disabled(), true },
    { "StereoStereoMonoSidechain", Set::stereo(), Set::stereo(), Set::mono(), true },
    { "StereoStereoStereoSidechain", Set::stereo(), Set::stereo(), Set::stereo(), true },
    { "MonoMonoStereoSidechain", Set::mono(), Set::mono(), Set::stereo(), true },
    { "StereoStereoSixChannelSidechain", Set::stereo(), Set::stereo(), Set::create5point1(), false },
    { "StereoStereoDiscreteOneChannelSidechain", Set::stereo(), Set::stereo(), Set::discreteChannels (1), false },
    { "MonoInStereoOut", Set::mono(), Set::stereo(), Set::disabled(), false },
    { "StereoInMonoOut", Set::stereo(), Set::mono(), Set::disabled(), false },
    { "LcrInLcrOut", Set::createLCR(), Set::createLCR(), Set::disabled(), false },
    { "DiscreteOneChannel", Set::discreteChannels (1), Set::discreteChannels (1), Set::disabled(), false },
    { "FivePointOne", Set::create5point1(), Set::create5point1(), Set::disabled(), false },
    { "NoMainBuses", Set::disabled(), Set::disabled(), Set::disabled(), false },
};

// Builds the layout in bus order: main input at index 0, the optional sidechain at index 1, and
// one output.
juce::AudioProcessor::BusesLayout makeLayout (const LayoutCase& c)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (c.mainIn);

    if (c.sidechain.has_value())
        layout.inputBuses.add (*c.sidechain);

    layout.outputBuses.add (c.mainOut);
    return layout;
}

// gtest finds this through argument-dependent lookup, so failure messages print the case name
// instead of the struct's raw bytes.
void PrintTo (const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class BusRule : public testing::TestWithParam<LayoutCase>
{
};

TEST_P (BusRule, AcceptsOnlyEqualMonoOrStereoMainsAndASmallSidechain)
{
    VorelProcessor processor;
    // Each row gets a fresh processor, so no earlier layout query can affect the answer.
    EXPECT_EQ (processor.isBusesLayoutSupported (makeLayout (GetParam())), GetParam().accepted);
}

// The lambda turns each row's name into the test suffix, for example
// Layouts/BusRule.MonoInStereoOut/….
INSTANTIATE_TEST_SUITE_P (Layouts, BusRule, testing::ValuesIn (layoutCases),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST (Processor, FreshInstanceReportsItsIdentityAndDefaults)
{
    VorelProcessor processor;

    EXPECT_EQ (processor.getName(), "Vorel");
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Init");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());

    // Options and meters are atomics read with load(); these are the values a new instance starts
    // with.
    EXPECT_EQ (processor.options.osMode.load(), 1);
    EXPECT_EQ (processor.options.osOffline.load(), 0);
    EXPECT_EQ (processor.options.uiScale.load(), 100);
    EXPECT_EQ (processor.options.detOs.load(), 0);

    EXPECT_EQ (processor.meters.numMainChannels.load(), 2);

    // Every meter slot starts with its level readings at -60 dB and its reduction and limit
    // readings at 0.
    for (const auto& slot : processor.meters.channels)
    {
        EXPECT_EQ (slot.inputPeakDb.load(), -60.0f);
        EXPECT_EQ (slot.outputPeakDb.load(), -60.0f);
        EXPECT_EQ (slot.gainReductionDb.load(), 0.0f);
        EXPECT_EQ (slot.inputRmsDb.load(), -60.0f);
        EXPECT_EQ (slot.outputRmsDb.load(), -60.0f);
        EXPECT_EQ (slot.limitAmountDb.load(), 0.0f);
    }

    EXPECT_FALSE (processor.captureRing.captureEnabled.load());
    EXPECT_EQ (processor.captureRing.writeIndex.load(), 0);
    EXPECT_FALSE (processor.sidechainListen.load());
    // The assertion stops the test before the next line could dereference a null pointer.
    ASSERT_NE (processor.hostGainReduction, nullptr);
    EXPECT_EQ (processor.hostGainReduction->load(), 0.0f);
}

TEST (Processor, DeclaresItsBuses)
{
    VorelProcessor processor;
    // The counts are asserted first so the getBus calls below never use an index out of range.
    ASSERT_EQ (processor.getBusCount (true), 2);
    ASSERT_EQ (processor.getBusCount (false), 1);

    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 1)->getName(), "Sidechain");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), Set::stereo());
    EXPECT_EQ (processor.getBus (true, 1)->getDefaultLayout(), Set::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabled());
    // The sidechain is declared with a stereo default layout but starts disabled.
    EXPECT_FALSE (processor.getBus (true, 1)->isEnabled());
}

TEST (Processor, BypassParameterIsTheTreeSwitch)
{
    VorelProcessor processor;
    auto* bypass = processor.getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    // The host's bypass control and the tree's "bypass" parameter are one object, so both paths
    // change the same value.
    EXPECT_EQ (bypass, processor.valueTreeState.getParameter ("bypass"));
    EXPECT_EQ (bypass->getName (100), "Bypass");
}

TEST (Processor, AaxHooksAnswerPageTableAndFrameworkIds)
{
    VorelProcessor processor;
    // Binding a reference to the extension base calls the hooks through that interface, as the
    // wrapper would.
    const AaxClientExtensions& aax = processor;
    EXPECT_EQ (aax.getPageFileName(), "VorelPages.xml");
    EXPECT_EQ (aax.getPageFileSearchPath(), juce::File());

    // The framework's default IDs: 'jcaa' (or 'jyaa' for AudioSuite) plus the input and output
    // layout positions in its table (mono 1, stereo 2), one byte each.
    EXPECT_EQ (aax.getPluginIDForMainBusConfig (Set::mono(), Set::mono(), false), 0x6a636161 + 0x0101);
    EXPECT_EQ (aax.getPluginIDForMainBusConfig (Set::stereo(), Set::stereo(), false), 0x6a636161 + 0x0202);
    EXPECT_EQ (aax.getPluginIDForMainBusConfig (Set::stereo(), Set::stereo(), true), 0x6a796161 + 0x0202);
}

TEST (Processor, Vst3ExtensionsAreFoundByCastingAsTheClientDoes)
{
    VorelProcessor processor;
    juce::AudioProcessor& base = processor;

    // The cast from an AudioProcessor reference succeeds only if the dynamic type derives from
    // VST3ClientExtensions; the accessor is checked separately.
    auto* extensions = dynamic_cast<juce::VST3ClientExtensions*> (&base);
    ASSERT_NE (extensions, nullptr);
    EXPECT_NE (processor.getVST3ClientExtensions(), nullptr);
    EXPECT_TRUE (extensions->getPluginHasMainInput());

    // An interface the extension does not offer is refused with a null object, so the client
    // answers from its own interfaces.
    Steinberg::TUID unknown {};
    // The pointer is made non-null first so the test can see that the refusing call clears it; a
    // non-zero return is a failure result.
    void* object = &processor;
    EXPECT_NE (extensions->queryIEditController (unknown, &object), 0);
    EXPECT_EQ (object, nullptr);
}

TEST (Processor, EditorOfAnEngineOnlyBuildIsStillAnEditor)
{
    VorelProcessor processor;
    // createEditor hands over ownership. The unique_ptr is declared after the processor, so it is
    // destroyed first and the editor never outlives its processor.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getAudioProcessor(), &processor);
}

//==============================================================================
juce::AudioBuffer<float> noiseBuffer (int channels, int samples, int seed)
{
    // Seeded noise is uniform in [-1, 1) because nextFloat gives [0, 1), so each run sees the same
    // samples.
    juce::AudioBuffer<float> buffer (channels, samples);
    juce::Random random (seed);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

    return buffer;
}

bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // The shapes are compared first so memcmp never reads past the shorter buffer.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}

TEST (ProcessorRobustness, BlockBeforePreparationLeavesTheBufferUntouched)
{
    VorelProcessor processor;
    // The four channels cover both stereo input buses.
    auto buffer = noiseBuffer (4, 256, 1);
    // Copy taken before processing, as the reference for the comparison.
    const auto original = buffer;
    juce::MidiBuffer midi;

    processor.processBlock (buffer, midi);
    EXPECT_TRUE (identical (buffer, original));
}

TEST (ProcessorRobustness, OddBlockSizesAreHandled)
{
    VorelProcessor processor;
    processor.prepareToPlay (44100.0, 64);
    juce::MidiBuffer midi;

    // Blocks longer than prepared (as an AAX host may send) run in slices of the prepared size.
    for (const int samples : { 0, 1, 63, 64, 65, 4096, 8192, 3 })
    {
        // Seeding with the size gives each block different noise.
        auto buffer = noiseBuffer (2, samples, samples);
        processor.processBlock (buffer, midi);

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < samples; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << samples << " samples";
    }

    // Large blocks are sliced and do not re-prepare, so the prepared size stays 64.
    EXPECT_EQ (processor.getPreparedBlockSize(), 64);
}

TEST (ProcessorRobustness, PreparationRecordsTheMainChannelCount)
{
    VorelProcessor processor;
    // The mono main is set before prepareToPlay so preparation sees one channel.
    processor.setPlayConfigDetails (1, 1, 44100.0, 256);
    processor.prepareToPlay (44100.0, 256);
    EXPECT_EQ (processor.meters.numMainChannels.load(), 1);
    // The reported latency is the one-channel oversampler latency rounded to the nearest sample.
    EXPECT_EQ (processor.getLatencySamples(), (int) std::lround (processor.getMainOversamplerLatency (1)));
    EXPECT_TRUE (processor.isPrepared());
}

TEST (ProcessorRealtime, ProcessBlockAllocatesNothing)
{
    // The test is skipped, not failed, where allocations cannot be counted.
    if (! test::allocationCountingAvailable)
        GTEST_SKIP() << "allocation counting needs the plain allocator";

    VorelProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    auto buffer = noiseBuffer (4, 512, 7);
    juce::MidiBuffer midi;
    // Attack is moved every block so the parameter-change path runs inside the counted region.
    auto* attack = processor.valueTreeState.getParameter ("attack");

    for (int block = 0; block < 50; ++block)
    {
        // Values step 0, 0.02, 0.04 … 0.98.
        attack->setValueNotifyingHost ((float) block / 50.0f);
        // The counter is made after the parameter change, so only processBlock is counted.
        const test::AllocationCounter counter;
        processor.processBlock (buffer, midi);
        // The assertion stops at the first block that allocates and names it.
        ASSERT_EQ (counter.count(), 0u) << "block " << block;
    }
}

TEST (ProcessorRealtime, AllocationCounterSeesAllocations)
{
    if (! test::allocationCountingAvailable)
        GTEST_SKIP() << "allocation counting needs the plain allocator";

    // Without this check, a counter that never counts would let the zero-allocation test pass
    // without proving anything.
    const test::AllocationCounter counter;
    juce::MemoryBlock block (1000); // allocated inside the framework library, so not elided
    EXPECT_GE (counter.count(), 1u);
}

} // namespace
} // namespace vorel

namespace vorel
{
namespace
{

/** Where a quiet impulse peaks after its input, processed or bypassed, once the oversampling
    switch and the bypass crossfade have settled (the processor's mode is the caller's). */
int impulseExit (test::ProcessorRig& rig, bool bypassed)
{
    rig.set ("bypass", bypassed ? 1.0f : 0.0f);
    // At the 48 kHz used below, 9000 samples is 187.5 ms, and the 15 ms crossfade is 720 samples.
    constexpr int at = 9000; // after the switch's fades and the 15 ms crossfade
    // The 2000 samples after the impulse leave room for the processing delay.
    juce::AudioBuffer<float> input (2, at + 2000);
    input.clear();
    // 0.01 is -40 dBFS.
    input.setSample (0, at, 0.01f);
    input.setSample (1, at, 0.01f);
    const auto output = rig.run (input);

    // Searched from just before the impulse: what ran before it may still be leaving.
    int peak = at - 50;

    for (int i = peak + 1; i < output.getNumSamples(); ++i)
        if (std::abs (output.getSample (0, i)) > std::abs (output.getSample (0, peak)))
            peak = i;

    // A peak at 9064 with at = 9000 gives 64 samples.
    return peak - at;
}

struct PadCase
{
    int osMode, osOffline;
};

class OfflinePad : public testing::TestWithParam<PadCase>
{
};

// The faster of the realtime and the offline factor is padded to the slower one's delay, so the
// reported figure holds in both modes, processed and bypassed, and does not move with the mode.
TEST_P (OfflinePad, TheOutputLeavesAtTheReportedLatencyInBothModes)
{
    const auto c = GetParam();
    test::ProcessorRig rig (48000.0, 256);
    rig.processor.options.osMode.store (c.osMode);
    rig.processor.options.osOffline.store (c.osOffline);
    rig.set ("lookMode", 3.0f); // "Ahead 5 ms"
    rig.prepare();
    // Read once after preparing; every later check compares with it, so any move with the mode
    // fails.
    const auto reported = rig.processor.getLatencySamples();

    // Realtime, offline, then realtime again, so switching back is checked too.
    for (const auto offline : { false, true, false })
    {
        rig.processor.setNonRealtime (offline);

        for (const auto bypassed : { false, true })
        {
            SCOPED_TRACE (std::string (offline ? "offline" : "realtime") + (bypassed ? ", bypassed" : ""));
            // One sample of tolerance either way.
            EXPECT_NEAR (impulseExit (rig, bypassed), reported, 1);
            EXPECT_EQ (rig.processor.getWantedLatency(), reported);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Pairs, OfflinePad,
                          testing::Values (PadCase { 0, 4 }, PadCase { 3, 1 }, PadCase { 1, 3 }, PadCase { 2, 0 }),
                          [] (const auto& info) {
                              // Names come out as, for example, os0_offline4.
                              return "os" + std::to_string (info.param.osMode) + "_offline"
                                     + std::to_string (info.param.osOffline);
                          });

// A factor chosen while audio runs takes effect through the switch's fade: the reported latency
// moves at once, but the pad waits for the silence, so nothing is cut into running audio.
TEST (OfflinePadSwitch, AFactorChosenWhileAudioRunsAddsNoStep)
{
    struct Case
    {
        int osOffline, from, to;
    };

    for (const auto c : { Case { 0, 1, 3 }, Case { 0, 3, 0 }, Case { 4, 0, 2 }, Case { 1, 2, 0 } })
    {
        SCOPED_TRACE ("osOffline " + std::to_string (c.osOffline) + ", os " + std::to_string (c.from) + " to "
                      + std::to_string (c.to));
        // A fresh rig per case at 48 kHz with 512-sample blocks.
        test::ProcessorRig rig (48000.0, 512);
        rig.processor.options.osMode.store (c.from);
        rig.processor.options.osOffline.store (c.osOffline);
        rig.prepare();

        // 30 blocks of 512 give 15360 samples.
        const auto input = test::sine (2, 512 * 30, 48000.0, 1000.0, -6.0);
        const auto output = rig.run (input, 512,
                                     [&] (int block)
                                     {
                                         // The switch comes at block 10, sample 5120, well inside
                                         // the running sine.
                                         if (block == 10)
                                         {
                                             // As the settings menu does, on the message thread.
                                             rig.processor.options.osMode.store (c.to);
                                             // Called right after the store, so the reported
                                             // latency follows the new factor.
                                             rig.processor.updateLatency();
                                         }
                                     });

        // A 1 kHz sine at -6 dBFS moves at most 0.066 a sample; a cut shows as a jump to or from 0.
        EXPECT_LT (test::largestStep (output.getReadPointer (0), 2048, output.getNumSamples()), 0.08f);
        // The rig keeps running in the new mode, so the settled delay must match the new report.
        EXPECT_NEAR (impulseExit (rig, false), rig.processor.getLatencySamples(), 1);
    }
}

} // namespace
} // namespace vorel
