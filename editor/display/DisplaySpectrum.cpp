#include "DisplaySpectrum.h"

#include "DisplayMappings.h"

#include <cmath>

namespace vorel
{

void copyNewestCapture (const DetectorCaptureRing& capture, int channel, float* destination, int count) noexcept
{
    constexpr int length = DetectorCaptureRing::ringLength;
    const auto& ring = capture.rings[channel == 1 ? 1 : 0];

    // C++'s % keeps the sign of a negative operand, so every index is brought into 0..length-1 by
    // adding the length; the write index itself is treated the same way.
    const auto wrap = [] (int i) { return ((i % length) + length) % length; };
    const auto newest = wrap (capture.writeIndex.load (std::memory_order_relaxed));
    count = juce::jlimit (0, length, count);

    for (int j = 0; j < count; ++j)
        destination[j] = ring[(size_t) wrap (newest + j - count)].load (std::memory_order_relaxed);
}

DisplaySpectrum::DisplaySpectrum()
{
    fillHannWindow2048 (window);
    spectrumDb.fill (floorDb);
}

void DisplaySpectrum::analyse (const DetectorCaptureRing& capture, int channel) noexcept
{
    copyNewestCapture (capture, channel, fftData.data(), fftSize);
    std::fill (fftData.begin() + fftSize, fftData.end(), 0.0f);

    for (size_t j = 0; j < (size_t) fftSize; ++j)
        fftData[j] *= window[j];

    fft.performFrequencyOnlyForwardTransform (fftData.data());

    // A full-scale sine through the Hann window peaks at fftSize / 4.
    for (size_t k = 0; k < (size_t) numBins; ++k)
    {
        const auto m = fftData[k] / (float) (fftSize / 4);
        const auto d = (m > 0.0f && std::isfinite (m)) ? std::max (20.0f * std::log10 (m), floorDb) : floorDb;

        if (d > spectrumDb[k])
            spectrumDb[k] = d;
        else
            spectrumDb[k] = 0.08f * d + 0.92f * spectrumDb[k];
    }
}

} // namespace vorel
