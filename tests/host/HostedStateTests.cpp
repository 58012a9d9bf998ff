/*
 * Checks the plug-in's state handling as a VST3 host drives it. Values the host sets must survive
 * a save and load byte for byte, and a state built from a scrambled processor must restore every
 * parameter exactly. Damaged client trailers, hostile XML texts and thousands of random mutations
 * must be refused without leaving illegal values or a non-finite block. Component states are built
 * by saving a VorelProcessor and appending the trailer copied from the running instance's own
 * state, whose start stateBlockSize finds from the header. After each restore the tests read the
 * state back through the host, check every normalized value, and process one block.
 */
#include "StateFormat.h"
#include "VorelProcessor.h"
#include "support/HostedPlugin.h"
#include "support/PreparedPluginTest.h"
#include "support/HostedVst3.h"
#include "support/StateSupport.h"

#include <gtest/gtest.h>

namespace vorel
{
namespace
{

// Used both as the fixture's prepared block size and as the length of every test buffer, so the
// processed block never exceeds what the plug-in was prepared for.
constexpr int hostBlockSize = 512;

// Normalized values in the host's parameter order, which the restore test compares index by index
// against the reference processor's parameters.
std::vector<float> hostValues (juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;

    for (auto* parameter : plugin.getParameters())
        values.push_back (parameter->getValue());

    return values;
}

/** The bytes of our own state block at the front of a component state. */
size_t stateBlockSize (const juce::MemoryBlock& componentState)
{
    // Reads the 32-bit little-endian figure at byte offset 4 and adds nine; a figure of 100 gives
    // 109, so the trailer starts at byte 109.
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (componentState.getData()) + 4) + 9;
}

/** A component state that carries this processor's state with the client's trailer behind it. */
juce::MemoryBlock componentStateFor (VorelProcessor& processor, const juce::MemoryBlock& someComponentState)
{
    auto state = test::saveState (processor);
    const auto ours = stateBlockSize (someComponentState);
    // Everything after our block in the given state is copied behind the fresh block, so the
    // result carries a live client trailer.
    state.append (static_cast<const char*> (someComponentState.getData()) + ours, someComponentState.getSize() - ours);
    return state;
}

testing::AssertionResult hostSeesLegalValues (juce::AudioPluginInstance& plugin)
{
    for (auto* parameter : plugin.getParameters())
    {
        const auto value = parameter->getValue();

        // Written as a negated range test so NaN, for which both comparisons are false, also
        // fails.
        if (! (value >= 0.0f && value <= 1.0f))
            return testing::AssertionFailure() << parameter->getName (64) << " reads " << value;
    }

    return testing::AssertionSuccess();
}

testing::AssertionResult nextBlockIsFinite (juce::AudioPluginInstance& plugin)
{
    // Uses the larger of the input and output channel counts so every channel the plug-in may
    // write is allocated.
    juce::AudioBuffer<float> buffer (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()),
                                     hostBlockSize);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < hostBlockSize; ++i)
            buffer.setSample (channel, i, 0.5f * std::sin (0.05f * (float) i));

    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < hostBlockSize; ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return testing::AssertionFailure() << "sample " << i << " of channel " << channel;

    return testing::AssertionSuccess();
}

using HostedState = test::PreparedPluginTest<hostBlockSize>;

//==============================================================================
TEST_F (HostedState, RoundTripsThroughTheHostExactly)
{
    // A fixed seed keeps the moved values, and thus the saved bytes, the same on every run.
    juce::Random random (11);

    // Parameters moved by the host, to legal values as a host's automation lands on them.
    for (auto* parameter : plugin->getParameters())
        if (parameter->isAutomatable())
            parameter->setValueNotifyingHost (random.nextFloat());

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);

    auto other = test::loadBuiltPlugin (48000.0, hostBlockSize);
    ASSERT_NE (other, nullptr);
    other->setStateInformation (saved.getData(), (int) saved.getSize());

    juce::MemoryBlock resaved;
    other->getStateInformation (resaved);
    EXPECT_EQ (resaved, saved);

    // Saving the first instance again must give the same bytes, so getStateInformation leaves the
    // state unchanged.
    juce::MemoryBlock savedAgain;
    plugin->getStateInformation (savedAgain);
    EXPECT_EQ (savedAgain, saved);
}

