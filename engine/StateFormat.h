#pragma once

#include "EngineShared.h"

#include <juce_audio_processors/juce_audio_processors.h>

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
    not ours, the stored-XML reader refuses its text (see parseStoredXml), its root is not
    "PARAMETERS" (in any letter case), or a parameter value in it is not a finite float. */
juce::ValueTree readStateBlock (const void* data, int sizeInBytes);

/** Checks the parameter entries of a tree read from a state or a preset file before it may replace
    the live tree, and makes their values safe for the framework's number parser. Every child that
    carries a parameter's id counts, whatever its tag, because the framework finds entries by id.
    False when one of their values is not a finite number within float range: that tree would set
    the parameter to NaN or infinity, and the host would see it. */
bool prepareParameterValues (juce::ValueTree& tree);

/** An option value read from a tree's root properties: numbers and numeric texts are rounded
    (halves away from zero) and limited to +-1000000; anything else, missing or not finite, gives
    the default. */
int readIntProperty (const juce::ValueTree& tree, const juce::Identifier& name, int defaultValue);

} // namespace vorel
