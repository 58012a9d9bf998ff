#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vorel
{

/** The regular and the bold face found in a directory of resources; either may be null. */
struct TypefacePair
{
    juce::Typeface::Ptr regular, bold;
};

/** One entry of a resource directory as the typeface scan sees it. */
struct FontResource
{
    juce::String fileName;
    const void* data = nullptr;
    size_t numBytes = 0;
};

/** Walks the entries first to last: names ending in .otf or .ttf (any case) become typefaces,
    into the bold slot when the name contains "bold" (any case), else the regular one; a later
    entry replaces an earlier one. Then each face stands in for a missing other. */
TypefacePair scanForTypefaces (const std::vector<FontResource>&);

/** The embedded bold or regular face (scanned once per process), or null when neither loaded. */
juce::Typeface::Ptr getEmbeddedTypeface (bool bold);

/** Every text of the editor: the embedded face at this height (the face carries the weight),
    or JUCE's default sans-serif face with a bold or plain style when no face loaded. */
juce::Font makeFont (float height, bool bold);

/** makeFont's rule for a given face, which may be null. */
juce::Font makeFontFrom (const juce::Typeface::Ptr& face, float height, bool bold);

/** The bold sans of the power-rail labels at this height (its face carries the weight), or
    makeFont's bold when the face did not load. */
juce::Font makeLabelFont (float height);

/** The regular face at this height, made smaller (down to 6) when the text would be wider than
    maxWidth. */
juce::Font fitFont (const juce::String& text, float maxWidth, float height);

} // namespace vorel