TEST_F (HostedState, RestoresEveryParameterAndOptionExactly)
{
    for (int seed = 1; seed <= 5; ++seed)
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        juce::Random random (seed);
        VorelProcessor reference;
        test::scrambleSettings (reference, random);
        test::storePresetName (reference, "Hosted " + juce::String (seed));

        // The live state is used only for its trailer; the parameters come from the scrambled
        // reference.
        const auto state = componentStateFor (reference, test::componentState (*plugin));
        test::restoreComponentState (*plugin, state);

        // The saved bytes carry every parameter and option: equal bytes, exact values.
        EXPECT_EQ (test::componentState (*plugin), state);

        const auto values = hostValues (*plugin);

        // Only the first numTreeParameters host values are compared, one per tree parameter of the
        // reference.
        for (int i = 0; i < numTreeParameters; ++i)
            EXPECT_EQ (values[(size_t) i], reference.getParameters()[i]->getValue())
                << reference.getParameters()[i]->getName (64);
    }
}

//==============================================================================
// JUCE's VST3 client reads a size from the trailer it appends to our block. Damaged sizes are
// refused whole instead of sending it (and us) outside the block.
TEST_F (HostedState, DamagedClientTrailersAreRefusedWhole)
{
    VorelProcessor reference;
    juce::Random random (3);
    test::scrambleSettings (reference, random);
    const auto valid = componentStateFor (reference, test::componentState (*plugin));
    const auto identifierLength = (size_t) 15; // "JUCEPrivateData"
    // The eight bytes just before the trailing identifier hold the size the client reads.
    const auto sizeOffset = valid.getSize() - identifierLength - 8;

    struct Case
    {
        const char* name;
        juce::uint64 privateSize;
    };

    const std::vector<Case> cases {
        { "OneByteTooMany", (juce::uint64) (sizeOffset - 8 + 1) },
        { "WholeBlock", (juce::uint64) valid.getSize() },
        { "ReachesBeforeTheBlock", (juce::uint64) 0 - 1000 },
        { "LargestSize", ~(juce::uint64) 0 },
        { "TopBitSet", (juce::uint64) 1 << 63 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = test::componentState (*plugin);

        auto damaged = valid;
        // Stored little-endian whatever the machine's byte order, so the same value lands in the
        // trailer on every platform.
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian (c.privateSize);
        damaged.copyFrom (&littleEndian, (int) sizeOffset, 8);
        test::restoreComponentState (*plugin, damaged);

        EXPECT_EQ (test::componentState (*plugin), before);
        EXPECT_TRUE (nextBlockIsFinite (*plugin));
    }

    // A block that ends in the identifier but is too short to hold a trailer.
    const auto before = test::componentState (*plugin);
    // Nineteen bytes, four plus the identifier, leave no room for the eight-byte size in front of
    // the identifier.
    test::restoreComponentState (*plugin, juce::MemoryBlock ("1234JUCEPrivateData", 19));
    EXPECT_EQ (test::componentState (*plugin), before);

    // The undamaged state still restores.
    test::restoreComponentState (*plugin, valid);
    EXPECT_EQ (test::componentState (*plugin), valid);
}

// Texts that ran the framework's XML parser off the end of the stack or left a parameter at NaN,
// restored as a host restores a project: each is refused whole and the host carries on.
TEST_F (HostedState, HostileStatesAreRefusedWhole)
{
    VorelProcessor reference;
    juce::Random random (14);
    test::scrambleSettings (reference, random);
    const auto valid = componentStateFor (reference, test::componentState (*plugin));
    // Starting from a known restored state makes "refused whole" checkable as equality with valid
    // after each case.
    test::restoreComponentState (*plugin, valid);
    ASSERT_EQ (test::componentState (*plugin), valid);

    const auto text = test::stateText (test::saveState (reference));
    const auto ourBlock = stateBlockSize (valid);
    const juce::MemoryBlock trailer (static_cast<const char*> (valid.getData()) + ourBlock, valid.getSize() - ourBlock);
    // One past the '>' that closes the PARAMETERS start tag; insertions there go inside the root
    // element.
    const auto rootEnd = text.find ('>', text.find ("<PARAMETERS")) + 1;
    const auto declarationEnd = text.find ("?>") + 2;
    // Thirty thousand nested elements, opened and then closed, so the text is well-formed.
    const std::string deep = []
    {
        std::string d;
        for (int i = 0; i < 30000; ++i)
            d += "<n>";
        for (int i = 0; i < 30000; ++i)
            d += "</n>";
        return d;
    }();
    const auto withDeepRoot = std::string (text).insert (rootEnd, deep);

    struct Case
    {
        const char* name;
        std::string text;
    };

    const std::vector<Case> cases {
        { "SelfReferringEntity", std::string (text)
                                     .insert (rootEnd - 1, " note=\"&a;\"")
                                     .insert (declarationEnd, "<!DOCTYPE PARAMETERS [<!ENTITY a \"&a;\">]>") },
        { "InstructionThatHidesACommentThenDeepNesting", std::string (withDeepRoot).insert (declarationEnd, " <? > <!-- ?>") },
        { "QuoteInACommentInsideTheRootTagThenDeepNesting",
          std::string (withDeepRoot).insert (text.find ("<PARAMETERS") + 11, " <!-- \" -->") },
        { "NotANumberInAnotherElement",
          std::string (text).insert (text.rfind ("</PARAMETERS>"), "<X id=\"input\" value=\"nan\"/>") },
        { "EndlessExponentInAnotherElement",
          std::string (text).insert (text.rfind ("</PARAMETERS>"), "<X id=\"input\" value=\"1e99999999999\"/>") },
        { "CutInsideTheRootTag", text.substr (0, rootEnd - 1) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto state = test::makeStateBlock (c.text);
        state.append (trailer.getData(), trailer.getSize());
        test::restoreComponentState (*plugin, state);

        // A refused state must leave the instance exactly at the valid state restored before the
        // loop.
        EXPECT_EQ (test::componentState (*plugin), valid);
        EXPECT_TRUE (hostSeesLegalValues (*plugin));
        EXPECT_TRUE (nextBlockIsFinite (*plugin));
    }
}

// Thousands of damaged states restored through the host, as from a damaged project file: no
// crash, every parameter the host sees stays legal, and the next block is finite.
TEST_F (HostedState, MutatedStatesNeverBreakTheHost)
{
    VorelProcessor reference;
    juce::Random random (424242);
    test::scrambleSettings (reference, random);
    test::storePresetName (reference, "Mutations");
    const auto valid = componentStateFor (reference, test::componentState (*plugin));
    const auto trailerStart = (int) stateBlockSize (valid);
    int unchanged = 0;

    // Anywhere, then aimed at the framework's trailer and at our envelope's header.
    using test::StateDamage;
    struct Damage
    {
        StateDamage kind;
        int begin = 0, end = -1;
    };
    // The first four kinds use the default range; the last two replace bytes only inside the
    // trailer or the first eight bytes.
    const Damage damages[] { { StateDamage::flipBit },
                             { StateDamage::replaceByte },
                             { StateDamage::truncate },
                             { StateDamage::insertByte },
                             { StateDamage::replaceByte, trailerStart, (int) valid.getSize() },
                             { StateDamage::replaceByte, 0, 8 } };

    for (int i = 0; i < 2000; ++i)
    {
        auto block = valid;
        // Cycles through the six damages, so each kind is applied about 333 times over 2000 cases.
        const auto& damage = damages[i % 6];
        test::damageState (block, damage.kind, random, damage.begin, damage.end);

        const auto before = test::componentState (*plugin);
        test::restoreComponentState (*plugin, block);

        // Counts restores that left the state as it was, taken as a refusal.
        if (test::componentState (*plugin) == before)
            ++unchanged;

        ASSERT_TRUE (hostSeesLegalValues (*plugin)) << "case " << i;
        ASSERT_TRUE (nextBlockIsFinite (*plugin)) << "case " << i;

        // Every fiftieth case puts the valid state back, so accepted mutations do not pile up in
        // the instance.
        if (i % 50 == 0)
            test::restoreComponentState (*plugin, valid);
    }

    // At least one of the 2000 mutations must have been refused rather than taken as a new state.
    EXPECT_GT (unchanged, 0);
}

} // namespace
} // namespace vorel
