/*
 * Measurements that test assertions take of rendered audio. They give a single-frequency DFT
 * amplitude, the DC mean, the energy above a frequency from half-overlapping Hann-windowed FFT
 * frames, the largest step between samples and the longest quiet run. A square-wave generator is
 * included as well. Each measure reads a raw float array over a span the caller gives.
 */
#include "SignalMeasures.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace vorel::test
{

double toneAmplitude (const float* samples, int length, double frequency, double sampleRate)
{
    // Radians per sample; correlating with cos and -sin gives that one DFT bin.
    const auto w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    double re = 0.0, im = 0.0;

    for (int n = 0; n < length; ++n)
    {
        re += samples[n] * std::cos (w * n);
        im -= samples[n] * std::sin (w * n);
    }

    // Doubling and dividing by length turns the bin into peak amplitude. A whole number of periods
    // of a sine of peak 0.5 sums to a magnitude of 0.5 * length / 2, which gives back 0.5.
    return 2.0 * std::sqrt (re * re + im * im) / length;
}

double mean (const float* samples, int length)
{
    double sum = 0.0;

    for (int n = 0; n < length; ++n)
        sum += samples[n];

    // jmax guards a zero length, giving 0 rather than dividing by zero.
    return sum / juce::jmax (length, 1);
}

double energyAboveDb (const float* samples, int length, double frequency, double sampleRate)
{
    // Frames are 4096 points; the buffer is twice that because the frequency-only transform works
    // in place on 2 * size floats.
    constexpr int order = 12, size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> frame (2 * size);
    double energy = 0.0, windowPower = 0.0;
    int frames = 0;

    for (int i = 0; i < size; ++i)
    {
        // Sum of squared Hann weights, used to scale the full-scale reference below.
        const auto h = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / size);
        windowPower += h * h;
    }

    // First bin at or above the frequency: 1000 Hz at 48 kHz gives ceil(85.33) = 86.
    const auto firstBin = (int) std::ceil (frequency / sampleRate * size);

    // Frames step by half a frame. A span shorter than 4096 samples gives no frames, and the
    // result is then about -300 dB.
    for (int start = 0; start + size <= length; start += size / 2, ++frames)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);

        for (int i = 0; i < size; ++i)
            frame[(size_t) i] =
                samples[start + i] * (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / size));

        fft.performFrequencyOnlyForwardTransform (frame.data());

        // Bins up to and including Nyquist (size / 2) are counted.
        for (int bin = firstBin; bin <= size / 2; ++bin)
            energy += (double) frame[(size_t) bin] * frame[(size_t) bin];
    }

    // By Parseval a full-scale sine's windowed frame holds size/2 * sum(h^2)/2 in the half spectrum.
    const auto fullScale = 0.25 * windowPower * size;
    // Energy is averaged per frame and compared with a full-scale sine's frame energy; the tiny
    // offset keeps log10 finite on silence.
    return 10.0 * std::log10 (energy / juce::jmax (frames, 1) / fullScale + 1.0e-30);
}

float largestStep (const float* samples, int start, int end)
{
    float largest = 0.0f;

    // Starts at 1 or later so that n - 1 stays in range.
    for (int n = juce::jmax (start, 1); n < end; ++n)
        largest = juce::jmax (largest, std::abs (samples[n] - samples[n - 1]));

    return largest;
}

int longestRunBelow (const float* samples, int start, int end, float threshold)
{
    int longest = 0, run = 0;

    for (int n = start; n < end; ++n)
    {
        // Any sample at or above the threshold resets the run to zero.
        run = std::abs (samples[n]) < threshold ? run + 1 : 0;
        longest = juce::jmax (longest, run);
    }

    return longest;
}

juce::AudioBuffer<float> square (int channels, int samples, double levelDb, int halfPeriod)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    const auto amplitude = (float) std::pow (10.0, levelDb / 20.0);

    for (int i = 0; i < samples; ++i)
        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, i, (i / halfPeriod) % 2 == 0 ? amplitude : -amplitude);

    return buffer;
}

} // namespace vorel::test
