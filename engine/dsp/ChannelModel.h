#pragma once

#include "ChannelSettings.h"
#include "DcBlocker.h"
#include "Saturator.h"
#include "SidechainEq.h"
#include "SidechainHighPass.h"
#include "VectorMath.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vorel
{

/** One channel's compressor: sidechain filters at the base and the oversampled rate, static curve,
    GR limit and program-dependent ballistics, plus the saturator and DC blocker the signal path
    runs on this channel's audio.

    Only the signal path's prepare and process touch it, through the operations below; its parts
    are read-only from outside, so their state only moves the way the model moves it. */
class ChannelModel
{
public:
    ChannelModel() = default;

    /** Detector at the new rate, fresh filter memories, ballistics at rest. Coefficients and the
        enabled and active flags are left as they are. */
    void prepare (double sampleRate) noexcept;

    /** Stores both knobs (held to 0..1) and recomputes the time constants. */
    void setAttackRelease (double attackKnob, double releaseKnob) noexcept;

    /** The rate at which the detector runs (the base or the oversampled rate); recomputes the time
        constants, which depend on it. */
    void setDetectorRate (double rate) noexcept;

    /** Coefficients from the knobs at the current detector rate. At most once per block. */
    void updateTimeConstants() noexcept;

    /** The sidechain filters' corners and bands from a channel set, for the base-rate filters or
        for the oversampled ones (while the detector runs oversampled) at the rate given. Unchanged
        values leave the filters as they are. */
    void setDetectorFilters (const ChannelSettings& settings, double baseRate) noexcept;
    void setOversampledDetectorFilters (const ChannelSettings& settings, double oversampledRate) noexcept;

    /** The rate the oversampled filters run at; they start from silence at it. */
    void setOversampledFilterRate (double rate) noexcept;

    /** Clears the memories of one set of filters (the oversampled or the base-rate one), as when
        it takes over from the other. */
    void restartFilters (bool oversampled) noexcept;

    /** The detector from rest: both sets of filters and the ballistics, as when the channel
        starts to be used. */
    void restartDetector() noexcept;

    //==============================================================================
    // The output stage's pieces of this channel.

    /** Drive and bias at once (preparation), or gliding there over rampSamples (every block). */
    void setSaturation (double drive, double bias) noexcept { saturator.setDriveAndBias (drive, bias); }
    void glideSaturation (double drive, double bias, int rampSamples) noexcept
    {
        saturator.setTargetDriveAndBias (drive, bias, rampSamples);
    }

    void saturate (float* audio, int numSamples) noexcept { saturator.processBlock (audio, numSamples); }

    /** One sample through the DC blocker. */
    double blockDc (double x) noexcept { return dcBlocker.processSample (x); }

    //==============================================================================
    // The detector's stages over a run of samples; the signal path calls them in this order.

    /** Sidechain filters (the oversampled set when asked); a non-finite input reads as silence. */
    void filterDetector (const double* input, double* filtered, int numSamples, bool oversampled) noexcept;

    /** Linked stereo: each channel through the filters with its own memory. */
    void filterLinkedDetector (const double* input0, const double* input1, double* filtered0, double* filtered1, int numSamples,
                               bool oversampled) noexcept;

    /** Level, static curve and GR limit of each magnitude: the reduction the followers aim at, and
        how much the limit took off. Pure: reads the settings and the constant tables only. */
    static void staticGainReduction (const double* magnitude, double* target, double* limitAmount, int numSamples,
                                     const ChannelSettings& settings) noexcept;

    /** The same with the curve's constants worked out already (curveConstantsOf), as the signal
        path keeps them while the settings hold. */
    static void staticGainReduction (const double* magnitude, double* target, double* limitAmount, int numSamples,
                                     const CurveConstants& curve) noexcept;

    /** The constants of the static curve and GR limit the settings choose. */
    static CurveConstants curveConstantsOf (const ChannelSettings& settings) noexcept;

    /** Program-dependent attack and release towards each target: the gain reduction heard. */
    void followBallistics (const double* target, double* gainReductionDb, int numSamples) noexcept;

    /** Zeroes both followers and the gain reduction, as when the channel starts to be used. */
    void resetBallistics() noexcept;

    /** False when any memory of the channel (filters at both rates, followers, DC blocker) holds
        an infinity or NaN, which it would otherwise keep for good. */
    bool isFinite() const noexcept;

    /** Clears every memory (filters, followers, DC blocker); coefficients and knobs stay. */
    void resetState() noexcept;

    double getDetectorRate() const noexcept { return detectorRate; }
    double getAttackKnob() const noexcept { return attackKnob; }
    double getReleaseKnob() const noexcept { return releaseKnob; }
    double getAttackCoefficient() const noexcept { return attackCoefficient; }
    double getReleaseCoefficient1() const noexcept { return releaseCoefficient1; }
    double getReleaseCoefficient2() const noexcept { return releaseCoefficient2; }
    double getReleaseBlend() const noexcept { return releaseBlend; }
    double getGainReduction() const noexcept { return gainReduction; }
    double getFollower1() const noexcept { return follower1; }
    double getFollower2() const noexcept { return follower2; }

    const Saturator& getSaturator() const noexcept { return saturator; }
    const SidechainHighPass& getHighPass (bool oversampled) const noexcept
    {
        return oversampled ? oversampledHighPass : highPass;
    }
    const SidechainEq& getEqualiser (bool oversampled) const noexcept { return oversampled ? oversampledEqualiser : equaliser; }
    const DcBlocker& getDcBlocker() const noexcept { return dcBlocker; }

private:
    void prepareLinkedFilters (bool oversampled) noexcept;

    double detectorRate = 48000.0;
    double attackKnob = 0.5;
    double releaseKnob = 0.5;
    double attackCoefficient = 0.0;
    double releaseCoefficient1 = 0.0;
    double releaseCoefficient2 = 0.0;
    double releaseBlend = 1.0;
    double gainReduction = 0.0;
    double follower1 = 0.0;
    double follower2 = 0.0;
    bool linkedFiltersRunning = false; // whether channel 1's filter memory follows the signal
    bool timeConstantsCurrent = false; // the coefficients follow the knobs and the detector rate

    Saturator saturator;
    SidechainHighPass highPass, oversampledHighPass;
    SidechainEq equaliser, oversampledEqualiser;
    DcBlocker dcBlocker;
};

} // namespace vorel
