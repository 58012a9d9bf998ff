#pragma once

#include "BypassDelayBuffers.h"
#include "ChannelModel.h"
#include "GainSmoothers.h"
#include "LookDelayLines.h"
#include "Oversamplers.h"
#include "OversamplingSwitch.h"
#include "SignalPathSettings.h"
#include "VectorMath.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace vorel
{

/** The compressor's whole audio path for one instance: both channel models, the look-ahead lines,
    the oversamplers and their switch, the bypass delay and every work buffer. One entry: settings
    for the block in, main and sidechain buffers through (in place), results out.

    prepare allocates; process never allocates, locks or waits. The look times and the bypass
    delay are atomics because the host's and the message thread's latency work sets them while
    audio runs. */
class SignalPath
{
public:
    SignalPath();

    /** The longest slice every buffer holds, whatever maximum block a host announces: longer
        blocks run in slices of it, so the memory of an instance does not grow with the host's
        setting. The slices are invisible in the output (see process), and `vorel_bench --only
        slice` finds no cost in slicing from 256 to 2048 samples: the shortest that keeps the
        usual host block whole. */
    static constexpr int defaultSliceLength = 512;

    /** Sizes and clears everything for a rate, the largest block the host announced and a main
        channel count, and starts every smoother and the oversampling switch at the settings
        given, so the first block plays them without a glide. The buffers hold the announced
        maximum or sliceLength samples, whichever is shorter. */
    void prepare (double sampleRate, int maximumBlockSize, int mainChannels, const SignalPathSettings& settings,
                  int sliceLength = defaultSliceLength);

    /** The length the buffers were prepared for: blocks run in slices of at most this. */
    int getSliceLength() const noexcept { return sliceLength; }

    /** One block of any length, in place. The sidechain buffer may have no channels.

        A block longer than the prepared slice runs in slices, and the output is the same bit for
        bit however a host cuts its audio into blocks above the slice: what happens once a block
        (mode changes, the oversampling switch, new targets and coefficients) happens once, the
        oversamplers snap their memories only at the block's end, and the results cover the whole
        block. */
    SignalPathResults process (const SignalPathSettings& settings, juce::AudioBuffer<float>& main,
                               juce::AudioBuffer<float>& sidechain) noexcept;

    //==============================================================================
    // Latency, for any thread.

    /** Stores new look times for the next block; true when the look-ahead changed. */
    bool setLookTimes (int aheadSamples, int behindSamples) noexcept;

    /** The oversampler's latency at an oversampling index, at the base rate (0 for index 0 or
        before preparation). */
    float getMainOversamplerLatency (int oversamplingIndex) const noexcept;

    /** What the host must be told at an oversampling index with the stored look-ahead. */
    int latencyFor (int oversamplingIndex) const noexcept;

    /** The delay the bypass path lines the untouched input up with: the latency reported. */
    void setBypassDelay (int samples) noexcept { bypassBuffers.latencyCopy.store (juce::jmax (samples, 0)); }

    //==============================================================================
    // Read-only views, for tests.
    const LookDelayLines& getLookDelayLines() const noexcept { return lookLines; }
    const OversamplingSwitch& getOversamplingSwitch() const noexcept { return oversamplingSwitch; }
    const BypassDelayBuffers& getBypassDelayBuffers() const noexcept { return bypassBuffers; }
    const ChannelModel& getChannelModel (int index) const noexcept { return models[(size_t) (index & 1)]; }

private:
    /** How the compressor runs its one or two channels this block: both models run a channel
        each, or model A serves both from one detector. Set once a block, before its first slice. */
    struct Routing
    {
        int mainChannels = 0;
        int channels = 0;         // the one or two channels the compressor runs
        bool midSide = false;     // mid on channel 0, side on channel 1
        bool dual = false;        // each channel its own detector and set
        bool summed = false;      // one detector, fed the average of both channels
        bool external = false;    // the detector reads the sidechain bus
        int externalChannels = 0; // of the sidechain bus; a mono one feeds both detector channels
        bool listen = false;
        bool bypassed = false;
        int oversamplingIndex = 0; // in force this block
        bool detectorOversampled = false;
    };

    /** The part of a block one pass of the stages covers: the whole block, or one slice of a block
        longer than the buffers. */
    struct Slice
    {
        int numSamples = 0;
        bool last = true; // the slice that ends the block
    };

    /** What a block measures over all its slices, and where the display's capture ring stands. */
    struct Measures
    {
        std::array<double, 2> inputPeak {}, inputSquares {}, outputPeak {}, outputSquares {};
        std::array<double, 2> gainReduction {}, limitAmount {};
        DetectorCaptureRing* capture = nullptr;
        int captureIndex = 0;
    };

    /** One channel's work arrays for a stretch of a block. The stages run over stretches of this
        length so their arrays stay in the first-level cache whatever the block size. */
    struct ChannelArrays
    {
        static constexpr int length = 256;
        template <typename T>
        using Array = std::array<T, (size_t) length>;

        Array<double> inputGain, outputGain; // the channel's smoothed gains
        Array<float> delayedDetector;        // the detector signal out of the look lines
        Array<float> delayedAudio;           // the audio out of the look lines
        Array<double> detectorInput;         // the delayed detector signal after the input gain
        Array<double> filtered;              // after the sidechain filters
        Array<double> magnitude;             // what the static curve reads
        Array<double> target, limitAmount;   // the static curve's reduction, and what the limit took
        Array<double> reduction;             // after the ballistics: the reduction heard, dB
        Array<double> gain;                  // the same as a linear gain
        Array<float> mix;                    // the channel's smoothed mix (wet share)
    };

    static constexpr int stretchLength = ChannelArrays::length;

    /** Where a stretch's delayed detector and audio are: the look lines' outputs, or the inputs
        themselves while the lines pass them through. */
    struct Delayed
    {
        std::array<const float*, 2> detector, audio;
    };

    /** The input and output gains channel 0 and channel 1 take over a stretch (outside dual
        operation both take set A's): while none of them moves, the values they hold, else the
        arrays of their smoothers' values. */
    struct StretchGains
    {
        bool held = true;
        std::array<double, 2> input { 1.0, 1.0 }, output { 1.0, 1.0 };
        std::array<const double*, 2> inputs {}, outputs {};
    };

    /** The oversampled audio of a slice, in the main oversampler's wet lanes. */
    struct Upsampled
    {
        std::array<float*, 2> channels {};
        int numSamples = 0;
    };

    // Once a block, before its first slice: the block's settings turned into the state the stages
    // run with (SignalPathBlockSetup.cpp).
    void readRouting (Routing&, const SignalPathSettings&, const juce::AudioBuffer<float>& sidechain) const noexcept;
    void applyModeChanges (Routing&, const SignalPathSettings&, int blockLength, SignalPathResults&) noexcept;
    void setTargetsAndCoefficients (const Routing&, const SignalPathSettings&) noexcept;

    // A slice's three flows (SignalPathFlows.cpp): the detector at the base rate, the detector at
    // the oversampled rate, and listening to the filtered detector. Each returns whether its
    // output was measured finite.
    void processSlice (const Routing&, const Slice&, juce::AudioBuffer<float>& main, juce::AudioBuffer<float>& sidechain,
                       Measures&) noexcept;
    bool compressAtBaseRate (const Routing&, const Slice&, float* const* audio, const float* const* sidechain,
                             Measures&) noexcept;
    bool compressWithOversampledDetector (const Routing&, const Slice&, float* const* audio, const float* const* sidechain,
                                          Measures&) noexcept;
    bool listenToDetector (const Routing&, const Slice&, juce::AudioBuffer<float>& main, const float* const* sidechain,
                           Measures&) noexcept;

    // The stages the flows are lists of (SignalPathStages.cpp), in the order they run.
    void takeInput (const Routing&, const Slice&, juce::AudioBuffer<float>& main, juce::AudioBuffer<float>& sidechain,
                    std::array<PeakAndSquares, 2>& measured) noexcept;
    void trimAndEncodeInput (const Routing&, const Slice&, float* const* audio, std::array<PeakAndSquares, 2>& measured) noexcept;
    void meterInput (const Routing&, const std::array<PeakAndSquares, 2>& measured, Measures&) noexcept;
    Delayed readLookLines (const Routing&, const float* const* audio, const float* const* sidechain, int start,
                           int length) noexcept;
    StretchGains smoothChannelGains (const Routing&, int length) noexcept;
    void gainDetectorInputs (const Delayed&, const StretchGains&, int length) noexcept;
    void detect (const Routing&, int length, bool oversampledFilters) noexcept;
    void captureAndMeasure (const Routing&, Measures&, int start, int length, int captureEvery) noexcept;
    void gainsOfReduction (const Routing&, int length) noexcept;
    void applyGainsAndReduction (const Routing&, const Delayed&, const StretchGains&, float* const* audio, int start,
                                 int length) noexcept;
    void keepDetectorInput (int start, int length) noexcept;
    void applyChannelGains (const Routing&, const Delayed&, const StretchGains&, float* const* audio, int start,
                            int length) noexcept;
    void playFilteredDetector (const Routing&, float* const* audio, int start, int length) noexcept;
    Upsampled upsample (HalfBandOversampler&, const Routing&, const Slice&, float* const* audio) noexcept;
    void detectOversampled (const Routing&, const Slice&, Measures&, const Upsampled&) noexcept;
    void saturate (const Routing&, float* const* audio, int numSamples) noexcept;
    void downsample (HalfBandOversampler&, const Routing&, const Slice&, float* const* audio) noexcept;
    bool finishOutput (const Routing&, const Slice&, float* const* audio, Measures&) noexcept;
    void meterListenOutput (const Routing&, const Slice&, const juce::AudioBuffer<float>& main, Measures&) const noexcept;
    void recoverFromNonFinite() noexcept;

    std::array<ChannelModel, 2> models; // A: linked, mono, left or mid; B: right or side
    GainSmoothers smoothers;
    BypassDelayBuffers bypassBuffers;
    LookDelayLines lookLines;
    OversamplerSet mainOversamplers;     // wet and dry lanes together
    OversamplerSet detectorOversamplers; // the detector's two channels
    OversamplingSwitch oversamplingSwitch;
    juce::AudioBuffer<float> dryBuffer;      // the trimmed input, delayed as the audio, for the mix
    juce::AudioBuffer<float> detectorBuffer; // the detector input waiting for its oversampler
    std::array<ChannelArrays, 2> arrays;
    ChannelArrays::Array<float> outputLevel; // output trim times the oversampling fade, per sample
    double sampleRate = 48000.0;
    int sliceLength = defaultSliceLength;
    bool prepared = false;
    bool lastBlockDual = false;
    double lastDetectorRate = 0.0;
    double lastOversampledDetectorRate = 0.0;
    bool lastDetectorOversampled = false;
    std::array<CurveConstants, 2> curves; // the static curves of set A and set B this block
};

} // namespace vorel
