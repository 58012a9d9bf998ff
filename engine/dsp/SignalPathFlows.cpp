// A slice's way through the stages (SignalPathStages.cpp): its input taken and metered, then one
// of three flows, then the bypass and the last check for anything non-finite. Each flow is the
// list of its stages; the detector's ones run a stretch at a time over the slice.

#include "SignalPath.h"

#include "SignalPathArrayStages.h"

namespace vorel
{

void SignalPath::processSlice (const Routing& routing, const Slice& slice, juce::AudioBuffer<float>& main,
                               juce::AudioBuffer<float>& sidechain, Measures& measures) noexcept
{
    const auto N = slice.numSamples;
    auto* const* audio = main.getArrayOfWritePointers();
    const auto* const* sidechainIn = sidechain.getArrayOfReadPointers();

    std::array<PeakAndSquares, 2> inputMeasured;
    takeInput (routing, slice, main, sidechain, inputMeasured);
    trimAndEncodeInput (routing, slice, audio, inputMeasured);
    meterInput (routing, inputMeasured, measures);

    auto outputFinite = false;

    if (routing.listen)
        outputFinite = listenToDetector (routing, slice, main, sidechainIn, measures);
    else if (routing.detectorOversampled)
        outputFinite = compressWithOversampledDetector (routing, slice, audio, sidechainIn, measures);
    else
        outputFinite = compressAtBaseRate (routing, slice, audio, sidechainIn, measures);

    if (measures.capture != nullptr)
        measures.capture->writeIndex.store (measures.captureIndex, std::memory_order_relaxed);

    const auto bypassWrote = bypassBuffers.apply (main, routing.mainChannels, N, routing.bypassed);

    // An overflow anywhere in the path must neither leave it nor stay in a memory for good. The
    // output meter's pass already proved every channel finite, unless the bypass wrote after it.
    if ((bypassWrote || ! outputFinite || routing.channels != routing.mainChannels)
        && arrayStages::scrub (audio, routing.mainChannels, N))
        recoverFromNonFinite();
}

bool SignalPath::compressAtBaseRate (const Routing& routing, const Slice& slice, float* const* audio,
                                     const float* const* sidechain, Measures& measures) noexcept
{
    for (int start = 0; start < slice.numSamples; start += stretchLength)
    {
        const auto length = juce::jmin (stretchLength, slice.numSamples - start);
        const auto delayed = readLookLines (routing, audio, sidechain, start, length);
        const auto gains = smoothChannelGains (routing, length);
        gainDetectorInputs (delayed, gains, length);
        detect (routing, length, false);
        captureAndMeasure (routing, measures, start, length, 1);
        gainsOfReduction (routing, length);
        applyGainsAndReduction (routing, delayed, gains, audio, start, length);
    }

    if (auto* oversampler = mainOversamplers.get (routing.oversamplingIndex))
    {
        const auto upsampled = upsample (*oversampler, routing, slice, audio);
        saturate (routing, upsampled.channels.data(), upsampled.numSamples);
        downsample (*oversampler, routing, slice, audio);
    }
    else
    {
        saturate (routing, audio, slice.numSamples);
    }

    return finishOutput (routing, slice, audio, measures);
}

bool SignalPath::compressWithOversampledDetector (const Routing& routing, const Slice& slice, float* const* audio,
                                                  const float* const* sidechain, Measures& measures) noexcept
{
    // Only the detector's input is kept at the base rate, and the audio takes the channel gains
    // alone: the reduction follows the oversampled detector and applies to the oversampled audio.
    for (int start = 0; start < slice.numSamples; start += stretchLength)
    {
        const auto length = juce::jmin (stretchLength, slice.numSamples - start);
        const auto delayed = readLookLines (routing, audio, sidechain, start, length);
        const auto gains = smoothChannelGains (routing, length);
        gainDetectorInputs (delayed, gains, length);
        keepDetectorInput (start, length);
        applyChannelGains (routing, delayed, gains, audio, start, length);
    }

    // The block's setup runs the detector oversampled only where the main oversampler exists.
    auto& oversampler = *mainOversamplers.get (routing.oversamplingIndex);
    const auto upsampled = upsample (oversampler, routing, slice, audio);
    detectOversampled (routing, slice, measures, upsampled);
    saturate (routing, upsampled.channels.data(), upsampled.numSamples);
    downsample (oversampler, routing, slice, audio);
    return finishOutput (routing, slice, audio, measures);
}

bool SignalPath::listenToDetector (const Routing& routing, const Slice& slice, juce::AudioBuffer<float>& main,
                                   const float* const* sidechain, Measures& measures) noexcept
{
    auto* const* audio = main.getArrayOfWritePointers();

    for (int start = 0; start < slice.numSamples; start += stretchLength)
    {
        const auto length = juce::jmin (stretchLength, slice.numSamples - start);
        const auto delayed = readLookLines (routing, audio, sidechain, start, length);
        const auto gains = smoothChannelGains (routing, length);
        gainDetectorInputs (delayed, gains, length);
        detect (routing, length, false);
        captureAndMeasure (routing, measures, start, length, 1);
        playFilteredDetector (routing, audio, start, length);
    }

    meterListenOutput (routing, slice, main, measures);

    // Not measured for finiteness: the slice's last check scrubs what it must.
    return false;
}

} // namespace vorel
