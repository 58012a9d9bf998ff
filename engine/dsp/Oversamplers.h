#pragma once

#include "HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>

namespace vorel
{

/** Oversampling index i (0..3) means a factor of 2^i; the oversampler of index i has i stages. */
inline constexpr int numOversamplingIndices = 4;

/** The framework's half-band polyphase IIR oversampler with fractional latency, of the design our
    own HalfBandOversampler runs: 1 and 3 stages are the framework's maximum-quality design; 2
    stages (4x) use a gentler second stage. Ours must match it to the last bit; tests and the
    benchmark hold the two side by side. */
std::unique_ptr<juce::dsp::Oversampling<float>> createOversampler (int channels, int stages);

/** The oversamplers of indices 1..3 (one set for the audio, whose four lanes carry the wet and
    the dry signal, one for the detector), plus each index's latency kept in atomics: the message
    thread asks for the latency while a host thread may be preparing the oversamplers themselves. */
struct OversamplerSet
{
    std::array<HalfBandOversampler, numOversamplingIndices> byIndex;   // [0] is never used
    std::array<std::atomic<float>, numOversamplingIndices> latency {}; // samples at the base rate

    /** Index i's oversampler once prepared (it then has i stages), else nullptr. */
    HalfBandOversampler* get (int index) noexcept
    {
        return index > 0 && index < numOversamplingIndices && byIndex[(size_t) index].getStages() == index
                   ? &byIndex[(size_t) index]
                   : nullptr;
    }

    /** Sizes one index's oversampler for blocks up to maximumBlockSize (allocates). */
    void prepare (int index, int maximumBlockSize);

    /** Clears the filter memories of one index's oversampler, if it exists. */
    void reset (int index) noexcept
    {
        if (auto* oversampler = get (index))
            oversampler->reset();
    }
};

} // namespace vorel
