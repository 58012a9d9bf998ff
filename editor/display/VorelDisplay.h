#pragma once

#include "DisplayMappings.h"
#include "DisplaySpectrum.h"
#include "EditorSources.h"
#include "Parameters.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorel
{

/** The editor's small screen with three pages, chosen by `dispMode`: "COMP CURVE" (the static
    curve of the selected channel set with its operating point), "GR HISTORY" (about three seconds
    of gain reduction and input RMS) and "SC EQ" (the spectrum of the filtered detector signal
    under the sidechain equaliser's response, with draggable band handles, channel tabs and the
    "EXT" and "SOLO" buttons).

    Its 33 ms timer keeps the histories, switches the processor's detector capture on only while
    the SC EQ page shows, and turns the captured signal into a smoothed spectrum. It runs on the
    message thread and reads the audio thread's figures through atomics, never blocking it.
    Parameter changes go through the parameter objects inside change gestures, so hosts record
    them; "SOLO" only flips the sidechain-listen flag. While bypassed the display draws its empty
    frame and ignores the mouse, but its timer keeps the histories current. */
class VorelDisplay : public juce::Component, public juce::Timer
{
public:
    static constexpr int historyLength = 90; // 2.97 s of 33 ms ticks

    explicit VorelDisplay (DisplaySource& processor);
    ~VorelDisplay() override;

    /** The editor's power state; a change repaints, and switching off ends a drag in progress. */
    void setPowered (bool shouldBePowered);
    bool isPowered() const noexcept { return powered; }

    int getPage() const noexcept { return page; }
    int getSelectedSet() const noexcept { return selectedSet; }
    int getDragBand() const noexcept { return dragBand; }
    int getQReadoutBand() const noexcept { return qReadoutBand; }
    int getQReadoutTicks() const noexcept { return qReadoutTicks; }
    juce::Rectangle<float> getPlotArea() const noexcept { return plotArea; }
    juce::Rectangle<float> getHeaderArea() const noexcept { return headerArea; }
    const std::array<float, historyLength>& getGainReductionHistory (int channel) const noexcept
    {
        return grHistory[(size_t) channel];
    }
    const std::array<float, historyLength>& getRmsHistory (int channel) const noexcept { return rmsHistory[(size_t) channel]; }
    const std::array<float, DisplaySpectrum::numBins>& getSpectrumDb() const noexcept { return spectrum.getDb(); }

    // Band helpers, on the selected channel set.
    juce::RangedAudioParameter* getBandGainParameter (int band) const;
    juce::RangedAudioParameter* getBandQParameter (int band) const;
    juce::RangedAudioParameter* getBandFrequencyParameter (int band) const;
    float getBandFrequency (int band) const noexcept;
    float getBandGain (int band) const noexcept;
    float getBandQ (int band) const noexcept;

    /** The first band whose handle lies within 11 px of the point, else -1. */
    int hitTestBand (juce::Point<float>) const;

    /** Ends the change gestures of a drag and forgets its parameters; dragBand stays. */
    void endBandGestures();

    /** The readout that the SC EQ page shows in its header while dragging or after a Q change;
        empty when none shows. */
    juce::String getReadoutText() const;

    /** The equaliser of one channel set at a sample rate, read from its parameters. */
    EqResponse buildEqResponse (int set, double sampleRate) const noexcept;

    void timerCallback() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    void paint (juce::Graphics&) override;

private:
    juce::RangedAudioParameter* findBandParameter (const char* stem, int band, int set) const;
    float readChannelParameter (int stemIndex) const noexcept;
    float channelValue (int stemIndex, int set) const noexcept;
    double displaySampleRate() const noexcept;
    bool equaliserTakesInput() const noexcept;
    juce::Rectangle<float> tabArea (int index) const noexcept;
    juce::Rectangle<float> extButtonArea() const noexcept;
    juce::Rectangle<float> soloButtonArea() const noexcept;

    void paintCurvePage (juce::Graphics&, juce::Rectangle<float> plot, juce::Rectangle<float> header);
    void paintHistoryPage (juce::Graphics&, juce::Rectangle<float> plot, juce::Rectangle<float> header);
    void paintScEqPage (juce::Graphics&, juce::Rectangle<float> plot, juce::Rectangle<float> header);
    void paintChannelTabs (juce::Graphics&);
    void traceCurve (juce::Graphics&, const EqResponse&, double sampleRate, juce::Colour, float thickness) const;
    void drawToggleButton (juce::Graphics&, juce::Rectangle<float>, const juce::String& text, bool isLit,
                           juce::Colour litColour) const;

    bool powered = true;
    DisplaySource& processor;
    static constexpr int scEqPage = 2;
    int page = 0;
    juce::Rectangle<float> plotArea, headerArea;
    int dragBand = -1;
    juce::RangedAudioParameter* dragFrequencyParameter = nullptr;
    juce::RangedAudioParameter* dragGainParameter = nullptr;
    int selectedSet = 0;
    int qReadoutBand = -1;
    int qReadoutTicks = 0;
    int wheelBand = -1;
    float wheelRemainder = 0.0f;
    std::array<std::array<float, historyLength>, 2> grHistory {};
    std::array<std::array<float, historyLength>, 2> rmsHistory {};
    DisplaySpectrum spectrum;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorelDisplay)
};

} // namespace vorel
