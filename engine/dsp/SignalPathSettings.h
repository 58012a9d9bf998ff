#pragma once

#include "ChannelSettings.h"
#include "EngineShared.h"
#include "StereoMode.h"

#include <array>

namespace vorel
{

/** Everything the signal path needs to know for one block, read from the parameters (and the
    options that are no parameters) once at its top. A plain record: the processor fills it, and
    the benchmark and the golden renders fill it without one. */
struct SignalPathSettings
{
    ChannelSettings setA, setB;
    StereoMode stereoMode = StereoMode::linked;
    bool summedSidechain = false;   // the detector hears (L + R) / 2, not the louder side
    bool externalSidechain = false; // the detector hears the sidechain bus, when there is one
    bool bypass = false;
    float inputTrim = 1.0f, outputTrim = 1.0f; // linear
    int lookAheadSamples = 0, lookBehindSamples = 0;
    int oversamplingIndex = 0;              // 0..3: a factor of 2^index
    bool detectorOversampled = false;       // the detector runs at the oversampled rate too
    bool listen = false;                    // the output plays the filtered detector signal
    DetectorCaptureRing* capture = nullptr; // receives the filtered detector while not null
};

/** What one block measured, in plain units (the meters convert), and whether the latency the
    settings ask for moved. */
struct SignalPathResults
{
    bool processed = false; // false for a block with no samples or no main channel
    std::array<double, 2> inputPeak {}, inputRms {}, outputPeak {}, outputRms {};
    std::array<double, 2> gainReductionDb {}, limitAmountDb {};
    bool latencyChanged = false;
    int wantedLatency = 0; // samples: the oversampler's latency plus the look-ahead
};

} // namespace vorel
