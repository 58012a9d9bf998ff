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
inline constexpr const char* productProperty = "olvanProduct";
inline constexpr const char* parameterEntryType = "PARAM";

/** The longest preset or product name a stored text may carry: ours are file names, far shorter. */
inline constexpr std::size_t maxStoredNameBytes = 1024;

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
    of it is built, in what buildStoredState takes from it:
    - its root is "PARAMETERS", in any letter case (malformed otherwise);
    - every parameter entry's value is a number of at most maxNumberTextLength characters that
      reads as finite and within float range (unusableValue otherwise);
    - a preset or product name is at most maxStoredNameBytes long (exceedsLimits otherwise).
    Whatever else the text holds is not ours and is ignored, so it is not checked either. */
XmlRefusal vetStoredState (const StoredXmlTree& tree);

/** The value tree for a text that readStoredXml and vetStoredState accepted, built only of what
    our own saves write: a "PARAMETERS" root with the options, the preset name and the product
    among its attributes, and one "PARAM" entry (id, value) for each stored parameter the text
    lists, the last when it lists one twice. Every other element and attribute is left out, so
    that no stranger's name reaches the framework (which gives "base64:" names a meaning) and
    what we save again is bounded by our own parameters. Each entry's exponent is cut to what the
    framework's number parser reads without overflow; an option longer than any number is left
    out (it would read as its default). */
juce::ValueTree buildStoredState (const StoredXmlTree& tree);

/** An option value read from a tree's root properties: numbers and numeric texts are rounded
    (halves away from zero) and limited to +-1000000; anything else, missing or not finite, gives
    the default. */
int readIntProperty (const juce::ValueTree& tree, const juce::Identifier& name, int defaultValue);

} // namespace vorel
