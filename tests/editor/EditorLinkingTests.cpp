/*
 * Tests how set A and set B are kept in step. In Stereo, a change to a linked id is copied to its
 * twin on the message-thread tick, as a single host-notified write with no gesture. This holds
 * whether the change came from the message thread or another thread. Dual Mono and Mid-Side copy
 * nothing. Opening the editor in Stereo copies only the differing A values to B. A change made
 * while unlinked is not copied after relinking. When both sets change, the later change wins. A
 * stress test checks that pairs agree once two threads stop hammering both sets.
 */
#include "editor/EditorTestSupport.h"

#include <thread>

namespace vorel::test
{
namespace
{
//==============================================================================
// In "Stereo" a change to any of the 16 linked IDs reaches its twin once, with host notification
// and without a gesture, whichever thread made it; "Dual Mono" and "M/S" mirror nothing.
enum class Source
{
    messageThread, // the editor's controls, menus, presets and the host's own thread
    otherThread    // host automation, the audio thread
};

struct LinkCase
{
    juce::String id;
    Source source;
};

class EditorLinking : public EditorFixture, public ::testing::WithParamInterface<LinkCase>
{
protected:
    // Maps "attackB" to "attack" and "attack" to "attackB".
    static juce::String partnerOf (const juce::String& id) { return id.endsWith ("B") ? id.dropLastCharacters (1) : id + "B"; }

