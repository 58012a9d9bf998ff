/*
 * Encodes an RGBA film strip as a PNG in which each frame is compressed and stored on its own.
 * writeFramedPng takes each frame's rows through readRow and filters them with appendFiltered. It
 * then deflates each frame through one shared z_stream in deflateFrame, which fully flushes
 * between frames and finishes on the last. The frame sizes are known only after all frames are
 * compressed, so the header, the offset index and the IDAT chunks are all written at the end, each
 * through writeChunk.
 */
#include "FramedPngWriter.h"

#include <zlib.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace vorel::art
{
namespace
{
using Bytes = std::vector<unsigned char>;

// Writes the most significant byte first, as PNG requires for lengths, sizes and CRCs; 0x0000012C
// gives 00 00 01 2C.
void putBigEndian (Bytes& out, juce::uint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back ((unsigned char) (value >> shift));
}

void writeChunk (juce::OutputStream& out, const char* type, const Bytes& data)
{
    Bytes chunk;
    putBigEndian (chunk, (juce::uint32) data.size());
    chunk.insert (chunk.end(), type, type + 4);
    chunk.insert (chunk.end(), data.begin(), data.end());
    // The CRC covers the type and the data but not the length, hence the 4-byte skip; crc32 (0,
    // nullptr, 0) gives zlib's starting value.
    const auto crc = crc32 (crc32 (0, nullptr, 0), chunk.data() + 4, (uInt) (chunk.size() - 4));
    putBigEndian (chunk, (juce::uint32) crc);
    out.write (chunk.data(), chunk.size());
}

// The row as the framework's PNG writer stores it: unpremultiplied R G B A.
void readRow (const juce::Image::BitmapData& pixels, int y, Bytes& row)
{
    const auto* source = pixels.getLinePointer (y);

    for (int x = 0; x < pixels.width; ++x, source += pixels.pixelStride)
    {
        // The bitmap's ARGB channels are premultiplied, and unpremultiplying restores the straight
        // alpha that PNG stores.
        auto p = *reinterpret_cast<const juce::PixelARGB*> (source);
        p.unpremultiply();
        auto* out = row.data() + (size_t) x * 4;
        out[0] = p.getRed();
        out[1] = p.getGreen();
        out[2] = p.getBlue();
        out[3] = p.getAlpha();
    }
}

int paeth (int a, int b, int c)
{
    // Picks whichever of left, above and upper-left lies closest to a + b - c, with ties going to
    // a, then b. For a = 10, b = 20, c = 15: p = 15, distances 5, 5, 0, so c.
    const auto p = a + b - c, pa = std::abs (p - a), pb = std::abs (p - b), pc = std::abs (p - c);
    return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

/** Appends the filter byte and the filtered row, choosing the filter whose bytes, read as signed,
    sum to the least magnitude (the usual heuristic). A frame's first row may use only the filters
    that do not read the row above, so it decodes the same with or without that row. */
void appendFiltered (const Bytes& row, const Bytes& above, bool firstOfFrame, bool onlyFastFilters, Bytes& out)
{
    constexpr int bpp = 4;
    std::array<Bytes, 5> candidates;
    size_t best = 0;
    long bestCost = -1;

    // Filters are tried in PNG's numbering: 0 none, 1 left, 2 above, 3 average, 4 Paeth. A frame's
    // first row tries only 0 and 1, and fast mode stops before average.
    for (size_t filter = 0; filter < (firstOfFrame ? 2u : onlyFastFilters ? 3u : 5u); ++filter)
    {
        auto& filtered = candidates[filter];
        filtered.resize (row.size());
        long cost = 0;

        for (size_t i = 0; i < row.size(); ++i)
        {
            // Bytes to the left of the first pixel count as zero, as a PNG decoder assumes.
            const int a = i >= bpp ? row[i - bpp] : 0, b = above[i], c = i >= bpp ? above[i - bpp] : 0;
            const int predictor = filter == 0   ? 0
                                  : filter == 1 ? a
                                  : filter == 2 ? b
                                  : filter == 3 ? (a + b) / 2
                                                : paeth (a, b, c);
            filtered[i] = (unsigned char) (row[i] - predictor);
            // The cost reads each byte as signed, so residues just below zero count as small: 0xFE
            // costs 2, not 254.
            cost += std::abs ((int) (signed char) filtered[i]);
        }

        // Strict less-than keeps the lowest-numbered filter on ties, so a flat row stays with
        // filter 0.
        if (bestCost < 0 || cost < bestCost)
        {
            bestCost = cost;
            best = filter;
        }
    }

    out.push_back ((unsigned char) best);
    out.insert (out.end(), candidates[best].begin(), candidates[best].end());
}

bool deflateFrame (z_stream& stream, Bytes& input, bool last, Bytes& out)
{
    stream.next_in = input.data();
    stream.avail_in = (uInt) input.size();
    std::array<unsigned char, 65536> buffer;

    for (;;)
    {
        stream.next_out = buffer.data();
        stream.avail_out = (uInt) buffer.size();
        // Z_FULL_FLUSH ends the frame on a byte boundary and resets the compressor's history, so
        // no later frame refers back into this one. Z_FINISH also writes the zlib trailer after
        // the last frame.
        const auto result = deflate (&stream, last ? Z_FINISH : Z_FULL_FLUSH);

        if (result == Z_STREAM_ERROR)
            return false;

        out.insert (out.end(), buffer.data(), buffer.data() + (buffer.size() - stream.avail_out));

        // A flush counts as done once all input is consumed and the buffer was not filled, because
        // a full buffer may leave output pending. A finish counts as done only on Z_STREAM_END.
        if (last ? result == Z_STREAM_END : (stream.avail_in == 0 && stream.avail_out != 0))
            return true;
    }
}
} // namespace

bool writeFramedPng (const juce::Image& strip, int numFrames, juce::OutputStream& out, bool onlyFastFilters)
{
    const auto width = strip.getWidth(), height = strip.getHeight();

    // Refuses, for example, 600 rows split into 7 frames.
    if (! strip.hasAlphaChannel() || numFrames < 1 || height % numFrames != 0 || width < 1)
        return false;

    const auto frameHeight = height / numFrames;
    const juce::Image::BitmapData pixels (strip, juce::Image::BitmapData::readOnly);
    const auto rowBytes = (size_t) width * 4;

    z_stream stream {};
    // Level 9, memory level 9, and 15 window bits with the zlib wrapper that IDAT data requires.
    if (deflateInit2 (&stream, 9, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;

    std::vector<Bytes> frames ((size_t) numFrames);
    Bytes row (rowBytes), above (rowBytes);
    auto ok = true;

    for (int f = 0; f < numFrames && ok; ++f)
    {
        Bytes filtered;
        // Resetting the row above keeps the previous frame's last row out of this frame's
        // filtering.
        std::fill (above.begin(), above.end(), 0);

        for (int y = 0; y < frameHeight; ++y)
        {
            readRow (pixels, f * frameHeight + y, row);
            appendFiltered (row, above, y == 0, onlyFastFilters, filtered);
            // The row just read becomes the next row's above; the old buffer is overwritten by the
            // next readRow.
            std::swap (row, above);
        }

        ok = deflateFrame (stream, filtered, f == numFrames - 1, frames[(size_t) f]);
    }

    // Runs on both paths, so the stream's memory is released after a failure too.
    deflateEnd (&stream);

    if (! ok)
        return false;

    static constexpr unsigned char signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    out.write (signature, 8);

    Bytes header;
    putBigEndian (header, (juce::uint32) width);
    putBigEndian (header, (juce::uint32) height);
    header.insert (header.end(), { 8, 6, 0, 0, 0 }); // 8-bit RGBA, deflate, adaptive filters, not interlaced
    writeChunk (out, "IHDR", header);
    writeChunk (out, "sBIT", { 8, 8, 8, 8 });

    // The index: each frame's IDAT chunk starts where the ones before it end.
    Bytes index;
    putBigEndian (index, (juce::uint32) numFrames);
    // The first IDAT's offset is 8 signature bytes, then IHDR (12 bytes of length, type and CRC
    // plus 13), sBIT (12 + 4), and this index (12 + 4 + 4 per frame). For 3 frames: 8 + 25 + 16 +
    // 28 = 77.
    auto offset = (juce::uint32) (8 + (12 + 13) + (12 + 4) + (12 + 4 + 4 * (size_t) numFrames));

    for (const auto& frame : frames)
    {
        putBigEndian (index, offset);
        // Each IDAT chunk adds 12 bytes of framing to its data.
        offset += (juce::uint32) (12 + frame.size());
    }

    // The lowercase first letter marks the chunk as ancillary, so other PNG readers skip it.
    writeChunk (out, "vrFi", index);

    for (const auto& frame : frames)
        writeChunk (out, "IDAT", frame);

    writeChunk (out, "IEND", {});
    return true;
}

} // namespace vorel::art
