#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <optional>

namespace vorel::tools
{

/** Why the rendered audio could not go to this path, asked before anything is rendered: the path
    is a folder, a device or pipe, or lies in a folder that does not exist or takes no new file (no
    permission, a read-only disk). Nullopt when it may. */
std::optional<juce::String> refuseOutputPath (const juce::File& file);

/** What writing the output did. */
struct WrittenOutput
{
    int bitsPerSample = 24;
    juce::int64 clippedSamples = 0; // samples beyond full scale that a 24-bit file holds at full scale
};

/** Writes audio as a WAV file: 32-bit float when asFloat, else 24-bit. The file is written beside
    the target under a temporary name and renamed over it once complete, so a failure (a full or
    read-only disk, no permission) leaves no partial file and any old file as it was. On failure
    returns the one-line reason, with the system's words for the error. */
std::optional<juce::String> writeOutputFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                                             bool asFloat, WrittenOutput& written);

} // namespace vorel::tools
