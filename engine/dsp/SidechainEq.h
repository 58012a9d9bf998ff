#pragma once

#include "Biquad.h"

#include <array>
#include <cstddef>

namespace vorel
{

/** The detector's four-band equaliser: a low shelf, two peaks and a high shelf. A band set to
    (nearly) 0 dB is out of the path and costs nothing. Like the high-pass, one design serves two
    detector channels with a memory each. */
class SidechainEq
{
public:
    static constexpr int numBands = 4;
    using BandValues = std::array<double, numBands>;

    /** The rate at which update() designs the bands; takes effect at the next update. */
    void setSampleRate (double newSampleRate) noexcept { sampleRate = newSampleRate; }
    double getSampleRate() const noexcept { return sampleRate; }

    static constexpr int numChannels = 2;

    /** Clears the memory of every band of both channels; coefficients and active flags stay. */
    void reset() noexcept;

    /** False when any band's memory holds an infinity or NaN. */
    bool isFinite() const noexcept
    {
        for (const auto& channelStates : states)
            for (const auto& state : channelStates)
                if (! state.isFinite())
                    return false;

        return true;
    }

    /** Re-designs every band whose gain is beyond +-0.05 dB (gain held to +-12 dB, frequency to the
        band's range); other bands go out of the path untouched. A band coming back into the path
        starts from silence. Without Qs each band uses its default Q. */
    void update (const BandValues& frequencies, const BandValues& gainsDb) noexcept;
    void update (const BandValues& frequencies, const BandValues& gainsDb, const BandValues& qs) noexcept;

    double processSample (double x, int channel = 0) noexcept
    {
        auto& channelStates = states[(std::size_t) channel];

        for (std::size_t b = 0; b < active.size(); ++b)
            if (active[b])
                x = channelStates[b].process (coefficients[b], x);

        return x;
    }

    /** Gives one channel the other's memory (see SidechainHighPass::copyState). */
    void copyState (int from, int to) noexcept { states[(std::size_t) to] = states[(std::size_t) from]; }

    bool isBandActive (int band) const noexcept { return active[(std::size_t) band]; }

    /** True when at least one band is in the path. */
    bool isAnyBandActive() const noexcept
    {
        for (const auto a : active)
            if (a)
                return true;

        return false;
    }
    const BiquadCoefficients& getBandCoefficients (int band) const noexcept { return coefficients[(std::size_t) band]; }

private:
    void updateBand (int band, double frequency, double gainDb, double q) noexcept;

    /** What a band's coefficients were designed from (a q that is NaN selects the default). */
    struct Design
    {
        double sampleRate = 0.0, frequency = 0.0, gainDb = 0.0, q = 0.0;

        bool sameAs (const Design& other) const noexcept
        {
            const auto same = [] (double a, double b) { return a == b || (a != a && b != b); };
            return same (sampleRate, other.sampleRate) && same (frequency, other.frequency) && same (gainDb, other.gainDb)
                   && same (q, other.q);
        }
    };

    double sampleRate = 48000.0;
    std::array<Design, numBands> designed {};
    std::array<BiquadCoefficients, numBands> coefficients {};
    std::array<bool, numBands> active {};
    std::array<std::array<BiquadState, numBands>, numChannels> states {};
};

} // namespace vorel
