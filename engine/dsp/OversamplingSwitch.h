#pragma once

namespace vorel
{

/** Changes of the oversampling factor (or of detector oversampling) never happen under running
    audio: the output fades out, the switch happens at the start of the next block, and the output
    fades back in.

    The fade-out is timed to end on the last sample of a block: it holds full level until the block
    has just the fade's length left, so the switch and the fade-in follow at once. Silence then
    lasts a sample or two at any block size, where a fade that ran from the top of the block would
    leave the rest of a long block silent. */
struct OversamplingSwitch
{
    enum State
    {
        idle = 0,
        fadingOut = 1,
        fadingIn = 2
    };

    int state = idle;
    float fadeGain = 1.0f;
    int currentIndex = 0, pendingIndex = 0;
    bool fadedOut = false;
    int currentDetectorOs = 0, pendingDetectorOs = 0;
    int holdSamples = 0; // samples of this block that keep the fade-out's gain before it moves on

    void reset (int index, int detectorOs) noexcept
    {
        currentIndex = pendingIndex = index;
        currentDetectorOs = pendingDetectorOs = detectorOs;
        state = idle;
        fadeGain = 1.0f;
        fadedOut = false;
        holdSamples = 0;
    }

    /** Start-of-block control for a block of numSamples whose fade moves by step per sample.
        Returns true when the switch committed to a new index this block, so the caller resets that
        index's filters. */
    bool control (int desiredIndex, int desiredDetectorOs, int numSamples, float step) noexcept
    {
        bool committed = false;

        if (fadedOut)
        {
            currentIndex = pendingIndex;
            currentDetectorOs = pendingDetectorOs;
            fadedOut = false;
            state = fadingIn;
            committed = true;
        }

        if (state == idle && (desiredIndex != currentIndex || desiredDetectorOs != currentDetectorOs))
        {
            state = fadingOut;
            pendingIndex = desiredIndex;
            pendingDetectorOs = desiredDetectorOs;
        }
        else if (state == fadingOut && ! fadedOut)
        {
            // A change during the fade-out retargets it.
            pendingIndex = desiredIndex;
            pendingDetectorOs = desiredDetectorOs;
        }

        holdSamples = state == fadingOut ? numSamples - samplesToSilence (step) : 0;

        if (holdSamples < 0)
            holdSamples = 0;

        return committed;
    }

    /** Samples the fade-out still needs to reach silence, counted with the very arithmetic of
        nextGain so the hold ends it on the block's last sample. */
    int samplesToSilence (float step) const noexcept
    {
        if (! (step > 0.0f))
            return 1;

        auto gain = fadeGain;
        int samples = 0;

        do
        {
            gain -= step;
            ++samples;
        } while (gain > 0.0f);

        return samples;
    }

    /** True when no fade runs: every nextGain of the block is 1. */
    bool isSettled() const noexcept { return state == idle; }

    /** One sample of the fade; returns the gain for that sample. */
    float nextGain (float step) noexcept
    {
        if (state == fadingOut)
        {
            if (holdSamples > 0)
            {
                --holdSamples;
                return fadeGain;
            }

            fadeGain -= step;

            if (fadeGain <= 0.0f)
            {
                fadeGain = 0.0f;
                fadedOut = true;
            }
        }
        else if (state == fadingIn)
        {
            fadeGain += step;

            if (fadeGain >= 1.0f)
            {
                fadeGain = 1.0f;
                state = idle;
            }
        }

        return fadeGain;
    }

    /** Fade length in samples: 5 ms, at least one sample. */
    static int fadeLength (double sampleRate) noexcept
    {
        const auto length = (int) (sampleRate * (double) 0.005f);
        return length > 1 ? length : 1;
    }
};

} // namespace vorel
