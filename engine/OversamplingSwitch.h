#pragma once

namespace vorel
{

/** Changes of the oversampling factor (or of detector oversampling) never happen under running
    audio: the output fades out, the switch happens at the start of the next block, and the output
    fades back in. */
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

    void reset (int index, int detectorOs) noexcept
    {
        currentIndex = pendingIndex = index;
        currentDetectorOs = pendingDetectorOs = detectorOs;
        state = idle;
        fadeGain = 1.0f;
        fadedOut = false;
    }

    /** Start-of-block control. Returns true when the switch committed to a new index this block,
        so the caller resets that index's filters. */
    bool control (int desiredIndex, int desiredDetectorOs) noexcept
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

        return committed;
    }

    /** One sample of the fade; returns the gain for that sample. */
    float nextGain (float step) noexcept
    {
        if (state == fadingOut)
        {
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