    /** Moves the parameter to a clearly different normalised value from the given thread. */
    void change (const juce::String& id, Source source)
    {
        auto& p = parameters.parameter (id);
        // The target is always at least 0.3 from the current value, so the change cannot be
        // mistaken for no change.
        const auto target = p.getValue() < 0.5f ? 0.8f : 0.2f;
        if (source == Source::messageThread)
        {
            p.setValueNotifyingHost (target);
            return;
        }

        // The thread is joined before returning, so the write has finished before the test ticks.
        std::thread other ([&p, target] { p.setValueNotifyingHost (target); });
        other.join();
    }
};

TEST_P (EditorLinking, InStereoAChangeReachesItsTwinOnceWithoutAGesture)
{
    const auto [id, source] = GetParam();
    open (2);
    auto& partner = parameters.parameter (partnerOf (id));
    GestureRecorder partnerCalls (partner);

    change (id, source);
    // The second tick must not copy again: the recorder expects exactly one "value" call on the
    // partner.
    tick();
    tick();

    EXPECT_EQ (partner.getValue(), parameters.parameter (id).getValue());
    EXPECT_EQ (partnerCalls.calls, std::vector<juce::String> { "value" });
}

TEST_P (EditorLinking, InDualMonoAndMidSideNothingIsMirrored)
{
    const auto [id, source] = GetParam();
    // stereoMode 1 is Dual Mono and 2 is Mid-Side. The editor is reset at the end of each pass so
    // the next open() starts afresh in the new mode.
    for (const auto mode : { 1.0f, 2.0f })
    {
        parameters.set ("stereoMode", mode);
        open (2);
        auto& partner = parameters.parameter (partnerOf (id));
        const auto before = partner.getValue();
        GestureRecorder partnerCalls (partner);

        change (id, source);
        tick();

        EXPECT_EQ (partner.getValue(), before);
        EXPECT_TRUE (partnerCalls.calls.empty());
        editor.reset();
    }
}

// Builds one case for each linked stem, with and without the "B" suffix, from each of the two
// sources.
std::vector<LinkCase> allLinkedCases()
{
    std::vector<LinkCase> cases;
    for (const auto* stem : linkedParameterStems)
        for (const auto* suffix : { "", "B" })
            for (auto source : { Source::messageThread, Source::otherThread })
                cases.push_back ({ juce::String (stem) + suffix, source });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (
    SixteenIdsTwoThreadsConcurrent, EditorLinking, ::testing::ValuesIn (allLinkedCases()),
    [] (const auto& info)
    { return (info.param.id + (info.param.source == Source::messageThread ? "_message" : "_other")).toStdString(); });

//==============================================================================
using EditorLinkingRules = EditorFixture;
// The same, for the rules whose changes come from a thread of their own.
using EditorLinkingRulesConcurrent = EditorFixture;

// The side-chain EQ ids are not linked, so their B twins stay at their defaults after a tick.
// "saturation" and "inputTrim" have no B twin, and changing them must not touch the B equaliser
// either.
TEST_F (EditorLinkingRules, EqualiserStemsSaturationAndGlobalsNeverLink)
{
    open (2);
    for (const auto* id : { "scEqGain1", "scEqFreq2", "scEqQ3", "saturation", "inputTrim" })
    {
        auto& p = parameters.parameter (id);
        p.setValueNotifyingHost (p.getValue() < 0.5f ? 0.9f : 0.1f);
    }
    tick();
    for (const auto* id : { "scEqGain1B", "scEqFreq2B", "scEqQ3B" })
        EXPECT_EQ (parameters.parameter (id).getValue(), parameters.parameter (id).getDefaultValue()) << id;
}

// attackB is moved to 0.9 on another thread while unlinked. Switching back to Stereo and ticking
// must not carry that old change over to attack.
TEST_F (EditorLinkingRulesConcurrent, AChangeMadeUnlinkedIsNotMirroredAfterRelinking)
{
    parameters.set ("stereoMode", 1.0f);
    open (2);
    std::thread other ([this] { parameters.parameter ("attackB").setValueNotifyingHost (0.9f); });
    other.join();
    parameters.set ("stereoMode", 0.0f);
    tick();
    EXPECT_NE (parameters.parameter ("attack").getValue(), 0.9f);
}

// A change made off the message thread leaves the twin untouched until tick() runs on the message
// thread.
TEST_F (EditorLinkingRulesConcurrent, OtherThreadsChangesAreMirroredOnlyOnTheMessageThreadTick)
{
    open (2);
    std::thread other ([this] { parameters.parameter ("mix").setValueNotifyingHost (0.25f); });
    other.join();
    EXPECT_NE (parameters.parameter ("mixB").getValue(), 0.25f) << "not written from the other thread";
    tick();
    EXPECT_EQ (parameters.parameter ("mixB").getValue(), 0.25f);
}

// release, then releaseB, change on one thread before any tick. The tick copies the later value,
// 0.7, over both.
TEST_F (EditorLinkingRulesConcurrent, WhenBothSetsChangedOnOtherThreadsTheLastChangeWins)
{
    open (2);
    std::thread other (
        [this]
        {
            parameters.parameter ("release").setValueNotifyingHost (0.1f);
            parameters.parameter ("releaseB").setValueNotifyingHost (0.7f);
        });
    other.join();
    tick();
    EXPECT_EQ (parameters.parameter ("release").getValue(), 0.7f);
    EXPECT_EQ (parameters.parameter ("releaseB").getValue(), 0.7f);
}

//==============================================================================
// Opening the editor brings set B into line with set A, writing only what differs.
using EditorOpening = EditorFixture;

TEST_F (EditorOpening, InStereoCopiesOnlyTheLinkedValuesThatDiffer)
{
    // The setup values are written in Dual Mono, so nothing is mirrored while they are set.
    // stereoMode goes back to Stereo just before the editor opens.
    parameters.set ("stereoMode", 1.0f);
    parameters.set ("input", 3.0f);
    parameters.set ("attackB", 0.9f);
    parameters.set ("scEqGain1", 4.0f);
    parameters.set ("stereoMode", 0.0f);

    std::vector<std::unique_ptr<GestureRecorder>> recorders;
    // Recorders are attached before open(), so they see the writes the opening itself makes.
    for (const auto* stem : linkedParameterStems)
        recorders.push_back (std::make_unique<GestureRecorder> (parameters.parameter (juce::String (stem) + "B")));

    open (2);

    for (size_t k = 0; k < linkedParameterStems.size(); ++k)
    {
        const juce::String stem (linkedParameterStems[k]);
        EXPECT_EQ (parameters.parameter (stem + "B").getValue(), parameters.parameter (stem).getValue()) << stem;
        // Only input and attack were made to differ (attack through attackB), so only their B
        // twins get a write, and none of them gets a gesture.
        const auto expectedWrites = (stem == "input" || stem == "attack") ? 1 : 0;
        EXPECT_EQ (recorders[k]->count ("value"), expectedWrites) << stem;
        EXPECT_EQ (recorders[k]->count ("begin"), 0) << stem;
    }
    // scEqGain1 was set to 4 while B's equaliser gain stays 0; opening does not copy it.
    EXPECT_EQ (parameters.get ("scEqGain1B"), 0.0f) << "the equaliser is not linked";
}

TEST_F (EditorOpening, InDualMonoOrMidSideSetBStaysAsItIs)
{
    for (const auto mode : { 1.0f, 2.0f })
    {
        parameters.set ("stereoMode", mode);
        parameters.set ("inputB", -6.0f);
        open (2);
        EXPECT_FLOAT_EQ (parameters.get ("inputB"), -6.0f);
        editor.reset();
    }
}

// With true, the copy writes values that already match. grLimitB, equal after opening, still gets
// one write.
TEST_F (EditorOpening, ACopyAskedToWriteEqualValuesWritesAllEight)
{
    open (2);
    auto& gainB = parameters.parameter ("grLimitB");
    GestureRecorder recorder (gainB);
    editor->copyLinkedParametersToB (true);
    EXPECT_EQ (recorder.calls, std::vector<juce::String> { "value" });
}

//==============================================================================
// Changes from two threads at once while the message thread mirrors: no deadlock, no data race
// (run under ThreadSanitizer), and once all settle every linked pair holds one value.
TEST (EditorLinkingConcurrent, TwoThreadsChangingBothSetsWhileTheMessageThreadMirrors)
{
    // The editor is built directly on the processor without open(); the test drives
    // timerCallback() itself.
    ProcessorParameters parameters;
    VorelEditor editor (parameters.processor);

    std::atomic<bool> running { true };
    // Each hammer thread writes random values to every stem of its set, without stopping, until
    // running goes false. The two seeds differ so the sets get different sequences.
    auto hammer = [&] (const char* suffix, unsigned seed)
    {
        juce::Random random ((juce::int64) seed);
        while (running.load())
            for (const auto* stem : linkedParameterStems)
                parameters.parameter (juce::String (stem) + suffix).setValueNotifyingHost (random.nextFloat());
    };

    std::thread setA (hammer, "", 1u);
    std::thread setB (hammer, "B", 2u);

    // For 400 ms the message thread mirrors and writes attack itself, overlapping both hammer
    // threads.
    const auto end = juce::Time::getMillisecondCounter() + 400;
    while (juce::Time::getMillisecondCounter() < end)
    {
        editor.timerCallback();
        // The editor's own controls change values on the message thread meanwhile.
        parameters.parameter ("attack").setValueNotifyingHost (0.5f);
    }

    running = false;
    setA.join();
    setB.join();
    // After both threads have joined, one more mirroring pass must leave every linked pair equal
    // to within 1e-6.
    editor.timerCallback();

    for (const auto* stem : linkedParameterStems)
        EXPECT_NEAR (parameters.parameter (juce::String (stem) + "B").getValue(), parameters.parameter (stem).getValue(), 1.0e-6f)
            << stem;
}

} // namespace
} // namespace vorel::test
