#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace vorel
{

/** A typeface read from font bytes in memory, with glyph outlines, advances and kerning exactly
    as the framework's FreeType typeface gives them.

    The framework's own memory typeface (Typeface::createSystemTypefaceFor with bytes) first builds
    its list of system fonts on Linux: it opens every font file in every font folder, which took a
    sixth of the first editor's processor time here and grows with the fonts a user has installed.
    Every face the editor draws with is embedded, so it never needs that list. */
class EmbeddedTypeface : public juce::CustomTypeface
{
public:
    /** The face in these bytes (copied), or null when FreeType cannot read them. */
    static juce::Typeface::Ptr create (const void* data, std::size_t numBytes);

    ~EmbeddedTypeface() override;

    bool loadGlyphIfPossible (juce::juce_wchar) override;

private:
    struct Face;
    explicit EmbeddedTypeface (std::unique_ptr<Face>);

    std::unique_ptr<Face> face;
};

} // namespace vorel
