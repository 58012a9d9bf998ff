#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorel::art
{

/** Writes a film strip as a PNG whose frames can be decoded one at a time, and that any PNG
    reader still decodes whole to the same pixels as the framework's own writer would give.

    Each frame is compressed on its own (the deflate stream is fully flushed between frames, so no
    frame refers back into the one before), its first row is filtered without the row above, and
    its bytes go into an IDAT chunk of their own. A private chunk "vrFi" before the first IDAT lists
    the file offset of each frame's IDAT chunk, so the editor's frame reader
    (editor/resources/FramedPngReader) inflates only the frame it draws. Returns false when the
    strip is not RGBA or its height is not a whole number of frames.

    Row filters are chosen by the usual heuristic; with onlyFastFilters, among the three that
    decode fastest (none, left, above) only. Averaging and Paeth rows cost a decoder several times
    more: they were most of the time the editor spent decoding its large pictures. */
bool writeFramedPng (const juce::Image& strip, int numFrames, juce::OutputStream&, bool onlyFastFilters = false);

} // namespace vorel::art
