#include "Oversamplers.h"

namespace vorel
{

using Oversampling = juce::dsp::Oversampling<float>;

std::unique_ptr<Oversampling> createOversampler (int channels, int stages)
{
    const auto numChannels = (size_t) juce::jmax (1, channels);

    if (stages == 2)
    {
        // Two hand-set stages: the second can be wider than the framework's, since the first
        // already keeps everything above the base band out of it.
        auto oversampler = std::make_unique<Oversampling> (numChannels);
        oversampler->addOversamplingStage (Oversampling::filterHalfBandPolyphaseIIR, 0.05f, -90.0f, 0.06f, -75.0f);
        oversampler->addOversamplingStage (Oversampling::filterHalfBandPolyphaseIIR, 0.215f, -80.0f, 0.155f, -65.0f);
        oversampler->setUsingIntegerLatency (false);
        return oversampler;
    }

    if (stages <= 0)
    {
        auto oversampler = std::make_unique<Oversampling> (numChannels);
        oversampler->addDummyOversamplingStage();
        return oversampler;
    }

    return std::make_unique<Oversampling> (numChannels, (size_t) stages, Oversampling::filterHalfBandPolyphaseIIR, true, false);
}

void OversamplerSet::prepare (int index, int maximumBlockSize)
{
    auto& oversampler = byIndex[(size_t) index];
    oversampler.prepare (index, maximumBlockSize);
    latency[(size_t) index].store (oversampler.getLatencyInSamples());
}

} // namespace vorel
