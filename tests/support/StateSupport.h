#pragma once

#include "VorelProcessor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vorel::test
{

/** A state block around this text: magic, length (the text's own unless given), text, zero. */
juce::MemoryBlock makeStateBlock (const std::string& text, std::optional<juce::uint32> declaredLength = {});

/** The XML text of a well-formed state block. */
std::string stateText (const juce::MemoryBlock& block);

juce::MemoryBlock saveState (juce::AudioProcessor& processor);

void restoreState (juce::AudioProcessor& processor, const juce::MemoryBlock& block);

/** Moves every tree parameter to a random legal value and every option to a random legal value. */
void scrambleSettings (VorelProcessor& processor, juce::Random& random);

/** Stores a preset name in the live tree as the preset manager does. */
void storePresetName (VorelProcessor& processor, const juce::String& name);

/** The root attribute names of a saved state, in order. */
juce::StringArray rootAttributeNames (const juce::MemoryBlock& block);

/** Every tree parameter finite and within its range, every option within its range, and the
    reported latency the one the options give. */
testing::AssertionResult settingsAreLegal (VorelProcessor& processor);

/** The ways the fuzz loops damage a stored state, as a damaged project file or a bad transfer
    would. */
enum class StateDamage
{
    flipBit,      // one bit of one byte
    flipFourBits, // four bits at four places
    replaceByte,  // one byte by any value
    truncate,     // cut at a random length
    insertByte,   // one byte of any value at a random place
    insertMarkup  // up to 16 bytes, about half of them XML punctuation, at a random place
};

/** Damages the block one way. Bytes are flipped or replaced within [begin, end) (the whole block
    when end is negative), so a loop can aim at the envelope or at a trailer. */
void damageState (juce::MemoryBlock& block, StateDamage damage, juce::Random& random, int begin = 0, int end = -1);

/** True when the framework's process-wide name pool already holds this name. Asking adds it, so
    every check needs a name of its own. */
bool isInterned (const std::string& name);

/** A name no earlier text of this process can have used. */
std::string uniqueName (const std::string& prefix);

/** A file under tests/fixtures. */
juce::File fixtureFile (const juce::String& relativePath);

/** True when the suite runs to rewrite golden files (VOREL_REGENERATE_FIXTURES=1). */
bool regeneratingFixtures();

} // namespace vorel::test
