#pragma once

#include "HalfBandKernels.h"

#include <xsimd/xsimd.hpp>

#include <array>
#include <vector>

namespace vorel
{

/** The filter of one 2x stage: transition width (normalised to the stage's high rate) and
    stopband attenuation, for the way up and the way down. */
struct HalfBandStageDesign
{
    float transitionUp, stopbandDbUp, transitionDown, stopbandDbDown;
};

/** The stages of our oversampler with 0..3 stages: the framework's maximum-quality design for 1
    and 3 stages, a wider second stage for 2. createOversampler builds the same filters. */
std::vector<HalfBandStageDesign> halfBandStageDesigns (int stages);

/** 2^stages oversampling through cascaded half-band polyphase allpass IIR stages, four lanes at
    once in one SSE register: wet left, wet right, dry left, dry right. Every lane does the
    framework's polyphase IIR stage arithmetic, operation for operation (same coefficients, same
    state, the same snapping of tiny filter memories to zero at the end of every call), so each
    lane's output is bit for bit what juce::dsp::Oversampling<float> (fractional latency) gives
    for one channel of the same design. Where the processor runs AVX2 the direct and the delayed
    path of each stage run side by side in one AVX register (HalfBandKernels.h), with the same bits.

    The wet lanes go up, the caller works on them at the high rate (wet (0), wet (1)), and both
    pairs come down together; the dry lanes go up and down untouched only to carry the same delay.
    An up-only user (the oversampled detector) passes its two channels as the wet lanes, nullptr
    for the dry ones, and reads wet (0), wet (1).

    prepare allocates; reset and the process calls do not. A null input pointer feeds zeros to
    its lane, a null output pointer discards it. */
class HalfBandOversampler
{
public:
    using Batch = xsimd::batch<float, xsimd::sse2>;

    static constexpr int numLanes = 4;
    static constexpr int maxStages = 3;
    static constexpr unsigned wetLanes = 0b0011, dryLanes = 0b1100, allLanes = 0b1111;

    /** stages 0..3 (0 passes through); numSamples of every later call must not exceed
        maximumBlockSize. Clears the state. */
    void prepare (int stages, int maximumBlockSize);

    void reset() noexcept { reset (allLanes); }

    /** Clears the filter memories of the lanes in laneMask (bit 0 wet left .. bit 3 dry right)
        and their non-finite flags; the other lanes carry on undisturbed. */
    void reset (unsigned laneMask) noexcept;

    int getStages() const noexcept { return numStages; }
    int getFactor() const noexcept { return 1 << numStages; }

    /** Base-rate samples of delay, the very float Oversampling::getLatencyInSamples returns. */
    float getLatencyInSamples() const noexcept { return latency; }

    /** Takes numSamples base-rate samples of each lane up. The wet lanes are then at wet (0) and
        wet (1), numSamples * getFactor() long, for the caller to change in place; the dry lanes
        wait inside for processDown.

        The framework snaps tiny filter memories to zero at the end of each of its calls, so where
        a block is cut changes the output. A caller that runs one block in several calls passes
        endOfBlock only with the last: the output is then the block's in one call, bit for bit. */
    void processUp (const float* wetLeft, const float* wetRight, const float* dryLeft, const float* dryRight, int numSamples,
                    bool endOfBlock = true) noexcept;

    float* wet (int channel) noexcept { return wetPlanar[(size_t) (channel & 1)].data(); }
    const float* wet (int channel) const noexcept { return wetPlanar[(size_t) (channel & 1)].data(); }

    /** Takes wet (0), wet (1) and the dry lanes of the last processUp (same numSamples) down to
        the base rate. The outputs may be the arrays processUp read. endOfBlock as for processUp. */
    void processDown (float* wetLeft, float* wetRight, float* dryLeft, float* dryRight, int numSamples,
                      bool endOfBlock = true) noexcept;

    /** Lanes (bit mask as for reset) that put out a non-finite sample in the last processUp or
        the processDown after it, or whose filter memory holds one. Reset them: an infinity stays
        in the filters, and a NaN stays in the delay of the way down. */
    unsigned nonFiniteLanes() const noexcept { return nonFinite; }

private:
    static constexpr int maxCoefficients = 16;

    struct Direction
    {
        std::array<Batch, maxCoefficients> coefficients {}; // each alpha broadcast to all lanes
        std::array<Batch, maxCoefficients> state {};
        int count = 0;
    };

    struct Stage
    {
        Direction up, down;
        Batch delayDown = Batch (0.0f);
        HalfBandUpKernel upKernel = nullptr;
        HalfBandDownKernel downKernel = nullptr;
    };

    std::array<Stage, maxStages> stageFilters {};
    int numStages = 0, maxBlock = 0;
    float latency = 0.0f;
    unsigned nonFinite = 0;

    std::array<std::vector<Batch>, maxStages + 1> levels; // interleaved lanes at each rate, [0] base
    std::array<std::vector<float>, 2> wetPlanar;
    std::vector<float> zeros, discard;
};

} // namespace vorel
