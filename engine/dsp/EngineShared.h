#pragma once

#include <array>
#include <atomic>
#include <memory>

namespace vorel
{

/** Plain per-block figures of one channel slot, published by the audio thread for the editor. */
struct ChannelMeters
{
    std::atomic<float> inputPeakDb { -60.0f };
    std::atomic<float> outputPeakDb { -60.0f };
    std::atomic<float> gainReductionDb { 0.0f };
    std::atomic<float> inputRmsDb { -60.0f };
    std::atomic<float> outputRmsDb { -60.0f };
    std::atomic<float> limitAmountDb { 0.0f };
};

/** Slot 0 is channel A (linked, mono, left or mid), slot 1 channel B (right or side). */
struct MeterBlock
{
    std::atomic<int> numMainChannels { 2 };
    std::array<ChannelMeters, 2> channels;
};

/** The filtered detector signal for the display's spectrum, filled only while capture is on. */
struct DetectorCaptureRing
{
    static constexpr int ringLength = 4096;

    std::atomic<bool> captureEnabled { false };
    std::atomic<int> writeIndex { 0 };
    std::array<std::array<std::atomic<float>, ringLength>, 2> rings {};
};

/** Settings that are no parameters but travel in the saved state. */
struct ProcessorOptions
{
    std::atomic<int> osMode { 1 };    // realtime oversampling index 0..3
    std::atomic<int> osOffline { 0 }; // 0 "Same as Realtime", 1..4 select index 0..3
    std::atomic<int> uiScale { 100 }; // editor size in percent, 100..200
    std::atomic<int> detOs { 0 };     // detector oversampling, 0 or 1
};

/** The gain reduction the host's meters read. Shared, so a reporter the host still holds after the
    processor is gone keeps reading valid memory. */
using SharedGainReduction = std::shared_ptr<std::atomic<float>>;

} // namespace vorel
