#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace vorel
{

/** One frame of a film strip written by the resource generator's framed writer (each frame
    deflated on its own, its IDAT chunk's place listed in a private "vrFi" chunk), decoded without
    touching the other frames: numFrames frames stacked top to bottom, frame index, reduced by
    block averages 2^halvings times on each side. Its pixels are those of the same frame of the
    whole picture decoded by the framework (and reduced the same way).

    A null image when the bytes are not such a strip (no index before the first IDAT, an index of
    another frame count, a frame that does not inflate to exactly its rows, a first row that
    reads the frame above) or when the frame does not divide by the reduction: the caller then
    decodes the whole picture. Every offset and length is checked against the bytes. */
juce::Image decodeFramedPngFrame (const void* data, size_t numBytes, int numFrames, int index, int halvings);

} // namespace vorel
