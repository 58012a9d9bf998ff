#include "ChannelModel.h"

#include "ModelCurves.h"
#include "VectorMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace vorel
{

namespace
{
double clampKnob (double v) noexcept
{
    return std::isfinite (v) ? std::clamp (v, 0.0, 1.0) : 0.5;
}

bool isUsableRate (double rate) noexcept
{
    return std::isfinite (rate) && rate > 0.0;
}

/** The detector with every filter out of the path: each sample as it is, a non-finite one as
        silence. Written without a branch so it runs a vector at a time. */
void passFiniteSamples (const double* input, double* output, int numSamples) noexcept
{
    constexpr auto largest = std::numeric_limits<double>::max();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = input[i];
        output[i] = (x >= -largest && x <= largest) ? x : 0.0;
    }
}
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
    const auto attack = clampKnob (newAttackKnob), release = clampKnob (newReleaseKnob);

    // Called every block: the three exponentials are only worked out again when a knob moved.
    if (timeConstantsCurrent && attack == attackKnob && release == releaseKnob)
        return;

    attackKnob = attack;
    releaseKnob = release;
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

    timeConstantsCurrent = true;
    attackCoefficient = coefficientFor (attackTimeMs (attackKnob));
    releaseCoefficient1 = coefficientFor (release.fastMs);
    releaseCoefficient2 = coefficientFor (release.slowMs);
    releaseBlend = release.fastWeight;
}

void ChannelModel::filterDetector (const double* input, double* filtered, int numSamples, bool oversampled) noexcept
{
    auto& hp = oversampled ? oversampledHighPass : highPass;
    auto& eq = oversampled ? oversampledEqualiser : equaliser;
    linkedFiltersRunning = false;

    if (! hp.isEnabled() && ! eq.isAnyBandActive())
    {
        passFiniteSamples (input, filtered, numSamples);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        // An overflow upstream (a huge sample through the oversampler) must not poison the filter
        // memories for good: treat it as silence.
        const auto x = std::isfinite (input[i]) ? input[i] : 0.0;
        filtered[i] = eq.processSample (hp.processSample (x));
    }
}

void ChannelModel::prepareLinkedFilters (bool oversampled) noexcept
{
    // Channel 1's memory sat idle while this model ran one channel; starting it from channel 0's
    // keeps a signal that is the same on both sides free of a filter transient.
    if (! linkedFiltersRunning)
    {
        (oversampled ? oversampledHighPass : highPass).copyState (0, 1);
        (oversampled ? oversampledEqualiser : equaliser).copyState (0, 1);
        linkedFiltersRunning = true;
    }
}

void ChannelModel::filterLinkedDetector (const double* input0, const double* input1, double* filtered0, double* filtered1,
                                         int numSamples, bool oversampled) noexcept
{
    auto& hp = oversampled ? oversampledHighPass : highPass;
    auto& eq = oversampled ? oversampledEqualiser : equaliser;
    prepareLinkedFilters (oversampled);

    if (! hp.isEnabled() && ! eq.isAnyBandActive())
    {
        passFiniteSamples (input0, filtered0, numSamples);
        passFiniteSamples (input1, filtered1, numSamples);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x0 = std::isfinite (input0[i]) ? input0[i] : 0.0;
        const auto x1 = std::isfinite (input1[i]) ? input1[i] : 0.0;
        filtered0[i] = eq.processSample (hp.processSample (x0, 0), 0);
        filtered1[i] = eq.processSample (hp.processSample (x1, 1), 1);
    }
}

CurveConstants ChannelModel::curveConstantsOf (const ChannelSettings& settings) noexcept
{
    return curveConstantsFor (staticCurveFor (settings.ratio, settings.revision), settings.grLimit);
}

void ChannelModel::staticGainReduction (const double* magnitude, double* target, double* limitAmount, int numSamples,
                                        const ChannelSettings& settings) noexcept
{
    staticGainReduction (magnitude, target, limitAmount, numSamples, curveConstantsOf (settings));
}

void ChannelModel::staticGainReduction (const double* magnitude, double* target, double* limitAmount, int numSamples,
                                        const CurveConstants& curve) noexcept
{
    constexpr int stretch = 256;
    std::array<float, stretch> levels;

    for (int start = 0; start < numSamples; start += stretch)
    {
        const auto n = std::min (stretch, numSamples - start);

        for (int i = 0; i < n; ++i)
            levels[(size_t) i] = (float) magnitude[start + i];

        // 20 log10 (magnitude + 1e-9) in float, a vector at a time; the floor keeps silence
        // finite at -180 dB.
        levelsDb (levels.data(), levels.data(), n);
        staticGainReductions (levels.data(), target + start, limitAmount + start, n, curve);
    }
}

void ChannelModel::followBallistics (const double* target, double* gainReductionDb, int numSamples) noexcept
{
    auto f1 = follower1, f2 = follower2, reduction = gainReduction;
    const auto attack = attackCoefficient, release1 = releaseCoefficient1, release2 = releaseCoefficient2;
    const auto blend = releaseBlend;

    for (int i = 0; i < numSamples; ++i)
    {
        // Both followers attack together; on release the fast one recovers quickly while the slow
        // one holds what dense material built up, and the blend sets how much of each is heard.
        // Each follower's next value is worked out for attack and for release before the
        // comparison with the last reduction picks one: the recurrence then waits only on that.
        const auto t = target[i];
        const auto d1 = f1 - t, d2 = f2 - t;
        const auto attack1 = d1 * attack + t, release1Next = d1 * release1 + t;
        const auto attack2 = d2 * attack + t, release2Next = d2 * release2 + t;
        const auto attacking = t > reduction;
        f1 = attacking ? attack1 : release1Next;
        f2 = attacking ? attack2 : release2Next;
        reduction = (f1 - f2) * blend + f2;
        gainReductionDb[i] = reduction;
    }

    follower1 = f1;
    follower2 = f2;
    gainReduction = reduction;
}

void ChannelModel::setDetectorFilters (const ChannelSettings& settings, double baseRate) noexcept
{
    highPass.setCutoff (baseRate, settings.scHpfFrequency);
    equaliser.update (settings.eqFrequency, settings.eqGainDb, settings.eqQ);
}

void ChannelModel::setOversampledDetectorFilters (const ChannelSettings& settings, double oversampledRate) noexcept
{
    oversampledHighPass.setCutoff (oversampledRate, settings.scHpfFrequency);
    oversampledEqualiser.update (settings.eqFrequency, settings.eqGainDb, settings.eqQ);
}

void ChannelModel::setOversampledFilterRate (double rate) noexcept
{
    oversampledEqualiser.setSampleRate (rate);
    restartFilters (true);
}

void ChannelModel::restartFilters (bool oversampled) noexcept
{
    (oversampled ? oversampledHighPass : highPass).reset();
    (oversampled ? oversampledEqualiser : equaliser).reset();
}

void ChannelModel::restartDetector() noexcept
{
    resetBallistics();
    restartFilters (false);
    restartFilters (true);
}

bool ChannelModel::isFinite() const noexcept
{
    return std::isfinite (follower1) && std::isfinite (follower2) && std::isfinite (gainReduction) && highPass.isFinite()
           && oversampledHighPass.isFinite() && equaliser.isFinite() && oversampledEqualiser.isFinite() && dcBlocker.isFinite();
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
