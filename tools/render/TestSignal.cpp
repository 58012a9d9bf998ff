/*
 * Generates a stereo test signal sample by sample from a seeded random source and fixed note
 * tables, and writes float buffers to WAV files through JUCE's WAV writer.
 */
#include "TestSignal.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace vorel::tools
{

juce::AudioBuffer<float> makeMusicLikeSignal (double sampleRate, double seconds, juce::uint32 seed)
{
    const auto numSamples = (int) std::ceil (sampleRate * seconds);
    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.clear();

    // A fixed seed makes the snare noise, and with it the whole signal, the same on every call.
    juce::Random random ((juce::int64) seed);
    const double twoPi = juce::MathConstants<double>::twoPi;
    const double beat = 60.0 / 112.0; // seconds per beat
    const double bassNotes[] { 55.0, 55.0, 65.41, 49.0 };
    const double chordRoots[] { 220.0, 261.63, 196.0, 174.61 };

    double bassPhase = 0.0, noiseState = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / sampleRate;
        const double beatPos = std::fmod (t, beat);
        const int bar = (int) (t / (4.0 * beat));
        // The cycle is four bars at 112 beats per minute, so a bar lasts about 2.14 s. Bars 0 and
        // 2 play at full level, bar 1 at half and bar 3 at 0.15.
        const double phraseGain = (bar % 4 == 3) ? 0.15 : ((bar % 2) ? 0.5 : 1.0);

        // Kick on every beat: a falling sine with a sharp envelope.
        const double kickEnv = std::exp (-beatPos * 18.0);
        // The phase is the integral of a frequency of 45 + 60·exp(-30·beatPos) Hz, so each kick
        // sweeps from 105 Hz down to 45 Hz.
        const double kick = std::sin (twoPi * (45.0 * beatPos + 60.0 * (1.0 - std::exp (-beatPos * 30.0)) / 30.0)) * kickEnv;

        // Snare on beats 2 and 4: filtered noise burst.
        const int beatIndex = (int) (t / beat) % 4;
        // A one-pole low-pass of white noise. It advances on every sample, even off the snare
        // beats, so the random sequence does not depend on the beat.
        noiseState = 0.6 * noiseState + 0.4 * (random.nextDouble() * 2.0 - 1.0);
        const double snare = (beatIndex % 2 == 1) ? noiseState * std::exp (-beatPos * 25.0) * 0.7 : 0.0;

        const double bassFrequency = bassNotes[bar % 4];
        // The bass phase is accumulated rather than computed from t, so a note change at a bar
        // line does not make the waveform jump.
        bassPhase += bassFrequency / sampleRate;
        const double bass = 0.35 * std::sin (twoPi * bassPhase) * (0.6 + 0.4 * std::exp (-beatPos * 6.0));

        const double root = chordRoots[bar % 4];
        double chord = 0.0;

        for (const double ratio : { 1.0, 1.26, 1.5 })
            chord += std::sin (twoPi * root * ratio * t);

        chord *= 0.08;

        // Scaled so the loudest phrase peaks a few dB below full scale.
        const double mid = 0.45 * phraseGain * (0.6 * kick + snare + bass);
        const double spread = 0.45 * phraseGain * chord;
        buffer.setSample (0, i, (float) (mid + spread * 0.8));
        buffer.setSample (1, i, (float) (mid + spread * 1.2 * std::cos (0.3 * t)));
    }

    return buffer;
}

bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample)
{
    // A JUCE file output stream writes onto the end of an existing file, so the file is deleted
    // first to start fresh.
    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bitsPerSample, {}, 0));

    if (writer == nullptr)
        return false;

    // The stream is released only after the writer exists; if createWriterFor fails, the stream is
    // still owned here and gets freed.
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

} // namespace vorel::tools
