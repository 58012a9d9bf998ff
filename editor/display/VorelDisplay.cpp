/*
 * Keeps the display in step with the processor on a 33 ms timer. Each tick reads the page
 * parameter, shifts the gain-reduction and RMS histories, and switches detector capture on for the
 * SC EQ page only. On that page it analyses the selected set's captured channel; on any other page
 * it switches sidechain listen off. Band helpers find parameter objects by ID and read raw values
 * by index, always for the selected set. Drag gestures are ended on power-off and on destruction.
 */
#include "VorelDisplay.h"

#include "ModelCurves.h"

#include <cmath>

namespace vorel
{
namespace
{
constexpr int numPages = 3;
} // namespace

VorelDisplay::VorelDisplay (DisplaySource& p) : processor (p)
{
    for (auto& history : rmsHistory)
        history.fill (-40.0f);

    // Reading the page here lets the first paint show the right page before any timer tick.
    page = choiceIndex (processor.getRawParameter (globalIndex::dispMode), numPages, 0);
    setOpaque (false);
    startTimer (33);
}

VorelDisplay::~VorelDisplay()
{
    endBandGestures();
    dragBand = -1;

    // Nothing is left capturing or listening once the display that switched them on is gone.
    processor.getCaptureRing().captureEnabled.exchange (false);
    processor.getSidechainListen().exchange (false);
    stopTimer();
}

void VorelDisplay::setPowered (bool shouldBePowered)
{
    if (powered == shouldBePowered)
        return;

    powered = shouldBePowered;

    // The handles vanish with the power; a drag must not go on editing what cannot be seen.
    if (! powered && dragBand >= 0)
    {
        endBandGestures();
        dragBand = -1;
    }

    repaint();
}

//==============================================================================
void VorelDisplay::timerCallback()
{
    page = choiceIndex (processor.getRawParameter (globalIndex::dispMode), numPages, 0);

    for (size_t channel = 0; channel < 2; ++channel)
    {
        const auto& m = processor.getMeterBlock().channels[channel];
        const auto gr = m.gainReductionDb.load (std::memory_order_relaxed);
        const auto rms = m.inputRmsDb.load (std::memory_order_relaxed);

        // Each history shifts left one slot and appends the newest value; a non-finite figure is
        // stored as 0 dB of reduction or -100 dB of RMS.
        std::copy (grHistory[channel].begin() + 1, grHistory[channel].end(), grHistory[channel].begin());
        std::copy (rmsHistory[channel].begin() + 1, rmsHistory[channel].end(), rmsHistory[channel].begin());
        grHistory[channel].back() = std::isfinite (gr) ? gr : 0.0f;
        rmsHistory[channel].back() = std::isfinite (rms) ? rms : -100.0f;
    }

    // With one channel set in use the tab returns to set 0, but not mid-drag, so a drag never
    // moves to other parameters.
    if (! processor.usesSecondChannelSet() && dragFrequencyParameter == nullptr)
        selectedSet = 0;

    processor.getCaptureRing().captureEnabled.exchange (page == scEqPage);

    if (page != scEqPage)
        processor.getSidechainListen().exchange (false);
    else
        spectrum.analyse (processor.getCaptureRing(), selectedSet);

    if (qReadoutTicks > 0)
        --qReadoutTicks;

    repaint();
}

//==============================================================================
juce::RangedAudioParameter* VorelDisplay::findBandParameter (const char* stem, int band, int set) const
{
    if (band < 0 || band >= numEqBands)
        return nullptr;

    // IDs use 1-based band numbers plus the set-B suffix for set 1, e.g. band 2 becomes
    // "scEqGain3".
    return processor.findParameter (juce::String (stem) + juce::String (band + 1) + (set == 1 ? setBSuffix : ""));
}

juce::RangedAudioParameter* VorelDisplay::getBandGainParameter (int band) const
{
    return findBandParameter ("scEqGain", band, selectedSet);
}

juce::RangedAudioParameter* VorelDisplay::getBandQParameter (int band) const
{
    return findBandParameter ("scEqQ", band, selectedSet);
}

juce::RangedAudioParameter* VorelDisplay::getBandFrequencyParameter (int band) const
{
    return findBandParameter ("scEqFreq", band, selectedSet);
}

float VorelDisplay::channelValue (int stemIndex, int set) const noexcept
{
    // Raw parameters hold one block of numChannelParameters per set, so set 1 is offset by one
    // block.
    return processor.getRawParameter (set * numChannelParameters + stemIndex);
}

float VorelDisplay::readChannelParameter (int stemIndex) const noexcept
{
    return channelValue (stemIndex, selectedSet);
}

float VorelDisplay::getBandFrequency (int band) const noexcept
{
    // The band is clamped, so any int reads a real band, unlike the parameter lookups, which
    // return nullptr.
    return readChannelParameter (channelIndex::eqFrequency (juce::jlimit (0, numEqBands - 1, band)));
}

float VorelDisplay::getBandGain (int band) const noexcept
{
    return readChannelParameter (channelIndex::eqGain (juce::jlimit (0, numEqBands - 1, band)));
}

float VorelDisplay::getBandQ (int band) const noexcept
{
    return readChannelParameter (channelIndex::eqQ (juce::jlimit (0, numEqBands - 1, band)));
}

double VorelDisplay::displaySampleRate() const noexcept
{
    const auto rate = processor.getCurrentSampleRate();
    // A rate of 1000 Hz or below, including 0 before the processor is prepared, is replaced by 48
    // kHz.
    return rate > 1000.0 ? rate : 48000.0;
}

EqResponse VorelDisplay::buildEqResponse (int set, double sampleRate) const noexcept
{
    EqResponse response;

    for (int b = 0; b < numEqBands; ++b)
    {
        const auto gain = channelValue (channelIndex::eqGain (b), set);
        // A gain within ±0.05 dB counts as flat; its band is skipped and designEqBand is not
        // called for it.
        response.active[(size_t) b] = std::abs (gain) > 0.05f;

        if (response.active[(size_t) b])
            response.bands[(size_t) b] = designEqBand (b, sampleRate, channelValue (channelIndex::eqFrequency (b), set), gain,
                                                       channelValue (channelIndex::eqQ (b), set));
    }

    response.highPass = channelValue (channelIndex::scHpf, set);
    return response;
}

juce::String VorelDisplay::getReadoutText() const
{
    if (dragBand >= 0)
    {
        const auto frequency = getBandFrequency (dragBand);
        const auto gain = getBandGain (dragBand);
        const auto frequencyText =
            frequency >= 1000.0f ? juce::String (frequency / 1000.0f, 2) + "k" : juce::String (juce::roundToInt (frequency));
        return frequencyText + "Hz " + (gain >= 0.0f ? "+" : "") + juce::String (gain, 1) + "dB";
    }

    // The drag readout above takes precedence; the Q readout shows only while its countdown from
    // the timer is above zero.
    if (qReadoutTicks > 0 && qReadoutBand >= 0)
        return "Q " + juce::String (getBandQ (qReadoutBand), 1);

    return {};
}

} // namespace vorel
