#pragma once

#include "EditorSources.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorel
{

/** One channel of a level meter: the falling peak bar, the held peak with its readout, the smoothed
    RMS overlay and the clip latch. Levels in dB. */
struct BarMeterState
{
    float level = -100.0f;
    float heldPeak = -100.0f;
    float rms = -100.0f;
    int holdTicks = 0;
    bool clipped = false;

    /** One 33 ms tick with the block's peak and RMS: the bar falls 1.5 dB a tick and jumps up at
        once; the held peak stands for 28 ticks after its last raise, then falls 0.8 dB a tick down
        to -60 dB; a peak of 0 dB or more latches the clip lamp; the RMS rises fast and falls slowly. */
    void advance (float peakDb, float rmsDb) noexcept;
};

/** The editor's three level panels side by side: input ("IN"), gain reduction ("GR") and output
    ("OUT"). It polls the processor's meter block on its own 33 ms timer, never writes to the
    processor, and keeps updating while the plug-in is bypassed (when it draws only its frames), so
    the meters are current the moment power returns. A click anywhere clears the clip latches and
    the held peaks. */
class VorelBarMeters : public juce::Component, public juce::Timer
{
public:
    explicit VorelBarMeters (const MeterSource& processor);
    ~VorelBarMeters() override;

    /** The editor's power state; a change repaints. */
    void setPowered (bool shouldBePowered);
    bool isPowered() const noexcept { return powered; }

    const BarMeterState& getInputState (int channel) const noexcept { return inputMeters[(size_t) channel]; }
    const BarMeterState& getOutputState (int channel) const noexcept { return outputMeters[(size_t) channel]; }
    float getGainReductionBar (int index) const noexcept { return grBars[(size_t) index]; }
    bool showsTwoChannels() const noexcept { return twoChannels; }
    bool showsSeparateSets() const noexcept { return separateSets; }
    bool showsMidSide() const noexcept { return midSide; }

    /** The readouts: a held peak with one decimal, "-inf" at -60 dB and below; a gain reduction
        with one decimal. */
    static juce::String peakReadoutText (float heldPeakDb);
    static juce::String gainReductionReadoutText (float gainReductionDb);

    void timerCallback() override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    struct Panel; // a panel's frame, rows and bar geometry

    void readLayout();
    Panel drawPanelFrame (juce::Graphics&, juce::Rectangle<float> area, int numBars) const;
    void drawMeter (juce::Graphics&, juce::Rectangle<float> area, const std::array<BarMeterState, 2>& states,
                    const juce::String& title, bool twoBars) const;
    void drawGainReductionPanel (juce::Graphics&, juce::Rectangle<float> area) const;

    bool powered = true;
    const MeterSource& processor;
    std::array<BarMeterState, 2> inputMeters, outputMeters;
    std::array<float, 2> grBars { 0.0f, 0.0f };
    bool twoChannels = true;
    bool separateSets = false;
    bool midSide = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorelBarMeters)
};

} // namespace vorel
