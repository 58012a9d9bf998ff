#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vorel::tools
{

/** A deterministic, music-like stereo signal: a kick and a snare on a groove, a bass line and
    sustained chords, with phrases that swing about 20 dB in level so a compressor has work. */
juce::AudioBuffer<float> makeMusicLikeSignal (double sampleRate, double seconds, juce::uint32 seed = 1);

} // namespace vorel::tools
