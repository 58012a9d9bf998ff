#include "SidechainHighPass.h"

#include <algorithm>
#include <cmath>

namespace vorel
{

void SidechainHighPass::setCutoff (double sampleRate, double frequency) noexcept
{
    const auto wasEnabled = enabled;

    // A rate that is no rate cannot carry a filter: stay out of the path rather than turn the
    // detector into NaN.
    enabled = frequency > 20.5 && std::isfinite (sampleRate) && sampleRate > 0.0;

    if (! enabled)
        return;

    // Callers already keep the cutoff below Nyquist; holding it there protects the design anyway.
    frequency = std::min (frequency, 0.49 * sampleRate);

    // Called every block: the design (a sine and a cosine) is only redone when it would change.
    if (wasEnabled && frequency == designedFrequency && sampleRate == designedRate)
        return;

    designedFrequency = frequency;
    designedRate = sampleRate;

    const auto w0 = 2.0 * 3.141592653589793 * frequency / sampleRate;
    const auto cosW0 = std::cos (w0);
    const auto alpha = std::sin (w0) / 1.41421356;
    const auto a0 = 1.0 + alpha;

    coefficients.b0 = (1.0 + cosW0) / 2.0 / a0;
    coefficients.b1 = -(1.0 + cosW0) / a0;
    coefficients.b2 = coefficients.b0;
    coefficients.a1 = -2.0 * cosW0 / a0;
    coefficients.a2 = (1.0 - alpha) / a0;

    if (! wasEnabled)
        reset();
}

} // namespace vorel
