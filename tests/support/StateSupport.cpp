/*
 * Builds, damages, saves and inspects the processor's saved state for tests. A state block is the
 * magic number, a declared text length, the text and a zero byte; stateText reads the text back by
 * that declared length. damageState corrupts a block reproducibly from a seeded Random.
 * scrambleSettings and settingsAreLegal set and check every parameter and option against their
 * tables. The remaining helpers locate fixtures, test string interning and make unique names.
 */
#include "StateSupport.h"

#include "StateFormat.h"

#include <atomic>

namespace vorel::test
{

juce::MemoryBlock makeStateBlock (const std::string& text, std::optional<juce::uint32> declaredLength)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) stateMagic);
    // Passing a declared length unlike the text's lets a test build blocks whose header misstates
    // the text.
    out.writeInt ((int) declaredLength.value_or ((juce::uint32) text.size()));
    out.write (text.data(), text.size());
    // A zero byte follows the text, outside the declared length.
    out.writeByte (0);
    return out.getMemoryBlock();
}

std::string stateText (const juce::MemoryBlock& block)
{
    // The length is read from bytes 4-7, little-endian as MemoryOutputStream wrote it; the block
    // must be long enough to hold the declared text.
    const auto length = juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + 4);
    return std::string (static_cast<const char*> (block.getData()) + stateHeaderSize, length);
}

void damageState (juce::MemoryBlock& block, StateDamage damage, juce::Random& random, int begin, int end)
{
    auto* data = static_cast<unsigned char*> (block.getData());
    const auto size = (int) block.getSize();
    // In-place damage stays within [begin, end), where a negative end means the block's end; the
    // span must be positive.
    const auto span = (end < 0 ? size : end) - begin;

    // The value is drawn before the place, so a seed gives the same damage as the loops that
    // wrote `data[place] = value` in one expression did.
    const auto flipBit = [&]
    {
        const auto bit = random.nextInt (8);
        // Flips one random bit of one byte inside the span.
        data[begin + random.nextInt (span)] ^= (unsigned char) (1 << bit);
    };

    switch (damage)
    {
        case StateDamage::flipBit: flipBit(); break;

        case StateDamage::flipFourBits:
            for (int k = 0; k < 4; ++k)
                flipBit();
            break;

        case StateDamage::replaceByte:
        {
            const auto value = (unsigned char) random.nextInt (256);
            // Draws the value before the place, in the same order as flipBit.
            data[begin + random.nextInt (span)] = value;
            break;
        }

        // Cuts the block to a random length below its size, possibly zero. Truncation and
        // insertion ignore the span, so they may hit the header.
        case StateDamage::truncate: block.setSize ((size_t) random.nextInt (size)); break;

        case StateDamage::insertByte:
        {
            const auto b = (unsigned char) random.nextInt (256);
            // Inserts one random byte at a place from 0 to size - 1.
            block.insert (&b, 1, (size_t) random.nextInt (size));
            break;
        }

        case StateDamage::insertMarkup:
        {
            const auto count = 1 + random.nextInt (16);
            juce::MemoryBlock inserted;

            for (int k = 0; k < count; ++k)
            {
                // Each byte is, at even odds, one of ten markup characters or any byte value.
                const auto b = (unsigned char) (random.nextBool() ? "<>\"'/!-?[]"[random.nextInt (10)] : random.nextInt (256));
                inserted.append (&b, 1);
            }

            block.insert (inserted.getData(), inserted.getSize(), (size_t) random.nextInt (size));
            break;
        }
    }
}

juce::MemoryBlock saveState (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restoreState (juce::AudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

void scrambleSettings (VorelProcessor& processor, juce::Random& random)
{
    // Legal values only: a toggle set to 0.58 reports 0.58 until it is saved and restored as 1.
    for (const auto& row : parameterTable())
    {
        auto* parameter = processor.valueTreeState.getParameter (row.id);
        // Converting from 0..1 and back snaps the random draw to a value the parameter can hold.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (parameter->convertFrom0to1 (random.nextFloat())));
    }

    for (const auto& option : processorOptionRows())
        (processor.options.*option.member).store (option.minimum + random.nextInt (option.maximum - option.minimum + 1));
}

void storePresetName (VorelProcessor& processor, const juce::String& name)
{
    // Sets the tree property while holding the processor's state lock.
    const juce::ScopedLock lock (processor.getStateLock());
    processor.valueTreeState.state.setProperty (presetNameProperty, name, nullptr);
}

juce::StringArray rootAttributeNames (const juce::MemoryBlock& block)
{
    juce::StringArray names;

    // Text that does not parse gives an empty list.
    if (auto xml = juce::parseXML (juce::String (stateText (block))))
        for (int i = 0; i < xml->getNumAttributes(); ++i)
            names.add (xml->getAttributeName (i));

    return names;
}

testing::AssertionResult settingsAreLegal (VorelProcessor& processor)
{
    for (const auto& row : parameterTable())
    {
        // The raw value must be finite and lie within the table's range, and the normalised value
        // must lie within 0..1. NaN fails the normalised check because every comparison with it is
        // false.
        const auto raw = processor.valueTreeState.getRawParameterValue (row.id)->load();
        const auto normalised = processor.valueTreeState.getParameter (row.id)->getValue();

        if (! std::isfinite (raw) || raw < row.minimum || raw > row.maximum)
            return testing::AssertionFailure() << row.id << " holds " << raw;

        if (! (normalised >= 0.0f && normalised <= 1.0f))
            return testing::AssertionFailure() << row.id << " reports normalised " << normalised;
    }

    for (const auto& option : processorOptionRows())
    {
        const auto value = (processor.options.*option.member).load();

        if (value < option.minimum || value > option.maximum)
            return testing::AssertionFailure() << option.id << " holds " << value;
    }

    // Recomputes the latency from the current options; any change means the stored latency did not
    // match them.
    const auto latency = processor.getLatencySamples();
    processor.updateLatency();

    if (processor.getLatencySamples() != latency)
        return testing::AssertionFailure() << "latency " << latency << " does not match the options";

    return testing::AssertionSuccess();
}

juce::File fixtureFile (const juce::String& relativePath)
{
    return juce::File (VOREL_TEST_FIXTURES).getChildFile (relativePath);
}

bool regeneratingFixtures()
{
    // Regeneration is on only when the variable is exactly "1".
    return juce::SystemStats::getEnvironmentVariable ("VOREL_REGENERATE_FIXTURES", {}) == "1";
}

bool isInterned (const std::string& name)
{
    // A string object of its own, shared with nothing yet: the pool hands back another one only
    // when it held the name before.
    const juce::String fresh (name);
    // Asking the pool adds the name when it was absent, so a second call on the same name reports
    // true.
    return juce::StringPool::getGlobalPool().getPooledString (fresh).getCharPointer() != fresh.getCharPointer();
}

std::string uniqueName (const std::string& prefix)
{
    static std::atomic<int> counter { 0 };
    // A random hex part plus a process-wide counter keeps two calls distinct even if the random
    // draws repeat.
    return prefix + "_" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()).toStdString() + "_"
           + std::to_string (++counter);
}

} // namespace vorel::test
