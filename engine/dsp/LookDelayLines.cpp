#include "LookDelayLines.h"

#include "FiniteCheck.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorel
{

int LookDelayLines::lineSizeFor (double sampleRate) noexcept
{
    const auto needed = (int) std::ceil (0.02 * sampleRate) + 4;
    int size = 1;

    while (size < needed)
        size <<= 1;

    return size;
}

int LookDelayLines::crossfadeLengthFor (double sampleRate) noexcept
{
    const auto length = (int) std::lround (0.005 * sampleRate);
    return length > 1 ? length : 1;
}

void LookDelayLines::prepare (double sampleRate)
{
    lineSize = lineSizeFor (sampleRate);
    mask = lineSize - 1;
    writeIndex = 0;
    detectorBehind = 0;

    for (auto* lines : { &detector, &audio })
        for (auto& line : *lines)
            line.assign ((size_t) lineSize, 0.0f);

    crossfadeLength = crossfadeLengthFor (sampleRate);
    crossfadeStep = 1.0f / (float) (crossfadeLength + 1);
    crossfadeLeft = 0;

    // Lines full of silence have nothing to fade from: the first block takes its delays at once
    // (the stored ones may still be those of the previous rate here).
    ahead = oldAhead = clampDelay (aheadSamples.load());
    behind = oldBehind = clampDelay (behindSamples.load());
    jumpToNextDelays = true;
}

void LookDelayLines::setBlockDelays (int aheadSamples, int behindSamples) noexcept
{
    const auto newAhead = clampDelay (aheadSamples);
    const auto newBehind = clampDelay (behindSamples);

    if (jumpToNextDelays)
    {
        ahead = oldAhead = newAhead;
        behind = oldBehind = newBehind;
        jumpToNextDelays = false;
        return;
    }

    if (crossfadeLeft > 0 || (newAhead == ahead && newBehind == behind))
        return;

    oldAhead = ahead;
    oldBehind = behind;
    ahead = newAhead;
    behind = newBehind;
    crossfadeLeft = crossfadeLength;
}

void LookDelayLines::processBlock (const float* d0, const float* d1, const float* s0, const float* s1, float* e0, float* e1,
                                   float* t0, float* t1, int numSamples) noexcept
{
    if (detectorBehind > 0)
        catchUpDetector();

    int i = 0;

    // The blend's share changes every frame: the crossfade's frames go one at a time.
    for (; i < numSamples && crossfadeLeft > 0; ++i)
        process (d0[i], d1[i], s0[i], s1[i], e0[i], e1[i], t0[i], t1[i]);

    const auto n = numSamples - i;

    if (n <= 0)
        return;

    delaySegment (detector[0], d0 + i, e0 + i, behind, n);
    delaySegment (detector[1], d1 + i, e1 + i, behind, n);
    delaySegment (audio[0], s0 + i, t0 + i, ahead, n);
    delaySegment (audio[1], s1 + i, t1 + i, ahead, n);
    writeIndex = (writeIndex + n) & mask;
}

void LookDelayLines::delaySegment (std::vector<float>& line, const float* in, float* out, int delay, int n) const noexcept
{
    // Frame j reads what frame j - delay wrote. For j < delay that is a value already in the line,
    // and no frame before j of this stretch has overwritten it (that would need delay >= lineSize),
    // so all of them are read first; the rest come straight from the input. Only then is the
    // stretch written, which keeps any delay up to the mask right for any length.
    auto* data = line.data();
    const auto fromLine = std::min (delay, n);

    if (fromLine > 0)
    {
        const auto start = (writeIndex - delay) & mask;
        const auto first = std::min (fromLine, lineSize - start);
        std::memcpy (out, data + start, (size_t) first * sizeof (float));
        std::memcpy (out + first, data, (size_t) (fromLine - first) * sizeof (float));
    }

    std::memcpy (out + fromLine, in, (size_t) (n - fromLine) * sizeof (float));
    writeSegment (line, in, n);
}

void LookDelayLines::writeSegment (std::vector<float>& line, const float* in, int n) const noexcept
{
    // A stretch longer than the line leaves only its last lineSize frames there.
    auto* data = line.data();
    const auto kept = std::min (n, lineSize);
    const auto start = (writeIndex + n - kept) & mask;
    const auto first = std::min (kept, lineSize - start);
    std::memcpy (data + start, in + (n - kept), (size_t) first * sizeof (float));

    if (kept > first)
        std::memcpy (data, in + (n - kept) + first, (size_t) (kept - first) * sizeof (float));
}

void LookDelayLines::writeOnly (const float* d0, const float* d1, const float* s0, const float* s1, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    if (d0 == s0 && d1 == s1)
    {
        detectorBehind = std::min (detectorBehind + numSamples, lineSize);
    }
    else
    {
        if (detectorBehind > 0)
            catchUpDetector();

        writeSegment (detector[0], d0, numSamples);
        writeSegment (detector[1], d1, numSamples);
    }

    writeSegment (audio[0], s0, numSamples);
    writeSegment (audio[1], s1, numSamples);
    writeIndex = (writeIndex + numSamples) & mask;
}

void LookDelayLines::catchUpDetector() noexcept
{
    const auto start = (writeIndex - detectorBehind) & mask;
    const auto first = std::min (detectorBehind, lineSize - start);

    for (size_t c = 0; c < 2; ++c)
    {
        std::memcpy (detector[c].data() + start, audio[c].data() + start, (size_t) first * sizeof (float));
        std::memcpy (detector[c].data(), audio[c].data(), (size_t) (detectorBehind - first) * sizeof (float));
    }

    detectorBehind = 0;
}

bool LookDelayLines::isFinite() const noexcept
{
    for (const auto* lines : { &detector, &audio })
        for (const auto& line : *lines)
            if (! allFinite (line.data(), (int) line.size()))
                return false;

    return true;
}

void LookDelayLines::clear() noexcept
{
    detectorBehind = 0;

    for (auto* lines : { &detector, &audio })
        for (auto& line : *lines)
            std::fill (line.begin(), line.end(), 0.0f);
}

} // namespace vorel
