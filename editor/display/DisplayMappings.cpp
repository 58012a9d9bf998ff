/*
 * Converts between the equaliser plot's pixels and frequency or gain, builds the compression-curve
 * points and evaluates the sidechain filter's magnitude. The inverse mappings clamp, so an empty
 * plot or a pointer far off the plot still yields a finite value.
 */
#include "DisplayMappings.h"

#include "ModelCurves.h"

#include <cmath>
#include <complex>

namespace vorel
{
namespace
{
constexpr double lowestFrequency = 20.0;
// ln(1000): dividing ln(f / 20) by it gives 0 at 20 Hz and 1 at 20 kHz.
const double decadesSpanned = std::log (1000.0);

float plotHeightOrUnit (juce::Rectangle<float> plot) noexcept
{
    return std::max (plot.getHeight(), 1.0f);
}
} // namespace

float frequencyToX (double frequency, juce::Rectangle<float> plot) noexcept
{
    // A non-finite frequency lands on the left edge; anything under 1 Hz is held at 1 Hz, left of
    // the plot. For example, about 632 Hz gives a ratio near ln(31.6) / ln(1000) = 0.5, the
    // middle.
    const auto f = std::isfinite (frequency) ? std::max (frequency, 1.0) : lowestFrequency;
    return (float) (std::log (f / lowestFrequency) / decadesSpanned * plot.getWidth()) + plot.getX();
}

double xToFrequency (float x, juce::Rectangle<float> plot) noexcept
{
    // Far outside the plot the exponent is held, so the result stays a finite frequency.
    const auto fraction = (double) (x - plot.getX()) / std::max (plot.getWidth(), 1.0f);
    // The fraction is clamped to -4..4, so the result stays between 20 * 1000^-4 and 20 * 1000^4
    // Hz.
    return lowestFrequency * std::pow (1000.0, juce::jlimit (-4.0, 4.0, fraction));
}

float gainToY (double gainDb, juce::Rectangle<float> plot) noexcept
{
    return plot.getY() + plot.getHeight() * 0.5f - (float) (gainDb / 12.0) * 0.42f * plot.getHeight();
}

double yToGain (float y, juce::Rectangle<float> plot) noexcept
{
    // Only this direction divides by the height, so only it needs the one-unit floor.
    return (double) (plot.getY() + plot.getHeight() * 0.5f - y) / (0.42 * plotHeightOrUnit (plot)) * 12.0;
}

double gainReductionWithLimit (double levelDb, int ratio, double grLimit, int revision) noexcept
{
    return limitedGainReduction (staticCurveGainReduction (levelDb, ratio, revision), grLimit);
}

std::array<juce::Point<float>, 61> compressionCurvePoints (juce::Rectangle<float> plot, int ratio, double grLimit,
                                                           int revision) noexcept
{
    std::array<juce::Point<float>, 61> points;
    const auto bottom = plot.getBottom();

    for (int i = 0; i < 61; ++i)
    {
        // Input runs from -60 to 0 dB in 1 dB steps; y is the output level, input minus reduction,
        // e.g. -10 dB with 4 dB of reduction plots at -14, which is 46/60 of the height up from
        // the bottom.
        const auto level = (double) (i - 60);
        const auto g = gainReductionWithLimit (level, ratio, grLimit, revision);
        points[(size_t) i] = { plot.getX() + (float) ((level + 60.0) / 60.0) * plot.getWidth(),
                               bottom - (float) ((level - g + 60.0) / 60.0) * plot.getHeight() };
    }

    return points;
}

double eqResponseDb (double frequency, const EqResponse& response, double sampleRate) noexcept
{
    auto db = 0.0;

    if (response.highPass > 20.5)
    {
        // r / (r + 1) with r = (f / fc)^4 is the squared magnitude of a second-order Butterworth
        // high-pass, -3 dB at the cutoff; 1e-12 keeps the log finite at 0 Hz.
        const auto r = std::pow (frequency / response.highPass, 4.0);
        db = 10.0 * std::log10 (r / (r + 1.0) + 1e-12);
    }

    const auto w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    // Evaluates each biquad's transfer function on the unit circle; z1 and z2 are e^-jw and
    // e^-2jw.
    const auto z1 = std::polar (1.0, -w), z2 = std::polar (1.0, -2.0 * w);

    for (size_t b = 0; b < response.bands.size(); ++b)
    {
        if (! response.active[b])
            continue;

        const auto& c = response.bands[b];
        const auto numerator = c.b0 + c.b1 * z1 + c.b2 * z2;
        const auto denominator = 1.0 + c.a1 * z1 + c.a2 * z2;
        // The ratio of squared magnitudes is power, hence 10 log10; both small terms keep the
        // division and the log finite.
        db += 10.0 * std::log10 (std::norm (numerator) / (std::norm (denominator) + 1e-30) + 1e-30);
    }

    return db;
}

void fillHannWindow2048 (std::array<float, 2048>& window) noexcept
{
    for (size_t i = 0; i < window.size(); ++i)
        window[i] = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / 2047.0f);
}

} // namespace vorel
