#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace vorel
{

/** The bypass path: the untouched input, delayed by the reported latency so a bypass toggle lines
    up with the processed signal, crossfaded in and out over 15 ms. While the latency changes, the
    delay glides one sample per sample instead of jumping. */
class BypassDelayBuffers
{
public:
    /** Ring length that holds the longest latency the settings can report: 20 ms of look-ahead
        plus the 8x oversampler's latency. */
    static int ringLengthFor (double sampleRate, float latencyOf8x) noexcept;

    /** Sizes (allocating only when the size changes) and clears everything. */
    void prepare (double sampleRate, float latencyOf8x, int channels, int maximumBlockSize);

    /** Takes the block's scrubbed input before any processing; blocks are never longer than
        prepared. While the path is steady and not bypassed (the usual case) the input goes
        straight into the ring and apply has nothing left to do; otherwise it is copied for apply. */
    void captureInput (const juce::AudioBuffer<float>& main, int mainChannels, int numSamples, bool bypassed) noexcept;

    /** Crossfades the processed main channels with the delayed input. False when it left them as
        they were (the input went into the ring at capture), so what was checked of them holds. */
    bool apply (juce::AudioBuffer<float>& main, int mainChannels, int numSamples, bool bypassed) noexcept;

    /** The last reported latency: the delay the bypass path aims for. */
    std::atomic<int> latencyCopy { 0 };

    float getCrossfade() const noexcept { return crossfade; }
    int getCurrentDelay() const noexcept { return currentDelay; }
    int getRingLength() const noexcept { return ringLength; }
    int getPreparedChannels() const noexcept { return preparedChannels; }

private:
    juce::AudioBuffer<float> dryRing, inputCopy;
    int preparedChannels = 2;
    int ringLength = 1;
    int writeIndex = 0;
    float crossfade = 0.0f;
    float crossfadeStep = 0.001f;
    int currentDelay = 0;
    bool firstBlockDone = false;
    bool inputInRing = false; // this block's input is in the ring already
};

} // namespace vorel
