#pragma once

#include <array>
#include <cstddef>
#include <atomic>
#include <vector>

namespace vorel
{

/** Look-ahead delays the audio against the detector; look-behind delays the detector against the
    audio. Four lines (detector and audio, two channels) share one write index. */
class LookDelayLines
{
public:
    /** Smallest power of two that holds 20 ms plus a little headroom. */
    static int lineSizeFor (double sampleRate) noexcept;

    /** Sizes and zeroes the lines (allocates). */
    void prepare (double sampleRate);

    int size() const noexcept { return lineSize; }

    /** Writes one frame and reads the delayed detector (e0, e1) and audio (t0, t1) values. */
    void process (float d0, float d1, float s0, float s1, float& e0, float& e1, float& t0, float& t1) noexcept
    {
        const auto w = writeIndex;
        detector[0][(std::size_t) w] = d0;
        detector[1][(std::size_t) w] = d1;
        audio[0][(std::size_t) w] = s0;
        audio[1][(std::size_t) w] = s1;

        const auto rd = (std::size_t) ((w - behind) & mask);
        const auto ra = (std::size_t) ((w - ahead) & mask);
        e0 = detector[0][rd];
        e1 = detector[1][rd];
        t0 = audio[0][ra];
        t1 = audio[1][ra];
        writeIndex = (w + 1) & mask;
    }

    /** Latches the delays for one block (they may change between blocks from another call). */
    void setBlockDelays (int aheadSamples, int behindSamples) noexcept
    {
        ahead = clampDelay (aheadSamples);
        behind = clampDelay (behindSamples);
    }

    /** False when any line holds an infinity or NaN. */
    bool isFinite() const noexcept;

    /** Zeroes the four lines; sizes, delays and the write index stay. */
    void clear() noexcept;

    std::atomic<int> aheadSamples { 0 };
    std::atomic<int> behindSamples { 0 };

private:
    int clampDelay (int samples) const noexcept { return samples < 0 ? 0 : (samples > mask ? mask : samples); }

    std::array<std::vector<float>, 2> detector, audio;
    int lineSize = 0, mask = 0, writeIndex = 0;
    int ahead = 0, behind = 0;
};

} // namespace vorel
