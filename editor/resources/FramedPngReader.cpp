/*
 * Decodes one frame of a film-strip PNG without inflating the other frames. It checks the
 * signature and header, then walks the chunks up to the private "vrFi" index, which gives that
 * frame's IDAT offset. It inflates only that chunk into filtered rows, undoes the row filters and
 * streams each row, turned to B G R A, into a BlockAverager that writes the reduced image. Any
 * failed check returns a null image, so the caller can decode the whole picture.
 */
#include "FramedPngReader.h"

#include "BlockAverager.h"

#include <zlib.h>

#include <cstring>
#include <vector>

namespace vorel
{
namespace
{
// Chunk lengths and the index's offsets are stored most significant byte first.
juce::uint32 bigEndian (const unsigned char* b)
{
    return ((juce::uint32) b[0] << 24) | ((juce::uint32) b[1] << 16) | ((juce::uint32) b[2] << 8) | b[3];
}

// type and data point into the caller's bytes, so a Chunk is only usable while they live; next is
// the offset just past this chunk's 4-byte checksum.
struct Chunk
{
    const unsigned char* type = nullptr;
    const unsigned char* data = nullptr;
    size_t length = 0, next = 0;
};

/** The chunk starting at offset, when it lies wholly (with its checksum) inside the bytes. */
bool chunkAt (const unsigned char* bytes, size_t numBytes, size_t offset, Chunk& chunk)
{
    // Twelve bytes are the length, type and checksum; testing offset first keeps numBytes - offset
    // from wrapping.
    if (offset > numBytes || numBytes - offset < 12)
        return false;

    const auto length = (size_t) bigEndian (bytes + offset);

    // Compared with what is left instead of adding to offset, so a huge length cannot overflow.
    if (length > numBytes - offset - 12)
        return false;

    // A chunk at 8 with length 13 gives type at 12, data at 16 and next at 33.
    chunk = { bytes + offset + 4, bytes + offset + 8, length, offset + 12 + length };
    return true;
}

bool isType (const Chunk& chunk, const char* type)
{
    return std::memcmp (chunk.type, type, 4) == 0;
}

// Picks whichever of left, above and upper-left is nearest to left + above - upper-left, with ties
// going to left, then above.
int paeth (int a, int b, int c)
{
    const auto p = a + b - c, pa = std::abs (p - a), pb = std::abs (p - b), pc = std::abs (p - c);
    return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

bool inflateFrame (const unsigned char* compressed, size_t length, std::vector<unsigned char>& out)
{
    z_stream stream {};

    if (inflateInit2 (&stream, -15) != Z_OK) // raw: the frame starts after a full flush
        return false;

    stream.next_in = const_cast<unsigned char*> (compressed);
    stream.avail_in = (uInt) length;
    stream.next_out = out.data();
    stream.avail_out = (uInt) out.size();
    const auto result = inflate (&stream, Z_SYNC_FLUSH);
    // Only a buffer filled to the last byte counts, so a frame that inflates to fewer bytes than
    // its rows fails.
    const auto filled = stream.avail_out == 0;
    inflateEnd (&stream);
    return filled && (result == Z_OK || result == Z_STREAM_END || result == Z_BUF_ERROR);
}

/** Undoes the row filters (4 bytes a pixel) and hands each row to the averager as B G R A. The
    first row has no row above: only the filters that do not read one are accepted there. */
bool unfilterRows (const std::vector<unsigned char>& raw, int width, int rows, BlockAverager& sink)
{
    // Each raw row is one filter byte and then the pixels, hence the stride rowBytes + 1.
    const auto rowBytes = (size_t) width * 4;
    std::vector<unsigned char> above (rowBytes, 0), current (rowBytes);

    for (int y = 0; y < rows; ++y)
    {
        const auto* line = raw.data() + (size_t) y * (rowBytes + 1);
        const auto filter = line[0];
        const auto* filtered = line + 1;

        if (filter > 4 || (y == 0 && filter > 1))
            return false;

        for (size_t i = 0; i < rowBytes; ++i)
        {
            // a is the same channel one pixel to the left, b the one above, c the one above-left;
            // each is 0 outside the row.
            const int a = i >= 4 ? current[i - 4] : 0, b = above[i], c = i >= 4 ? above[i - 4] : 0;
            const int predictor = filter == 0   ? 0
                                  : filter == 1 ? a
                                  : filter == 2 ? b
                                  : filter == 3 ? (a + b) / 2
                                                : paeth (a, b, c);
            // The unsigned char wraps, making the sum modulo 256.
            current[i] = (unsigned char) (filtered[i] + predictor);
        }

        auto* out = sink.row();

        for (size_t i = 0; i < rowBytes; i += 4)
        {
            // The rows hold R G B A; red and blue trade places here.
            out[i] = current[i + 2];
            out[i + 1] = current[i + 1];
            out[i + 2] = current[i];
            out[i + 3] = current[i + 3];
        }

        sink.rowDone (y);
        // The finished row becomes the next row's row above without a copy.
        std::swap (above, current);
    }

    return true;
}
} // namespace

juce::Image decodeFramedPngFrame (const void* data, size_t numBytes, int numFrames, int index, int halvings)
{
    static constexpr unsigned char signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    const auto* bytes = static_cast<const unsigned char*> (data);
    Chunk header;

    if (bytes == nullptr || numBytes < 8 || std::memcmp (bytes, signature, 8) != 0 || ! chunkAt (bytes, numBytes, 8, header)
        || ! isType (header, "IHDR") || header.length != 13)
        return {};

    const auto width = bigEndian (header.data), height = bigEndian (header.data + 4);

    // 8-bit RGBA, deflate, standard filters, not interlaced; and a size the averager can hold.
    if (std::memcmp (header.data + 8, "\x08\x06\x00\x00\x00", 5) != 0 || width == 0 || width > 1u << 16 || height > 1u << 20
        || numFrames < 1 || index < 0 || index >= numFrames || halvings < 0 || halvings > 3
        || height % (juce::uint32) numFrames != 0)
        return {};

    // A height of 1500 with 150 frames gives frames 10 rows high.
    const auto frameHeight = (int) (height / (juce::uint32) numFrames);
    const auto factor = 1 << halvings;

    // Each average covers factor x factor pixels: a 10-row frame allows one halving, but not two.
    if (frameHeight == 0 || (int) width % factor != 0 || frameHeight % factor != 0)
        return {};

    // The index comes before the first IDAT.
    Chunk chunk = header;
    // An IDAT or IEND reached before the index means the strip was not written frame by frame.
    for (;;)
    {
        if (! chunkAt (bytes, numBytes, chunk.next, chunk) || isType (chunk, "IDAT") || isType (chunk, "IEND"))
            return {};

        if (isType (chunk, "vrFi"))
            break;
    }

    Chunk frame;
    // The index is the frame count and then one offset per frame, four bytes each, so 150 frames
    // need 604 bytes.
    if (chunk.length != 4 + 4 * (size_t) numFrames || bigEndian (chunk.data) != (juce::uint32) numFrames
        || ! chunkAt (bytes, numBytes, bigEndian (chunk.data + 4 + 4 * (size_t) index), frame) || ! isType (frame, "IDAT"))
        return {};

    auto compressed = frame.data;
    auto length = frame.length;

    // The first frame's chunk opens the zlib stream: a deflate header without a preset dictionary.
    if (index == 0)
    {
        if (length < 2 || (compressed[0] & 0x0f) != 8 || ((compressed[0] << 8) | compressed[1]) % 31 != 0
            || (compressed[1] & 0x20) != 0)
            return {};

        compressed += 2;
        length -= 2;
    }

    // A 300-wide frame 10 rows high needs 10 x 1201 = 12010 bytes.
    std::vector<unsigned char> raw ((size_t) frameHeight * ((size_t) width * 4 + 1));

    if (! inflateFrame (compressed, length, raw))
        return {};

    // The image has the reduced size, while the averager gets the full width so it sums the right
    // source columns.
    juce::Image image (juce::Image::ARGB, (int) width / factor, frameHeight / factor, false);
    BlockAverager sink (image, (int) width, halvings);

    if (! unfilterRows (raw, (int) width, frameHeight, sink))
        return {};

    // Code that reads this property treats the frame like a decoded picture with alpha.
    image.getProperties()->set ("originalImageHadAlpha", true);
    return image;
}

} // namespace vorel
