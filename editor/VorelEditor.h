#pragma once

#include "VorelProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vorel
{

/** The plug-in window. Every coordinate is in design units (584 high; 456 wide with one channel
    strip, 744 with two) mapped to the window by one scale of 1.25 x uiScale / 100. */
class VorelEditor : public juce::AudioProcessorEditor
{
public:
    explicit VorelEditor (VorelProcessor&);
    ~VorelEditor() override;

    static constexpr float designHeight = 584.0f;
    static constexpr float designWidthOneStrip = 456.0f;
    static constexpr float designWidthTwoStrips = 744.0f;

    /** Window pixels per design unit for a uiScale in percent (clamped to 100..200). */
    static float scaleForUiScale (int uiScalePercent) noexcept;

    void paint (juce::Graphics&) override;

private:
    VorelProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorelEditor)
};

} // namespace vorel
