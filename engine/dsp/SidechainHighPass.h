#pragma once

#include "Biquad.h"

#include <array>
#include <cstddef>

namespace vorel
{

/** The detector's second-order high-pass (Q = 1/sqrt 2). At its lowest setting it is out of the
    path altogether, so the detector sees the full low end.

    One design serves two detector channels, each with its own memory: linked stereo filters left
    and right apart before it takes the larger magnitude, since a filter run on a rectified signal
    sees DC and twice the frequency instead of the programme. */
class SidechainHighPass
{
public:
    /** Enables the filter for frequencies above 20.5 Hz and designs it; a filter that was off
        starts from silence. While off nothing else changes. */
    void setCutoff (double sampleRate, double frequency) noexcept;

    static constexpr int numChannels = 2;

    double processSample (double x, int channel = 0) noexcept
    {
        return enabled ? states[(std::size_t) channel].process (coefficients, x) : x;
    }

    /** Clears the memory of both channels; coefficients and the enabled flag stay. */
    void reset() noexcept
    {
        for (auto& state : states)
            state.reset();
    }

    /** Gives one channel the other's memory, so a channel joining a running signal starts where its
        twin is instead of from silence (which would ring). */
    void copyState (int from, int to) noexcept { states[(std::size_t) to] = states[(std::size_t) from]; }

    /** False when either channel's memory holds an infinity or NaN. */
    bool isFinite() const noexcept
    {
        for (const auto& state : states)
            if (! state.isFinite())
                return false;

        return true;
    }

    bool isEnabled() const noexcept { return enabled; }
    const BiquadCoefficients& getCoefficients() const noexcept { return coefficients; }

private:
    BiquadCoefficients coefficients;
    std::array<BiquadState, numChannels> states {};
    bool enabled = false;
    double designedFrequency = 0.0, designedRate = 0.0; // what the coefficients were designed for
};

} // namespace vorel
