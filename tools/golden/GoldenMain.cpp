// vorel_golden: renders every golden case (tests/golden/GoldenCases.h) through the engine and
// writes each main output as a 32-bit float WAV, <directory>/<name>.wav. The committed set lives
// in tests/fixtures/golden; regenerate it only when a change of sound is intended:
//
//     vorel_golden tests/fixtures/golden
//
// For every case it prints the output peak and the largest gain reduction the meters saw, so a
// reader can see that each render does work.

#include "GoldenCases.h"
#include "render/TestSignal.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>

namespace
{
double peakDb (const juce::AudioBuffer<float>& audio)
{
    float peak = 0.0f;

    for (int c = 0; c < audio.getNumChannels(); ++c)
        peak = juce::jmax (peak, audio.getMagnitude (c, 0, audio.getNumSamples()));

    return 20.0 * std::log10 (juce::jmax (peak, 1.0e-9f));
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <output directory>\n", argv[0]);
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto directory = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    if (! directory.createDirectory())
    {
        std::fprintf (stderr, "cannot create %s\n", directory.getFullPathName().toRawUTF8());
        return 1;
    }

    const auto inputPeak = peakDb (vorel::golden::goldenMainInput (2));
    std::printf ("input peak %.2f dBFS, %.2f s at %.0f Hz\n", inputPeak, vorel::golden::goldenSeconds,
                 vorel::golden::goldenSampleRate);
    std::printf ("%-28s %6s %9s %12s %9s\n", "case", "block", "latency", "peak dBFS", "max GR dB");

    for (const auto& goldenCase : vorel::golden::goldenCases())
    {
        const auto render = vorel::golden::renderGoldenCase (goldenCase);
        const auto file = directory.getChildFile (juce::String (goldenCase.name) + ".wav");

        if (! vorel::tools::writeWavFile (file, render.output, vorel::golden::goldenSampleRate, 32))
        {
            std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
            return 1;
        }

        std::printf ("%-28s %6d %9d %12.2f %9.2f\n", goldenCase.name, goldenCase.blockSize, render.latencySamples,
                     peakDb (render.output), render.largestGainReductionDb);
    }

    return 0;
}
