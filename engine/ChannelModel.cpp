#include "ChannelModel.h"

#include "ModelCurves.h"

#include <algorithm>
#include <cmath>

namespace vorel
{

namespace
{
    double clampKnob (double v) noexcept { return std::isfinite (v) ? std::clamp (v, 0.0, 1.0) : 0.5; }

    bool isUsableRate (double rate) noexcept { return std::isfinite (rate) && rate > 0.0; }
} // namespace

void ChannelModel::prepare (double sampleRate) noexcept
{
    // A host that prepares with no usable rate keeps the previous one: a zero or NaN rate would
    // turn every coefficient, and then the audio, into NaN.
    if (isUsableRate (sampleRate))
        detectorRate = sampleRate;

    updateTimeConstants();
    equaliser.setSampleRate (sampleRate);
    dcBlocker.setSampleRate (sampleRate);
    oversampledEqualiser.setSampleRate (sampleRate);

    equaliser.reset();
    oversampledEqualiser.reset();
    highPass.reset();
    oversampledHighPass.reset();
    resetBallistics();
    dcBlocker.reset();
}

void ChannelModel::setAttackRelease (double newAttackKnob, double newReleaseKnob) noexcept
{
    attackKnob = clampKnob (newAttackKnob);
    releaseKnob = clampKnob (newReleaseKnob);
    updateTimeConstants();
}

void ChannelModel::setDetectorRate (double rate) noexcept
{
    if (isUsableRate (rate))
        detectorRate = rate;

    updateTimeConstants();
}

void ChannelModel::updateTimeConstants() noexcept
{
    // A one-pole follower covers 63% of a step in timeMs.
    const auto coefficientFor = [this] (double timeMs) { return std::exp (-1.0 / (timeMs * 0.001 * detectorRate)); };
    const auto release = releaseShape (releaseKnob);

    attackCoefficient = coefficientFor (attackTimeMs (attackKnob));
    releaseCoefficient1 = coefficientFor (release.fastMs);
    releaseCoefficient2 = coefficientFor (release.slowMs);
    releaseBlend = release.fastWeight;
}

DetectorOutput ChannelModel::computeGainReduction (double x, const ChannelSettings& settings, bool oversampled) noexcept
{
    auto& hp = oversampled ? oversampledHighPass : highPass;
    auto& eq = oversampled ? oversampledEqualiser : equaliser;

    // An overflow upstream (a huge sample through the oversampler) must not poison the filter
    // memories for good: treat it as silence.
    if (! std::isfinite (x))
        x = 0.0;

    linkedFiltersRunning = false;
    const auto filtered = eq.processSample (hp.processSample (x));
    return followLevel (filtered, std::abs (filtered), settings);
}

LinkedDetectorOutput ChannelModel::computeLinkedGainReduction (double x0, double x1, const ChannelSettings& settings,
                                                               bool oversampled) noexcept
{
    auto& hp = oversampled ? oversampledHighPass : highPass;
    auto& eq = oversampled ? oversampledEqualiser : equaliser;

    if (! std::isfinite (x0))
        x0 = 0.0;

    if (! std::isfinite (x1))
        x1 = 0.0;

    // Channel 1's memory sat idle while this model ran one channel; starting it from channel 0's
    // keeps a signal that is the same on both sides free of a filter transient.
    if (! linkedFiltersRunning)
    {
        hp.copyState (0, 1);
        eq.copyState (0, 1);
        linkedFiltersRunning = true;
    }

    const auto filtered0 = eq.processSample (hp.processSample (x0, 0), 0);
    const auto filtered1 = eq.processSample (hp.processSample (x1, 1), 1);
    return { followLevel (filtered0, std::max (std::abs (filtered0), std::abs (filtered1)), settings), filtered1 };
}

DetectorOutput ChannelModel::followLevel (double filtered, double magnitude, const ChannelSettings& settings) noexcept
{
    // The floor keeps silence finite: -180 dB.
    const auto levelDb = 20.0 * std::log10 (magnitude + 1.0e-9);
    const auto staticReduction = staticCurveGainReduction (levelDb, settings.ratio, settings.revision);
    const auto target = limitedGainReduction (staticReduction, settings.grLimit);

    // Both followers attack together; on release the fast one recovers quickly while the slow one
    // holds what dense material built up, and the blend sets how much of each is heard.
    const auto attacking = target > gainReduction;
    const auto k1 = attacking ? attackCoefficient : releaseCoefficient1;
    const auto k2 = attacking ? attackCoefficient : releaseCoefficient2;
    follower1 = (follower1 - target) * k1 + target;
    follower2 = (follower2 - target) * k2 + target;
    gainReduction = (follower1 - follower2) * releaseBlend + follower2;

    return { filtered, gainReduction, staticReduction - target };
}

bool ChannelModel::isFinite() const noexcept
{
    return std::isfinite (follower1) && std::isfinite (follower2) && std::isfinite (gainReduction)
           && highPass.isFinite() && oversampledHighPass.isFinite() && equaliser.isFinite()
           && oversampledEqualiser.isFinite() && dcBlocker.isFinite();
}

void ChannelModel::resetState() noexcept
{
    highPass.reset();
    oversampledHighPass.reset();
    equaliser.reset();
    oversampledEqualiser.reset();
    dcBlocker.reset();
    resetBallistics();
}

void ChannelModel::resetBallistics() noexcept
{
    follower1 = 0.0;
    follower2 = 0.0;
    gainReduction = 0.0;
}

} // namespace vorel
