#include "BypassDelayBuffers.h"

#include <algorithm>
#include <cmath>

namespace vorel
{

int BypassDelayBuffers::ringLengthFor (double sampleRate, float latencyOf8x) noexcept
{
    const auto longest = (int) std::ceil (0.02 * sampleRate) + (int) std::ceil (latencyOf8x);
    return juce::jmax (longest, 1) + 1;
}

void BypassDelayBuffers::prepare (double sampleRate, float latencyOf8x, int channels, int maximumBlockSize)
{
    const auto length = ringLengthFor (sampleRate, latencyOf8x);
    const auto numChannels = juce::jmax (1, channels);

    if (length != ringLength || numChannels != preparedChannels || dryRing.getNumSamples() != length)
        dryRing.setSize (numChannels, length);

    ringLength = length;
    preparedChannels = numChannels;
    dryRing.clear();
    inputCopy.setSize (numChannels, juce::jmax (1, maximumBlockSize));
    inputCopy.clear();
    writeIndex = 0;
    crossfade = 0.0f;
    crossfadeStep = 1.0f / (float) juce::jmax (0.015 * sampleRate, 1.0);
    currentDelay = 0;
    firstBlockDone = false;
}

void BypassDelayBuffers::captureInput (const juce::AudioBuffer<float>& main, int mainChannels, int numSamples,
                                       bool bypassed) noexcept
{
    // The block processor never hands over more than the prepared block.
    numSamples = juce::jmin (numSamples, inputCopy.getNumSamples());
    const auto channels = juce::jmin (mainChannels, preparedChannels, inputCopy.getNumChannels());
    const auto target = juce::jlimit (0, ringLength - 1, latencyCopy.load (std::memory_order_relaxed));

    // Open and settled, apply would only move the input into the ring: do it here, without the
    // copy in between. The ring sees the same samples in the same places.
    inputInRing = firstBlockDone && ! bypassed && crossfade == 0.0f && currentDelay == target;

    if (! inputInRing)
    {
        for (int c = 0; c < channels; ++c)
            std::copy_n (main.getReadPointer (c), numSamples, inputCopy.getWritePointer (c));

        return;
    }

    for (int done = 0; done < numSamples;)
    {
        const auto run = juce::jmin (numSamples - done, ringLength - writeIndex);

        for (int c = 0; c < channels; ++c)
            std::copy_n (main.getReadPointer (c, done), run, dryRing.getWritePointer (c, writeIndex));

        writeIndex += run;
        writeIndex = writeIndex == ringLength ? 0 : writeIndex;
        done += run;
    }
}

bool BypassDelayBuffers::apply (juce::AudioBuffer<float>& main, int mainChannels, int numSamples, bool bypassed) noexcept
{
    if (inputInRing)
    {
        inputInRing = false;
        return false;
    }

    const auto G = ringLength;
    const auto target = juce::jlimit (0, G - 1, latencyCopy.load (std::memory_order_relaxed));
    const auto goal = bypassed ? 1.0f : 0.0f;
    const auto channels = juce::jmin (mainChannels, preparedChannels, inputCopy.getNumChannels());

    if (! firstBlockDone)
    {
        // A processor prepared while bypassed (a session saved so, a new sample rate) starts on
        // the bypass path: a fade from the processed signal would play 15 ms of processed audio
        // on a bypassed track.
        currentDelay = target;
        crossfade = goal;
        firstBlockDone = true;
    }

    if (crossfade != goal || currentDelay != target)
    {
        for (int n = 0; n < numSamples; ++n)
        {
            crossfade =
                goal > crossfade ? juce::jmin (goal, crossfade + crossfadeStep) : juce::jmax (goal, crossfade - crossfadeStep);

            if (currentDelay != target)
                currentDelay += target > currentDelay ? 1 : -1;

            const auto r = (writeIndex + G - currentDelay) % G;

            for (int j = 0; j < channels; ++j)
            {
                const auto input = inputCopy.getSample (j, n);
                auto* ring = dryRing.getWritePointer (j);
                ring[writeIndex] = input;
                const auto delayed = currentDelay != 0 ? ring[r] : input;
                auto* out = main.getWritePointer (j);
                const auto processed = out[n];

                if (crossfade >= 1.0f)
                    out[n] = delayed;
                else if (crossfade > 0.0f)
                    out[n] = processed + (delayed - processed) * crossfade;
            }

            writeIndex = (writeIndex + 1) % G;
        }

        return true;
    }

    // Steady: the ring takes the input copy and, while bypassed, the output reads the ring one
    // delay behind. Done in runs between the ring's wrap points rather than sample by sample.
    for (int done = 0; done < numSamples;)
    {
        const auto r = (writeIndex + G - currentDelay) % G;
        const auto run = juce::jmin (numSamples - done, G - writeIndex, G - r);

        // Where the read run lies ahead of the write run it must see the old samples: read first.
        const auto readFirst = r > writeIndex;

        for (int j = 0; j < channels; ++j)
        {
            auto* ring = dryRing.getWritePointer (j);

            if (bypassed && readFirst)
                std::copy_n (ring + r, run, main.getWritePointer (j, done));

            std::copy_n (inputCopy.getReadPointer (j, done), run, ring + writeIndex);

            if (bypassed && ! readFirst)
                std::copy_n (ring + r, run, main.getWritePointer (j, done));
        }

        writeIndex = (writeIndex + run) % G;
        done += run;
    }

    return true;
}

} // namespace vorel
