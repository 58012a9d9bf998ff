#pragma once

#include "ChannelSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>

namespace vorel
{

/** Every gain the signal path glides rather than steps: each channel set's input gain, output gain
    and mix, and the input and output trims, over 50 ms each. Set B's move with their targets even
    while only set A is heard, so a split starts from where they were heading. */
struct GainSmoothers
{
    struct ChannelSet
    {
        juce::SmoothedValue<float> inputGain { 1.0f }, outputGain { 1.0f }, mix { 1.0f };
    };

    std::array<ChannelSet, 2> sets;
    juce::SmoothedValue<float> inputTrim { 1.0f }, outputTrim { 1.0f };

    /** The glide length for a rate, and every value at once at the settings given. */
    void prepare (double sampleRate, const ChannelSettings& setA, const ChannelSettings& setB, float inputTrimValue,
                  float outputTrimValue) noexcept
    {
        const auto steps = (int) std::floor (sampleRate * 0.05);

        for (auto* smoother : { &sets[0].inputGain, &sets[0].outputGain, &sets[0].mix, &sets[1].inputGain, &sets[1].outputGain,
                                &sets[1].mix, &inputTrim, &outputTrim })
        {
            smoother->reset (steps);
            smoother->setCurrentAndTargetValue (1.0f);
        }

        for (auto [set, values] : { std::pair { &sets[0], &setA }, std::pair { &sets[1], &setB } })
        {
            set->inputGain.setCurrentAndTargetValue ((float) values->inputGain);
            set->outputGain.setCurrentAndTargetValue ((float) values->outputGain);
            set->mix.setCurrentAndTargetValue ((float) values->mix);
        }

        inputTrim.setCurrentAndTargetValue (inputTrimValue);
        outputTrim.setCurrentAndTargetValue (outputTrimValue);
    }

    /** A block's targets: set B's smoothers take setForB (set A's values while the channels are
        linked). A target that did not move leaves its glide as it is. */
    void setTargets (const ChannelSettings& setA, const ChannelSettings& setForB, float inputTrimValue,
                     float outputTrimValue) noexcept
    {
        for (auto [set, values] : { std::pair { &sets[0], &setA }, std::pair { &sets[1], &setForB } })
        {
            set->inputGain.setTargetValue ((float) values->inputGain);
            set->outputGain.setTargetValue ((float) values->outputGain);
            set->mix.setTargetValue ((float) values->mix);
        }

        inputTrim.setTargetValue (inputTrimValue);
        outputTrim.setTargetValue (outputTrimValue);
    }
};

} // namespace vorel
