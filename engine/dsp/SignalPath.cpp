// The compressor's audio path as one object. This unit prepares it, answers for its latency and
// runs a block: the block's setup once (SignalPathBlockSetup.cpp), then its slices through one of
// the flows (SignalPathFlows.cpp) made of the stages (SignalPathStages.cpp).

#include "SignalPath.h"

#include "NoDenormals.h"

#include <xsimd/xsimd.hpp>

#include <cmath>

namespace vorel
{

namespace
{
/** A view of some channels of a buffer, without allocating (up to 32 channels). */
juce::AudioBuffer<float> sliceOf (juce::AudioBuffer<float>& buffer, int start, int length)
{
    return { buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length };
}
} // namespace

SignalPath::SignalPath() = default;

//==============================================================================
void SignalPath::prepare (double fs, int blockSize, int mainChannels, const SignalPathSettings& settings, int longestSlice)
{
    sampleRate = fs;
    sliceLength = juce::jlimit (1, juce::jmax (1, longestSlice), blockSize);
    const auto channels = juce::jmax (1, mainChannels);

    for (auto& model : models)
    {
        model.prepare (fs);
        model.setSaturation (settings.setA.drive, settings.setA.bias); // drive is global: set A carries it
    }

    smoothers.prepare (fs, settings.setA, settings.setB, settings.inputTrim, settings.outputTrim);

    // Every factor stays prepared, so the oversampling switch never allocates on the audio thread.
    for (int index = 1; index < numOversamplingIndices; ++index)
    {
        mainOversamplers.prepare (index, sliceLength);
        detectorOversamplers.prepare (index, sliceLength);
    }

    if (dryBuffer.getNumSamples() != sliceLength || dryBuffer.getNumChannels() != 2)
        dryBuffer.setSize (2, sliceLength);

    if (detectorBuffer.getNumSamples() != sliceLength || detectorBuffer.getNumChannels() != 2)
        detectorBuffer.setSize (2, sliceLength);

    lastDetectorRate = fs;
    lastOversampledDetectorRate = 0.0;
    lastDetectorOversampled = false;

    oversamplingSwitch.reset (settings.oversamplingIndex, settings.detectorOversampled ? 1 : 0);

    lookLines.prepare (fs);
    setLookTimes (settings.lookAheadSamples, settings.lookBehindSamples);
    bypassBuffers.prepare (fs, mainOversamplers.latency[3].load(), channels, sliceLength);
    setBypassDelay (latencyFor (settings.oversamplingIndex));
    prepared = true;
}

bool SignalPath::setLookTimes (int aheadSamples, int behindSamples) noexcept
{
    // Every block stores the times it reads; a store that changes nothing is left out, since an
    // exchange (and a sequentially consistent store) is a locked instruction on this processor.
    if (lookLines.behindSamples.load (std::memory_order_relaxed) != behindSamples)
        lookLines.behindSamples.store (behindSamples);

    if (lookLines.aheadSamples.load (std::memory_order_relaxed) == aheadSamples)
        return false;

    return lookLines.aheadSamples.exchange (aheadSamples) != aheadSamples;
}

float SignalPath::getMainOversamplerLatency (int index) const noexcept
{
    return index > 0 && index < numOversamplingIndices ? mainOversamplers.latency[(size_t) index].load() : 0.0f;
}

int SignalPath::latencyFor (int oversamplingIndex) const noexcept
{
    return (int) std::lround (getMainOversamplerLatency (oversamplingIndex)) + lookLines.aheadSamples.load();
}

//==============================================================================
SignalPathResults SignalPath::process (const SignalPathSettings& settings, juce::AudioBuffer<float>& main,
                                       juce::AudioBuffer<float>& sidechain) noexcept
{
    NoDenormals noDenormals;
    SignalPathResults results;

    // Before the first preparation nothing is sized for audio: the buffer stays as it came.
    if (! prepared)
        return results;

    Routing routing;
    const auto N = main.getNumSamples();
    routing.mainChannels = main.getNumChannels();
    routing.channels = juce::jmin (routing.mainChannels, 2);

    if (N == 0 || routing.channels == 0)
        return results;

    // Once a block, whatever its length: the oversampling switch times its fade-out to the
    // block's end, and every glide moves per sample from targets set here.
    readRouting (routing, settings, sidechain);
    applyModeChanges (routing, settings, N, results);
    setTargetsAndCoefficients (routing, settings);

    Measures measures;
    measures.capture = settings.capture;
    measures.captureIndex = settings.capture != nullptr ? settings.capture->writeIndex.load (std::memory_order_relaxed)
                                                              & (DetectorCaptureRing::ringLength - 1)
                                                        : 0;

    // A block longer than the buffers runs in slices of their length.
    if (N <= sliceLength)
    {
        processSlice (routing, Slice { N, true }, main, sidechain, measures);
    }
    else
    {
        for (int start = 0; start < N; start += sliceLength)
        {
            const auto length = juce::jmin (sliceLength, N - start);
            auto mainSlice = sliceOf (main, start, length);
            auto sidechainSlice = sliceOf (sidechain, start, length);
            processSlice (routing, Slice { length, start + length == N }, mainSlice, sidechainSlice, measures);
        }
    }

    results.processed = true;

    results.inputPeak = measures.inputPeak;
    results.outputPeak = measures.outputPeak;
    results.gainReductionDb = measures.gainReduction;
    results.limitAmountDb = measures.limitAmount;

    // Both channels' root mean squares in one division and one root each (correctly rounded, as
    // std::sqrt of the quotient): four of each, one after another, were a stall at small blocks.
    using Pair = xsimd::batch<double, xsimd::sse2>;
    const Pair frames ((double) N);
    xsimd::sqrt (Pair::load_unaligned (measures.inputSquares.data()) / frames).store_unaligned (results.inputRms.data());
    xsimd::sqrt (Pair::load_unaligned (measures.outputSquares.data()) / frames).store_unaligned (results.outputRms.data());

    results.wantedLatency = latencyFor (settings.oversamplingIndex);
    return results;
}

void SignalPath::recoverFromNonFinite() noexcept
{
    for (auto& model : models)
        if (! model.isFinite())
            model.resetState();

    if (! lookLines.isFinite())
        lookLines.clear();

    mainOversamplers.reset (oversamplingSwitch.currentIndex);
    detectorOversamplers.reset (oversamplingSwitch.currentIndex);
}

} // namespace vorel
