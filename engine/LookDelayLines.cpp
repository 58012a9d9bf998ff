/*
 * Sizes the four look-ahead and look-behind lines for a sample rate and switches their delays
 * between blocks. prepare zeroes the lines and makes the next setBlockDelays call take its delays
 * at once; after that, each change starts a crossfade from the old delays.
 */
#include "LookDelayLines.h"

#include "FiniteCheck.h"

#include <algorithm>

#include <cmath>

namespace vorel
{

int LookDelayLines::lineSizeFor (double sampleRate) noexcept
{
    // At 48 kHz, 964 samples are needed and the loop doubles to 1024, so a mask of 1023 wraps
    // indices with an AND.
    const auto needed = (int) std::ceil (0.02 * sampleRate) + 4;
    int size = 1;

    while (size < needed)
        size <<= 1;

    return size;
}

int LookDelayLines::crossfadeLengthFor (double sampleRate) noexcept
{
    // At 48 kHz the crossfade is 240 samples with a step of 1/241; very low rates still get one
    // sample.
    const auto length = (int) std::lround (0.005 * sampleRate);
    return length > 1 ? length : 1;
}

void LookDelayLines::prepare (double sampleRate)
{
    lineSize = lineSizeFor (sampleRate);
    mask = lineSize - 1;
    writeIndex = 0;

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

    // A change that arrives mid-crossfade is ignored, and takes effect only if it is sent again
    // after the fade ends.
    if (crossfadeLeft > 0 || (newAhead == ahead && newBehind == behind))
        return;

    oldAhead = ahead;
    oldBehind = behind;
    ahead = newAhead;
    behind = newBehind;
    crossfadeLeft = crossfadeLength;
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
    for (auto* lines : { &detector, &audio })
        for (auto& line : *lines)
            std::fill (line.begin(), line.end(), 0.0f);
}

} // namespace vorel
