#pragma once

#include "EqBands.h"

#include <array>

namespace vorel
{

/** One channel set's parameter values for one block, converted to the units the model works in.
    Read once per block so every sample of the block sees the same settings. */
struct ChannelSettings
{
    double inputGain = 1.0;                        // linear
    double outputGain = 1.0;                       // linear
    double mix = 1.0;                              // wet share 0..1
    double scHpfFrequency = 20.0;                  // Hz, at most 0.49 x the sample rate
    double grLimit = 0.0;                          // knob 0..100, off up to 0.5
    double attack = 0.5;                           // knob 0..1
    double release = 0.5;                          // knob 0..1
    double drive = 0.0;                            // saturator drive from saturation and revision
    std::array<double, numEqBands> eqFrequency {}; // Hz, at most 0.49 x the sample rate
    std::array<double, numEqBands> eqGainDb {};
    std::array<double, numEqBands> eqQ {};
    int ratio = 0;
    int revision = 4;
    double bias = 0.0; // saturator bias from the revision
};

} // namespace vorel
