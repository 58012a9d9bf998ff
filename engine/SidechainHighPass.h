#pragma once

#include "Biquad.h"

namespace vorel
{

/** The detector's second-order high-pass (Q = 1/sqrt 2). At its lowest setting it is out of the
    path altogether, so the detector sees the full low end. */
class SidechainHighPass
{
public:
    /** Enables the filter for frequencies above 20.5 Hz and designs it; a filter that was off
        starts from silence. While off nothing else changes. */
    void setCutoff (double sampleRate, double frequency) noexcept;

    double processSample (double x) noexcept { return enabled ? state.process (coefficients, x) : x; }

    /** Clears the filter's memory; coefficients and the enabled flag stay. */
    void reset() noexcept { state.reset(); }

    bool isFinite() const noexcept { return state.isFinite(); }

    bool isEnabled() const noexcept { return enabled; }
    const BiquadCoefficients& getCoefficients() const noexcept { return coefficients; }

private:
    BiquadCoefficients coefficients;
    BiquadState state;
    bool enabled = false;
};

} // namespace vorel
