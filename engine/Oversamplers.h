#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>

namespace vorel
{

/** Oversampling index i (0..3) means a factor of 2^i; the oversampler of index i has i stages. */
inline constexpr int numOversamplingIndices = 4;

/** A half-band polyphase IIR oversampler with fractional latency. 1 and 3 stages are the
    framework's maximum-quality design; 2 stages (4x) use a gentler second stage. */
std::unique_ptr<juce::dsp::Oversampling<float>> createOversampler (int channels, int stages);

/** One set of oversamplers (main, dry or detector) for indices 1..3, plus each index's latency
    kept in atomics: the message thread asks for the latency while a host thread may be rebuilding
    the oversamplers themselves. */
struct OversamplerSet
{
    std::array<std::unique_ptr<juce::dsp::Oversampling<float>>, numOversamplingIndices> byIndex; // [0] stays empty
    std::array<std::atomic<float>, numOversamplingIndices> latency {}; // samples at the base rate

    juce::dsp::Oversampling<float>* get (int index) const noexcept
    {
        return index > 0 && index < numOversamplingIndices ? byIndex[(size_t) index].get() : nullptr;
    }

    void rebuild (int index, int channels, int maximumBlockSize);
    void initProcessing (int maximumBlockSize);

    /** Clears the filter memories of one index's oversampler, if it exists. */
    void reset (int index) noexcept
    {
        if (auto* oversampler = get (index))
            oversampler->reset();
    }
};

} // namespace vorel
