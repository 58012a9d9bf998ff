// vorel_display_bench: the message-thread cost of the display and the bar meters, per 33 ms timer
// tick (the display's analysis: histories, and on the SC EQ page the 2048-point spectrum) and per
// paint at the editor's default scale, with a running processor filling the capture ring.
//
//   vorel_display_bench [--ticks N] [--repeats N]

#include "VorelProcessor.h"
#include "display/VorelDisplay.h"
#include "meters/VorelBarMeters.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <iomanip>
#include <iostream>

namespace
{

using Clock = std::chrono::steady_clock;

void setParameter (vorel::VorelProcessor& p, const char* id, float value)
{
    auto* parameter = p.valueTreeState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** A few blocks of a tone through the processor, so the meters and the capture ring hold signal. */
void runAudio (vorel::VorelProcessor& processor, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    static double phase = 0.0;

    for (int b = 0; b < blocks; ++b)
    {
        for (int n = 0; n < buffer.getNumSamples(); ++n)
        {
            const auto s = (float) (0.5 * std::sin (phase));
            phase += juce::MathConstants<double>::twoPi * 440.0 / 48000.0;
            buffer.setSample (0, n, s);
            buffer.setSample (1, n, s);
        }

        processor.processBlock (buffer, midi);
    }
}

/** Microseconds per call of `work`, best of `repeats` runs of `count` calls. */
double microsecondsPerCall (int repeats, int count, const std::function<void()>& work)
{
    double best = 1e30;

    for (int r = 0; r < repeats; ++r)
    {
        const auto t0 = Clock::now();

        for (int i = 0; i < count; ++i)
            work();

        best = std::min (best, std::chrono::duration<double, std::micro> (Clock::now() - t0).count() / count);
    }

    return best;
}

} // namespace

int main (int argc, char** argv)
{
    int ticks = 300, repeats = 5;

    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String arg (argv[i]);

        if (arg == "--ticks")
            ticks = juce::jmax (1, juce::String (argv[i + 1]).getIntValue());
        else if (arg == "--repeats")
            repeats = juce::jmax (1, juce::String (argv[i + 1]).getIntValue());
    }

    const juce::ScopedJuceInitialiser_GUI juce;

    vorel::VorelProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    setParameter (processor, "stereoMode", 1.0f);
    setParameter (processor, "scEqGain2", 6.0f);
    setParameter (processor, "scHpf", 80.0f);

    vorel::VorelDisplay display (processor);
    display.stopTimer();
    display.setSize (124, 104);

    vorel::VorelBarMeters meters (processor);
    meters.stopTimer();
    meters.setSize (124, 134);

    // The editor draws at 1.25 x uiScale / 100 of its design size.
    constexpr float scale = 1.25f;
    juce::Image displayImage (juce::Image::ARGB, juce::roundToInt (124 * scale), juce::roundToInt (104 * scale), true);
    juce::Image meterImage (juce::Image::ARGB, juce::roundToInt (124 * scale), juce::roundToInt (134 * scale), true);

    const auto paintInto = [scale] (juce::Component& c, juce::Image& image)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        c.paintEntireComponent (g, false);
    };

    std::cout << "Display and bar meters on the message thread (best of " << repeats << " x " << ticks << ")\n"
              << "  " << std::left << std::setw (36) << "work" << std::right << std::setw (14) << "us per call"
              << "\n";

    const auto report = [] (const char* name, double us)
    {
        std::cout << "  " << std::left << std::setw (36) << name << std::right << std::fixed << std::setprecision (2)
                  << std::setw (14) << us << "\n";
    };

    const char* const pageNames[] = { "COMP CURVE", "GR HISTORY", "SC EQ" };

    for (int page = 0; page < 3; ++page)
    {
        setParameter (processor, "dispMode", (float) page);
        display.timerCallback();
        runAudio (processor, 8); // fills the capture ring while the SC EQ page captures

        report ((juce::String ("display tick, ") + pageNames[page]).toRawUTF8(),
                microsecondsPerCall (repeats, ticks, [&] { display.timerCallback(); }));
        report ((juce::String ("display paint, ") + pageNames[page]).toRawUTF8(),
                microsecondsPerCall (repeats, ticks / 10 + 1, [&] { paintInto (display, displayImage); }));
    }

    report ("bar meters tick", microsecondsPerCall (repeats, ticks, [&] { meters.timerCallback(); }));
    report ("bar meters paint", microsecondsPerCall (repeats, ticks / 10 + 1, [&] { paintInto (meters, meterImage); }));

    return 0;
}
