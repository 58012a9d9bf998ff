#pragma once

// The array stages of one channel that the signal path's stages run, and the helpers they share.
// Each product is rounded to float once, in the order written: the golden renders hold these bits.

#include "ChannelModel.h"
#include "FiniteCheck.h"
#include "VectorMath.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace vorel::arrayStages
{

/** A smoother's next values; a settled one fills its constant. */
template <typename T>
void fillSmoothed (juce::SmoothedValue<float>& smoother, T* values, int length) noexcept
{
    if (! smoother.isSmoothing())
    {
        std::fill_n (values, length, (T) smoother.getTargetValue());
        return;
    }

    for (int i = 0; i < length; ++i)
        values[i] = (T) smoother.getNextValue();
}

/** True when a sample had to be replaced. */
inline bool scrub (float* const* channels, int numChannels, int numSamples) noexcept
{
    bool any = false;

    for (int c = 0; c < numChannels; ++c)
        any = scrubNonFinite (channels[c], numSamples) || any;

    return any;
}

/** A channel's peak and squares once every non-finite sample in it is scrubbed. Summed in double,
    where no float squared overflows, the squares are finite exactly when every sample is: the
    measuring pass finds what needs scrubbing, and a second runs only when something did. */
inline PeakAndSquares measureScrubbed (float* samples, int numSamples) noexcept
{
    const auto measured = peakAndSquares (samples, numSamples);

    if (std::isfinite (measured.squares))
        return measured;

    scrubNonFinite (samples, numSamples);
    return peakAndSquares (samples, numSamples);
}

/** A per-sample value of a stage: one that holds for the stretch, or one per sample. A stage is
    written once over these, so the settled case (constants, the usual one) and the gliding one
    run the same arithmetic, bit for bit. */
template <typename T>
struct Constant
{
    T value;
    T operator[] (int) const noexcept { return value; }
};

template <typename T>
struct PerSample
{
    const T* values;
    T operator[] (int i) const noexcept { return values[i]; }
};

/** detectorInput = delayedDetector x inputGain. */
template <typename InputGain>
void gainDetectorInput (const float* delayedDetector, InputGain inputGain, double* detectorInput, int length) noexcept
{
    for (int i = 0; i < length; ++i)
        detectorInput[i] = delayedDetector[i] * inputGain[i];
}

/** audio = delayedAudio x inputGain x gain x outputGain; dry = delayedAudio. The delayed audio may
    be the audio itself (no look-ahead): each sample is read before it is written. */
template <typename InputGain, typename OutputGain>
void applyGains (const float* delayedAudio, InputGain inputGain, const double* gain, OutputGain outputGain, float* audio,
                 float* dry, int length) noexcept
{
    for (int i = 0; i < length; ++i)
    {
        const auto delayed = delayedAudio[i];
        audio[i] = (float) (delayed * inputGain[i] * gain[i] * outputGain[i]);
        dry[i] = delayed;
    }
}

/** The same without the reduction, which the oversampled detector applies later. */
template <typename InputGain, typename OutputGain>
void applyChannelGains (const float* delayedAudio, InputGain inputGain, OutputGain outputGain, float* audio, float* dry,
                        int length) noexcept
{
    for (int i = 0; i < length; ++i)
    {
        const auto delayed = delayedAudio[i];
        audio[i] = (float) (delayed * inputGain[i] * outputGain[i]);
        dry[i] = delayed;
    }
}

inline void applyReduction (const double* gain, float* audio, int length) noexcept
{
    for (int i = 0; i < length; ++i)
        audio[i] = (float) (audio[i] * gain[i]);
}

template <typename From, typename To>
void convert (const From* from, To* to, int length) noexcept
{
    for (int i = 0; i < length; ++i)
        to[i] = (To) from[i];
}

/** wet = (1 - mix) x dry + DC-blocked wet x mix, for one or two channels. Each channel's blocker
    is a recurrence of its own: both run in one loop, so one computes while the other waits. */
template <typename Mix0, typename Mix1>
void blockDcAndMix (ChannelModel& model0, ChannelModel& model1, float* wet0, float* wet1, const float* dry0, const float* dry1,
                    Mix0 mix0, Mix1 mix1, int length) noexcept
{
    if (wet1 == nullptr)
    {
        for (int i = 0; i < length; ++i)
            wet0[i] = (1.0f - mix0[i]) * dry0[i] + (float) model0.blockDc ((double) wet0[i]) * mix0[i];

        return;
    }

    for (int i = 0; i < length; ++i)
    {
        const auto y0 = (float) model0.blockDc ((double) wet0[i]);
        const auto y1 = (float) model1.blockDc ((double) wet1[i]);
        wet0[i] = (1.0f - mix0[i]) * dry0[i] + y0 * mix0[i];
        wet1[i] = (1.0f - mix1[i]) * dry1[i] + y1 * mix1[i];
    }
}

/** The output level (trim times fade), and mid and side back to left and right. */
template <typename Level>
void applyOutputLevel (float* audio0, float* audio1, bool midSide, Level level, int length) noexcept
{
    if (midSide)
    {
        for (int i = 0; i < length; ++i)
        {
            const auto mid = audio0[i], side = audio1[i];
            audio0[i] = (mid + side) * level[i];
            audio1[i] = (mid - side) * level[i];
        }

        return;
    }

    for (auto* audio : { audio0, audio1 })
        if (audio != nullptr)
            for (int i = 0; i < length; ++i)
                audio[i] *= level[i];
}

} // namespace vorel::arrayStages
