#pragma once

#include "EngineShared.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace vorel
{

/** Copies the newest `count` samples of one capture channel, oldest first. The write index is read
    once; whatever it holds, every index stays inside the ring. */
void copyNewestCapture (const DetectorCaptureRing&, int channel, float* destination, int count) noexcept;

/** The display's spectrum of the captured detector signal: the newest 2048 samples through a Hann
    window and a 2048-point transform, in dB (0 dB for a full-scale sine, floored at -90 dB), each
    bin rising at once and falling 8 % of the way per tick. Everything is sized here, so a tick
    allocates nothing. */
class DisplaySpectrum
{
public:
    static constexpr int fftOrder = 11;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int numBins = fftSize / 2;
    static constexpr float floorDb = -90.0f;

    DisplaySpectrum();

    /** One tick: analyses the newest frame of a capture channel and moves the bins. */
    void analyse (const DetectorCaptureRing&, int channel) noexcept;

    const std::array<float, numBins>& getDb() const noexcept { return spectrumDb; }

private:
    juce::dsp::FFT fft { fftOrder };
    std::array<float, 2 * fftSize> fftData {};
    std::array<float, fftSize> window {};
    std::array<float, numBins> spectrumDb {};

    JUCE_DECLARE_NON_COPYABLE (DisplaySpectrum)
};

} // namespace vorel
