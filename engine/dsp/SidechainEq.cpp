#include "SidechainEq.h"

#include "EqBands.h"
#include "ModelCurves.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorel
{

static_assert (SidechainEq::numBands == numEqBands);

void SidechainEq::reset() noexcept
{
    for (auto& channel : states)
        for (auto& state : channel)
            state.reset();
}

void SidechainEq::update (const BandValues& frequencies, const BandValues& gainsDb) noexcept
{
    for (int b = 0; b < numBands; ++b)
        updateBand (b, frequencies[(size_t) b], gainsDb[(size_t) b], std::numeric_limits<double>::quiet_NaN());
}

void SidechainEq::update (const BandValues& frequencies, const BandValues& gainsDb, const BandValues& qs) noexcept
{
    for (int b = 0; b < numBands; ++b)
        updateBand (b, frequencies[(size_t) b], gainsDb[(size_t) b], qs[(size_t) b]);
}

void SidechainEq::updateBand (int band, double frequency, double gainDb, double q) noexcept
{
    const auto b = (size_t) band;
    const auto wasActive = active[b];

    // NaN compares false here, so a damaged gain leaves the band out of the path.
    active[b] = std::abs (gainDb) > 0.05;

    if (! active[b])
        return;

    const auto& range = eqBandRanges[b];
    const Design design { sampleRate, std::clamp (frequency, range.minimum, range.maximum), std::clamp (gainDb, -12.0, 12.0), q };

    // Called every block: a band is only designed again when its design would change.
    if (! (wasActive && design.sameAs (designed[b])))
    {
        coefficients[b] = designEqBand (band, design.sampleRate, design.frequency, design.gainDb, design.q);
        designed[b] = design;
    }

    if (! wasActive)
        for (auto& channel : states)
            channel[b].reset();
}

} // namespace vorel
