#include "EditorFonts.h"

#include "EmbeddedResources.h"
#include "EmbeddedTypeface.h"
#include "LabelFont.h"

namespace vorel
{

TypefacePair scanForTypefaces (const std::vector<FontResource>& entries)
{
    TypefacePair faces;

    for (const auto& entry : entries)
    {
        const auto lower = entry.fileName.toLowerCase();

        if (! (lower.endsWith (".otf") || lower.endsWith (".ttf")) || entry.data == nullptr || entry.numBytes == 0)
            continue;

        auto face = EmbeddedTypeface::create (entry.data, entry.numBytes);
        (lower.contains ("bold") ? faces.bold : faces.regular) = face;
    }

    if (faces.bold == nullptr)
        faces.bold = faces.regular;

    if (faces.regular == nullptr)
        faces.regular = faces.bold;

    return faces;
}

juce::Typeface::Ptr getEmbeddedTypeface (bool bold)
{
    // Scanned once, at the first call, also when nothing is found. The one-time initialisation
    // is thread-safe, so a font made off the message thread cannot race the scan.
    static const TypefacePair faces = []
    {
        std::vector<FontResource> entries;

        for (int i = 0; i < numEmbeddedResources; ++i)
        {
            const auto* name = embeddedResourceOriginalFileName (embeddedResourceIdentifiers[i]);
            const auto lower = juce::String (name).toLowerCase();

            // Only fonts are fetched: a picture is never opened as a face.
            if (name == nullptr || ! (lower.endsWith (".otf") || lower.endsWith (".ttf")))
                continue;

            int numBytes = 0;
            const auto* data = lookupEmbeddedResource (embeddedResourceIdentifiers[i], numBytes);
            entries.push_back ({ name, data, (size_t) numBytes });
        }

        return scanForTypefaces (entries);
    }();

    return bold ? faces.bold : faces.regular;
}

juce::Font makeFont (float height, bool bold)
{
    return makeFontFrom (getEmbeddedTypeface (bold), height, bold);
}

juce::Font makeFontFrom (const juce::Typeface::Ptr& face, float height, bool bold)
{
    // Built from the stored face, which carries its own weight: a lookup by name or boldened()
    // would lose the embedded face.
    if (face != nullptr)
        return juce::Font (face).withHeight (height);

    return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
}

juce::Font makeLabelFont (float height)
{
    // Made from memory once: Linux has no face of the metrics these labels were set for, and a
    // lookup by name would hand back whatever sans the system has, at regular weight.
    static const juce::Typeface::Ptr face = []
    {
        std::size_t numBytes = 0;
        const auto* data = labelFontData (numBytes);
        return EmbeddedTypeface::create (data, numBytes);
    }();

    return face != nullptr ? juce::Font (face).withHeight (height) : makeFont (height, true);
}

juce::Font fitFont (const juce::String& text, float maxWidth, float height)
{
    const auto font = makeFont (height, false);

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    const auto width = glyphs.getBoundingBox (0, -1, true).getWidth();

    if (width > maxWidth && width > 1.0f)
        return makeFont (std::max (maxWidth * height / width, 6.0f), false);

    return font;
}

} // namespace vorel
