#pragma once

#include "VorelProcessor.h"

#include <functional>

namespace vorel::test
{

/** A prepared processor with helpers to set parameters by real value and run signals through it
    in blocks, as a host does. */
class ProcessorRig
{
public:
    explicit ProcessorRig (double sampleRate = 48000.0, int blockSize = 512, int mainChannels = 2, int sidechainChannels = 0);

    void set (const juce::String& id, float realValue);
    void prepare();

    /** Runs a whole signal (main channels first, then sidechain channels) through in blocks of the
        given size (the prepared size by default) and returns the main output. */
    juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& input, int blockSize = 0,
                                  const std::function<void (int blockIndex)>& beforeBlock = {});

    VorelProcessor processor;
    double sampleRate;
    int blockSize;
    int mainChannels, sidechainChannels;
};

/** A sine of the given peak level in dBFS on every channel. */
juce::AudioBuffer<float> sine (int channels, int samples, double sampleRate, double frequency, double levelDb);

/** The largest absolute difference between two equally sized channels, after skipping the first samples. */
float maxDifference (const juce::AudioBuffer<float>& a, int channelA, const juce::AudioBuffer<float>& b, int channelB,
                     int skip = 0, int length = -1);

/** True when every sample is finite and no nonzero sample is subnormal. */
bool allFiniteAndNormal (const juce::AudioBuffer<float>& buffer);

} // namespace vorel::test
