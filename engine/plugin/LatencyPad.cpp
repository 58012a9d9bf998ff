/*
 * Delays the main bus by a pad kept in one circular line per channel, so every oversampling factor
 * leaves at the target latency.
 */
#include "LatencyPad.h"

#include <algorithm>

namespace vorel
{

void LatencyPad::prepare (int numChannels, int maximumPad)
{
    // At least one sample, so the modulo in process never divides by zero; channels past
    // numChannels get an empty line and pass through.
    lineLength = std::max (maximumPad, 1);

    for (size_t c = 0; c < lines.size(); ++c)
        lines[c].assign ((int) c < numChannels ? (size_t) lineLength : 0u, 0.0f);

    writeIndex = 0;
    pad = 0;
}

void LatencyPad::process (juce::AudioBuffer<float>& main, int pathDelay, bool switchFadingOut) noexcept
{
    // A target of 96 with a path delay of 32 wants 64; a path delay above the target wants 0.
    const auto wanted = juce::jlimit (0, lineLength, getTarget() - pathDelay);

    // A new pad starts from silence: it changes where the oversampling switch has faded the output
    // out, so nothing audible is dropped or repeated.
    if (wanted != pad && ! switchFadingOut)
    {
        for (auto& line : lines)
            std::fill (line.begin(), line.end(), 0.0f);

        writeIndex = 0;
        pad = wanted;
    }

    if (pad == 0)
        return;

    const auto channels = std::min (main.getNumChannels(), (int) lines.size());
    const auto n = main.getNumSamples();
    auto index = writeIndex;

    for (int c = 0; c < channels; ++c)
    {
        auto& line = lines[(size_t) c];

        if (line.empty())
            continue;

        auto* samples = main.getWritePointer (c);
        index = writeIndex;

        for (int i = 0; i < n; ++i)
        {
            // Reading before writing lets a pad equal to the line length work: read then equals
            // index and returns the sample written lineLength samples ago.
            const auto read = (index + lineLength - pad) % lineLength;
            const auto delayed = line[(size_t) read];
            line[(size_t) index] = samples[i];
            samples[i] = delayed;
            index = index + 1 == lineLength ? 0 : index + 1;
        }
    }

    writeIndex = (writeIndex + n) % lineLength;
}

} // namespace vorel
