// What happens once a block, before its first slice: the routing the settings choose, the mode
// changes (set B's detector, the look times, the oversampling switch, the detector's rate and
// which filters run) and the targets and coefficients every stage then runs with.

#include "SignalPath.h"

#include <cmath>

namespace vorel
{

void SignalPath::readRouting (Routing& routing, const SignalPathSettings& settings,
                              const juce::AudioBuffer<float>& sidechain) const noexcept
{
    const auto K = routing.channels;
    routing.midSide = K >= 2 && settings.stereoMode == StereoMode::midSide;
    routing.dual = K >= 2 && usesBothSets (settings.stereoMode);
    routing.summed = settings.summedSidechain;
    routing.externalChannels = sidechain.getNumChannels();
    routing.external = routing.externalChannels > 0 && settings.externalSidechain;
    routing.listen = settings.listen;
    routing.bypassed = settings.bypass;
}

void SignalPath::applyModeChanges (Routing& routing, const SignalPathSettings& settings, int blockLength,
                                   SignalPathResults& results) noexcept
{
    auto& modelB = models[1];

    // Set B's detector starts from rest when the channels split.
    if (routing.dual && ! lastBlockDual)
    {
        modelB.restartDetector();
    }

    lastBlockDual = routing.dual;

    // A new look-ahead moves the latency, and the bypass delay follows it at once.
    if (setLookTimes (settings.lookAheadSamples, settings.lookBehindSamples))
    {
        setBypassDelay (latencyFor (settings.oversamplingIndex));
        results.latencyChanged = true;
    }

    lookLines.setBlockDelays (lookLines.aheadSamples.load (std::memory_order_relaxed),
                              lookLines.behindSamples.load (std::memory_order_relaxed));

    // Oversampling switch: changes fade out at the end of a block, switch at the next, fade back in.
    const auto fs = sampleRate;

    if (! routing.listen)
    {
        if (oversamplingSwitch.control (settings.oversamplingIndex, settings.detectorOversampled ? 1 : 0, blockLength,
                                        1.0f / (float) OversamplingSwitch::fadeLength (fs)))
        {
            mainOversamplers.reset (oversamplingSwitch.currentIndex);
            detectorOversamplers.reset (oversamplingSwitch.currentIndex);
        }
    }

    const auto osIndex = routing.oversamplingIndex = oversamplingSwitch.currentIndex;
    const auto detectorOversampled = routing.detectorOversampled =
        ! routing.listen && oversamplingSwitch.currentDetectorOs != 0 && osIndex > 0 && mainOversamplers.get (osIndex) != nullptr;
    const auto detectorRate = detectorOversampled ? (1 << osIndex) * fs : fs;

    if (detectorRate != lastDetectorRate || std::isnan (detectorRate) || std::isnan (lastDetectorRate))
    {
        for (auto& model : models)
            model.setDetectorRate (detectorRate);

        lastDetectorRate = detectorRate;
    }

    // The oversampled filters start from silence at a new rate, and whichever set of filters takes
    // over from the other starts from silence too.
    if (detectorOversampled && detectorRate != lastOversampledDetectorRate)
    {
        for (auto& model : models)
            model.setOversampledFilterRate (detectorRate);

        lastOversampledDetectorRate = detectorRate;
    }

    if (detectorOversampled != lastDetectorOversampled)
    {
        for (auto& model : models)
            model.restartFilters (detectorOversampled);

        lastDetectorOversampled = detectorOversampled;
    }
}

void SignalPath::setTargetsAndCoefficients (const Routing& routing, const SignalPathSettings& settings) noexcept
{
    const auto& setA = settings.setA;
    const auto& setForB = routing.dual ? settings.setB : setA;

    // Every setter below leaves things as they are when handed what it last took, so a block
    // that reads what the last one applied changes nothing here.
    curves = { ChannelModel::curveConstantsOf (setA), ChannelModel::curveConstantsOf (settings.setB) };

    smoothers.setTargets (setA, setForB, settings.inputTrim, settings.outputTrim);

    const auto fs = sampleRate;
    const auto setCoefficients = [&] (ChannelModel& model, const ChannelSettings& set)
    {
        model.setDetectorFilters (set, fs);
        model.setAttackRelease (set.attack, set.release);

        if (routing.detectorOversampled)
            model.setOversampledDetectorFilters (set, lastOversampledDetectorRate);
    };

    setCoefficients (models[0], setA);

    // Drive and bias glide over 20 ms of the rate the saturator runs at (the oversampled one when a
    // factor is active), as the gains glide, so automating them or the revision adds no zipper.
    const auto osIndex = routing.oversamplingIndex;
    const auto saturatorRate = mainOversamplers.get (osIndex) != nullptr ? (1 << osIndex) * fs : fs;
    const auto saturatorRamp = (int) (0.02 * saturatorRate);

    for (auto& model : models)
        model.glideSaturation (setA.drive, setA.bias, saturatorRamp);

    if (routing.dual)
        setCoefficients (models[1], settings.setB);
}

} // namespace vorel
