#include "ChannelSettingsReader.h"

#include "ModelTables.h"

#include <cmath>

namespace vorel
{

namespace
{
// Read every block; a gain left at 0 dB (the usual case) skips the power, which gives 1 there.
double decibelsToGain (float decibels) noexcept
{
    return decibels == 0.0f ? 1.0 : std::pow (10.0, (double) decibels / 20.0);
}
} // namespace

ChannelSettings readChannelSettings (const ChannelSettingsSource& processor, juce::StringRef suffix) noexcept
{
    // By position, not by name: this runs at the top of every block.
    const auto set = suffix.isEmpty() ? 0 : 1;
    const auto read = [&] (int stem) { return processor.getRawParameter (set * numChannelParameters + stem); };

    // Filters are designed at the rate the host prepared; keep every corner safely below Nyquist.
    const auto highestFrequency = 0.49 * processor.getPreparedSampleRate();

    ChannelSettings s;
    s.inputGain = decibelsToGain (read (channelIndex::input));
    s.outputGain = decibelsToGain (read (channelIndex::output));
    s.attack = read (channelIndex::attack);
    s.release = read (channelIndex::release);
    s.mix = read (channelIndex::mix) / 100.0;
    s.scHpfFrequency = std::min (highestFrequency, (double) read (channelIndex::scHpf));
    s.grLimit = read (channelIndex::grLimit);
    s.ratio = choiceIndex (read (channelIndex::ratio), numRatios, 0);
    s.revision = choiceIndex (processor.getRawParameter (globalIndex::revision), numRevisions, 4);

    const auto revision = (size_t) s.revision;
    const auto saturation = (double) processor.getRawParameter (globalIndex::saturation);
    const auto floor = revisionDriveFloor[revision];
    s.drive = floor + (1.0 - floor) * saturation * revisionDriveScale[revision];
    s.bias = revisionBias[revision];

    for (size_t b = 0; b < (size_t) numEqBands; ++b)
    {
        s.eqFrequency[b] = std::min (highestFrequency, (double) read (channelIndex::eqFrequency ((int) b)));
        s.eqGainDb[b] = read (channelIndex::eqGain ((int) b));
        s.eqQ[b] = read (channelIndex::eqQ ((int) b));
    }

    return s;
}

} // namespace vorel
