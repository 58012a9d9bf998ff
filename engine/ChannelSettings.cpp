/*
 * Builds one channel's settings from the processor's parameters, each named by a stem plus the
 * channel's suffix. Decibel knobs become linear gains, filter corners are capped below Nyquist,
 * and drive and bias come from the revision tables.
 */
#include "ChannelSettings.h"

#include "ModelTables.h"
#include "VorelProcessor.h"

#include <cmath>

namespace vorel
{

namespace
{
    // -6 dB gives 10^(-0.3), about 0.501; 0 dB gives exactly 1.
    double decibelsToGain (float decibels) noexcept { return std::pow (10.0, (double) decibels / 20.0); }

    // Stems of the equaliser bands, number included; the suffix is added by the reader.
    constexpr std::array<const char*, numEqBands> eqFrequencyStems { "scEqFreq1", "scEqFreq2", "scEqFreq3", "scEqFreq4" };
    constexpr std::array<const char*, numEqBands> eqGainStems { "scEqGain1", "scEqGain2", "scEqGain3", "scEqGain4" };
    constexpr std::array<const char*, numEqBands> eqQStems { "scEqQ1", "scEqQ2", "scEqQ3", "scEqQ4" };
} // namespace

ChannelSettings readChannelSettings (const VorelProcessor& processor, juce::StringRef suffix) noexcept
{
    const auto read = [&] (const char* stem) { return processor.getChannelParameter (stem, suffix); };

    // Filters are designed at the rate the host prepared; keep every corner safely below Nyquist.
    const auto highestFrequency = 0.49 * processor.getPreparedSampleRate();

    ChannelSettings s;
    s.inputGain = decibelsToGain (read ("input"));
    s.outputGain = decibelsToGain (read ("output"));
    s.attack = read ("attack");
    s.release = read ("release");
    s.mix = read ("mix") / 100.0;
    // At a prepared rate of 48 kHz the cap is 23520 Hz, so a 30 kHz setting is used as 23520 Hz.
    s.scHpfFrequency = std::min (highestFrequency, (double) read ("scHpf"));
    s.grLimit = read ("grLimit");
    s.ratio = choiceIndex (read ("ratio"), numRatios, 0);
    // Revision is read from a raw table parameter without the suffix, so every channel gets the
    // same one.
    s.revision = choiceIndex (processor.getRawParameter (revisionTableIndex), numRevisions, 4);

    const auto revision = (size_t) s.revision;
    const auto saturation = (double) processor.getRawParameter (saturationTableIndex);
    const auto floor = revisionDriveFloor[revision];
    // Saturation 0 leaves drive at the revision's floor; with floor 0.2, scale 1 and saturation
    // 0.5, drive is 0.2 + 0.8 × 0.5 = 0.6.
    s.drive = floor + (1.0 - floor) * saturation * revisionDriveScale[revision];
    s.bias = revisionBias[revision];

    for (size_t b = 0; b < (size_t) numEqBands; ++b)
    {
        // Band frequencies get the same cap as the high-pass; gain and Q pass through unchanged.
        s.eqFrequency[b] = std::min (highestFrequency, (double) read (eqFrequencyStems[b]));
        s.eqGainDb[b] = read (eqGainStems[b]);
        s.eqQ[b] = read (eqQStems[b]);
    }

    return s;
}

} // namespace vorel
