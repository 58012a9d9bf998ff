#pragma once

#include "Biquad.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace vorel
{

// The display's shared mappings between the equaliser plot and frequency and gain, and the
// model queries its pages draw. Every mapping stays finite for an empty plot: a size of zero
// counts as one unit, so nothing derived from it can put inf or NaN into a parameter.

/** 20 Hz at the plot's left edge to 20 kHz at its right edge, logarithmic. */
float frequencyToX (double frequency, juce::Rectangle<float> plot) noexcept;
double xToFrequency (float x, juce::Rectangle<float> plot) noexcept;

/** 0 dB in the plot's vertical middle, +-12 dB at 0.42 of its height above and below. */
float gainToY (double gainDb, juce::Rectangle<float> plot) noexcept;
double yToGain (float y, juce::Rectangle<float> plot) noexcept;

/** The gain reduction the compressor applies at a static level: the static curve of the ratio and
    revision, then the GR LIMIT ceiling, exactly as the engine computes them. */
double gainReductionWithLimit (double levelDb, int ratio, double grLimit, int revision) noexcept;

/** The 61 points (input -60..0 dB along x, output level along y) of the compression curve page. */
std::array<juce::Point<float>, 61> compressionCurvePoints (juce::Rectangle<float> plot, int ratio, double grLimit,
                                                           int revision) noexcept;

/** One channel set's sidechain filter as the equaliser page draws it. */
struct EqResponse
{
    std::array<BiquadCoefficients, 4> bands {};
    std::array<bool, 4> active {};
    double highPass = 20.0; // Hz; at 20.5 Hz or below the high-pass adds nothing
};

/** The response in dB at a frequency: second-order Butterworth high-pass magnitude plus every
    active band's biquad magnitude, in double precision. */
double eqResponseDb (double frequency, const EqResponse&, double sampleRate) noexcept;

/** w[i] = 0.5 - 0.5 cos (2 pi i / 2047), in float arithmetic. */
void fillHannWindow2048 (std::array<float, 2048>& window) noexcept;

} // namespace vorel
