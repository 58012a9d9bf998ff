#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vorel
{

/** Takes the rows of a picture one at a time, as 8-bit B G R A, and writes them into a target
    2^halvings times smaller on each side: each block of premultiplied pixels averaged, so only one
    source row is ever held. With no halving it is a plain premultiplying copy. */
class BlockAverager
{
public:
    BlockAverager (juce::Image& target, int sourceWidth, int halvings)
        : bitmap (target, juce::Image::BitmapData::writeOnly), width (sourceWidth), shift (halvings), blockSize (1 << halvings),
          source ((size_t) sourceWidth * 4), sums ((size_t) (sourceWidth >> halvings) * 4, 0)
    {
    }

    /** Where the next row goes: sourceWidth pixels of B G R A. */
    unsigned char* row() { return source.data(); }

    void rowDone (int y)
    {
        // Premultiplied as the framework premultiplies a decoded pixel, then summed per block.
        const auto* pixel = source.data();
        auto* sum = sums.data();

        for (int x = 0; x < width; ++x, pixel += 4)
        {
            const juce::uint32 alpha = pixel[3];
            const auto scaled = [alpha] (juce::uint32 c) { return alpha == 0xff ? c : (c * alpha + 0x7f) >> 8; };
            auto* block = sum + (size_t) (x >> shift) * 4;
            block[0] += scaled (pixel[0]);
            block[1] += scaled (pixel[1]);
            block[2] += scaled (pixel[2]);
            block[3] += alpha;
        }

        if ((y + 1) % blockSize != 0)
            return;

        const auto area = (juce::uint32) (blockSize * blockSize);
        auto* out = bitmap.getLinePointer (y >> shift);

        for (size_t i = 0; i < sums.size(); ++i)
        {
            out[i] = (juce::uint8) ((sums[i] + area / 2) / area);
            sums[i] = 0;
        }
    }

private:
    juce::Image::BitmapData bitmap;
    int width, shift, blockSize;
    std::vector<unsigned char> source;
    std::vector<juce::uint32> sums;
};

} // namespace vorel
