#pragma once

#include <array>
#include <cstddef>
#include <atomic>
#include <vector>

namespace vorel
{

/** Look-ahead delays the audio against the detector; look-behind delays the detector against the
    audio. Four lines (detector and audio, two channels) share one write index.

    A new delay never jumps the read position: the lines read at the old and the new position and
    crossfade between them over a few milliseconds, since a jump cuts the waveform (an audible click
    on anything but silence). */
class LookDelayLines
{
public:
    /** Smallest power of two that holds 20 ms plus a little headroom. */
    static int lineSizeFor (double sampleRate) noexcept;

    /** Length of the crossfade to a new delay: 5 ms, at least one sample. */
    static int crossfadeLengthFor (double sampleRate) noexcept;

    /** Sizes and zeroes the lines (allocates); the next block's delays are taken at once. */
    void prepare (double sampleRate);

    int size() const noexcept { return lineSize; }

    /** Writes one frame and reads the delayed detector (e0, e1) and audio (t0, t1) values. */
    void process (float d0, float d1, float s0, float s1, float& e0, float& e1, float& t0, float& t1) noexcept
    {
        if (detectorBehind > 0)
            catchUpDetector();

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

        if (crossfadeLeft > 0)
            blendWithOldDelays (w, e0, e1, t0, t1);

        writeIndex = (w + 1) & mask;
    }

    /** The same as process() called frame by frame, bit for bit, outputs and lines alike. Inputs
        may be the same arrays (detector taken from the audio, or one channel for both); outputs
        never share memory with inputs. Outside a crossfade it moves whole ring segments. */
    void processBlock (const float* d0, const float* d1, const float* s0, const float* s1, float* e0, float* e1, float* t0,
                       float* t1, int numSamples) noexcept;

    /** True while both delays are zero and no crossfade runs: every output is its input, so a
        caller may read the inputs themselves and only write the lines (writeOnly). */
    bool passesThrough() const noexcept { return ahead == 0 && behind == 0 && crossfadeLeft == 0; }

    /** What processBlock does to the lines while they pass through, without the outputs: the
        lines keep the history a later delay will read. While the detector inputs are the audio
        inputs themselves, only the audio lines are written; the detector lines take those samples
        over before they are next used. */
    void writeOnly (const float* d0, const float* d1, const float* s0, const float* s1, int numSamples) noexcept;

    /** Latches the delays for one block (they may change between blocks from another call). A
        change starts a crossfade from the delays in use; one that comes while a crossfade runs
        waits for it to end and is taken at a later block. */
    void setBlockDelays (int aheadSamples, int behindSamples) noexcept;

    bool isCrossfading() const noexcept { return crossfadeLeft > 0; }

    /** False when any line holds an infinity or NaN. */
    bool isFinite() const noexcept;

    /** Zeroes the four lines; sizes, delays and the write index stay. */
    void clear() noexcept;

    std::atomic<int> aheadSamples { 0 };
    std::atomic<int> behindSamples { 0 };

private:
    int clampDelay (int samples) const noexcept { return samples < 0 ? 0 : (samples > mask ? mask : samples); }

    /** Mixes in the values at the delays being left; the new delays' share rises linearly. */
    void blendWithOldDelays (int w, float& e0, float& e1, float& t0, float& t1) noexcept
    {
        const auto rd = (std::size_t) ((w - oldBehind) & mask);
        const auto ra = (std::size_t) ((w - oldAhead) & mask);
        const auto oldShare = (float) crossfadeLeft * crossfadeStep;
        e0 += (detector[0][rd] - e0) * oldShare;
        e1 += (detector[1][rd] - e1) * oldShare;
        t0 += (audio[0][ra] - t0) * oldShare;
        t1 += (audio[1][ra] - t1) * oldShare;
        --crossfadeLeft;
    }

    /** One line outside a crossfade: reads n frames at `delay` and writes the n inputs, the
        write index left where it was. */
    void delaySegment (std::vector<float>& line, const float* in, float* out, int delay, int n) const noexcept;

    /** Writes n inputs from the write index on (the last lineSize of them when n is longer). */
    void writeSegment (std::vector<float>& line, const float* in, int n) const noexcept;

    /** Copies the samples the detector lines lack (detectorBehind, up to the write index) from the
        audio lines. */
    void catchUpDetector() noexcept;

    std::array<std::vector<float>, 2> detector, audio;
    int lineSize = 0, mask = 0, writeIndex = 0;
    int ahead = 0, behind = 0;
    int oldAhead = 0, oldBehind = 0;
    int crossfadeLength = 1, crossfadeLeft = 0;
    float crossfadeStep = 1.0f;
    bool jumpToNextDelays = false;
    int detectorBehind = 0; // the latest samples only the audio lines hold (writeOnly), at most lineSize
};

} // namespace vorel
