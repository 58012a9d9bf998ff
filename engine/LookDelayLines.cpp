#include "LookDelayLines.h"

#include "FiniteCheck.h"

#include <algorithm>

#include <cmath>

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

void LookDelayLines::prepare (double sampleRate)
{
    lineSize = lineSizeFor (sampleRate);
    mask = lineSize - 1;
    writeIndex = 0;

    for (auto* lines : { &detector, &audio })
        for (auto& line : *lines)
            line.assign ((size_t) lineSize, 0.0f);

    setBlockDelays (aheadSamples.load(), behindSamples.load());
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
