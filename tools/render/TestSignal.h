#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vorel::tools
{

/** A deterministic, music-like stereo signal: a kick and a snare on a groove, a bass line and
    sustained chords, with phrases that swing about 20 dB in level so a compressor has work. */
juce::AudioBuffer<float> makeMusicLikeSignal (double sampleRate, double seconds, juce::uint32 seed = 1);

/** Writes audio as a WAV file of the given bit depth (32 writes floats), replacing any file there.
    False when the file cannot be written. */
bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample);

} // namespace vorel::tools
