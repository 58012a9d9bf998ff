#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <optional>

namespace vorel::tools
{

/** Audio read from a file into stereo (a mono file plays on both sides; of more channels the
    first two are taken). */
struct InputAudio
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
};

/** Reads a WAV, AIFF, FLAC or Ogg Vorbis file whole. On failure returns the one-line reason: the
    file is missing, a folder, unreadable, not audio, empty, too long or at a rate out of range. */
std::optional<juce::String> readInputFile (const juce::File& file, InputAudio& result);

} // namespace vorel::tools
