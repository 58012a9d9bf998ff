#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <optional>

namespace vorel::tools
{

/** Audio read from a file into stereo (a mono file plays on both sides). */
struct InputAudio
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    bool isFloat = false; // the file holds floating-point samples, which may lie above full scale
};

/** Reads a mono or stereo WAV, AIFF, FLAC or Ogg Vorbis file whole, from a file or a pipe (a
    named pipe, or /dev/fd/N of a process substitution). On failure returns the one-line reason:
    the file is missing, a folder, unreadable, not audio of a kind this tool reads, empty, damaged
    (it ends before the frames its header claims, or the decoder found faults), holds samples that
    are not numbers, has more than two channels, is too long or at a rate out of range, or a pipe
    that delivers nothing for a while. */
std::optional<juce::String> readInputFile (const juce::File& file, InputAudio& result);

/** How long a pipe may stay silent (no bytes and not closed) before the read gives up. */
inline constexpr int pipeSilenceLimitMs = 5000;

} // namespace vorel::tools
