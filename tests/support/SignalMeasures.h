#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vorel::test
{

/** Peak amplitude of the component at one frequency, by a single-bin DFT over the given span
    (choose a whole number of periods). */
double toneAmplitude (const float* samples, int length, double frequency, double sampleRate);

/** Mean (the DC component) of a span. */
double mean (const float* samples, int length);

/** Energy in dB (relative to full-scale sine power) of everything above a frequency, from
    Hann-windowed FFT frames over the span. */
double energyAboveDb (const float* samples, int length, double frequency, double sampleRate);

/** Largest |x[n] - x[n-1]| within [start, end). */
float largestStep (const float* samples, int start, int end);

/** Longest run of consecutive samples whose magnitude stays below a threshold, within [start, end). */
int longestRunBelow (const float* samples, int start, int end, float threshold);

/** A square wave of constant magnitude (the detector's level is then steady), on every channel. */
juce::AudioBuffer<float> square (int channels, int samples, double levelDb, int halfPeriod = 600);

} // namespace vorel::test
