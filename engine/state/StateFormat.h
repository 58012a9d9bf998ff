#pragma once

// A header of the stored state: the layers below it must not include it.
#if defined(VOREL_LAYER_DSP)
#error "engine layers include only downwards: no DSP source may include the stored state"
#endif

#include "EngineShared.h"
#include "XmlSafety.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>

namespace vorel
{

//==============================================================================
// The saved state block, as hosts store it in their projects:
//
//   offset 0   4 bytes  magic 0x21324356 little-endian (the bytes "VC2!")
//   offset 4   4 bytes  n, little-endian: the XML text's byte count, the block size minus 9
//   offset 8   n bytes  UTF-8 XML on one line: the declaration, one space, the root element
//   offset 8+n 1 byte   zero
//
// The root is the parameter tree ("PARAMETERS" with one "PARAM" child per parameter); its
// attributes carry the processor options and, once a preset was chosen, olvanPresetName.

inline constexpr juce::uint32 stateMagic = 0x21324356;
inline constexpr int stateHeaderSize = 8;
inline constexpr const char* stateRootType = "PARAMETERS";
inline constexpr const char* presetNameProperty = "olvanPresetName";

/** One processor option as it travels in the state: its root attribute, its member of
    ProcessorOptions, its default and its legal range. */
struct ProcessorOptionRow
{
    const char* id;
    std::atomic<int> ProcessorOptions::*member;
    int defaultValue, minimum, maximum;
};

/** The four options in the order they are saved and restored. */
const std::array<ProcessorOptionRow, 4>& processorOptionRows();

/** Overwrites the destination with a state block holding this element. */
void writeStateBlock (const juce::XmlElement& root, juce::MemoryBlock& destination);

/** The tree held in a state block, or an invalid tree when the block is refused: the envelope is
    not ours, or its text fails readStoredXml or vetStoredState. Nothing of a refused block is
    interned in the framework's string pool. */
juce::ValueTree readStateBlock (const void* data, int sizeInBytes);

/** The longest value text a stored number may have. The framework's number reader misreads one
    with a thousand integer digits or more (a value far beyond float range then reads as an
    ordinary number and is clamped instead of refused); what we write is never longer than 25. */
inline constexpr std::size_t maxNumberTextLength = 64;

/** Checks a stored text read as a parameter tree (a state's or a preset file's) before anything
    of it is built:
    - its root is "PARAMETERS", in any letter case (malformed otherwise);
    - every parameter entry's value is a number of at most maxNumberTextLength characters that
      reads as finite and within float range (unusableValue otherwise). Every child of the root
      that carries a parameter's id counts, whatever its tag, because the framework finds
      entries by id;
    - it leaves room for what our own writers add to it (the options, the preset name and
      product, entries for parameters it lacks, the preset file's indentation and the writer's
      escapes), so that what we save of it is read again (exceedsLimits otherwise). */
XmlRefusal vetStoredState (const StoredXmlTree& tree);

/** The value tree for a text that readStoredXml and vetStoredState accepted, with every parameter
    entry's exponent cut to what the framework's number parser reads without overflow. A root
    type, when given, replaces the one the text spells (in whatever letter case). */
juce::ValueTree buildStoredState (const StoredXmlTree& tree, const char* rootType = nullptr);

/** An option value read from a tree's root properties: numbers and numeric texts are rounded
    (halves away from zero) and limited to +-1000000; anything else, missing or not finite, gives
    the default. */
int readIntProperty (const juce::ValueTree& tree, const juce::Identifier& name, int defaultValue);

} // namespace vorel
