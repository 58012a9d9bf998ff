#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace vorel
{

/** The largest stored XML text we read. */
inline constexpr std::size_t maxSafeXmlBytes = 1048576;

/** The deepest nesting of elements we read (the root counts as one). */
inline constexpr int maxSafeXmlDepth = 64;

/** The most attributes one element may carry. */
inline constexpr int maxXmlAttributesPerElement = 256;

/** The most distinct tag and attribute names one text may use: each is interned for the life of
    the process, so a text full of made-up names would otherwise grow the pool without end. */
inline constexpr int maxXmlDistinctNames = 1024;

/** Why a stored XML text was refused. */
enum class XmlRefusal
{
    none,
    exceedsLimits,     // larger, deeper, or with more attributes or names than the limits allow
    ambiguousEncoding, // bytes the framework's UTF-8 decoder would read differently (see isUnambiguousUtf8)
    forbiddenMarkup,   // a DOCTYPE or other declaration, or a processing instruction after the start
    malformed          // not one whole, well-formed element
};

/** What parseStoredXml made of a text: an element, or the reason there is none. */
struct StoredXml
{
    std::unique_ptr<juce::XmlElement> element;
    XmlRefusal refusal = XmlRefusal::malformed;

    /** True for a refusal that a hostile or oversized text causes rather than plain damage. */
    bool isUnsafe() const noexcept { return refusal != XmlRefusal::none && refusal != XmlRefusal::malformed; }
};

/** Reads stored XML (a host's state block, a user preset file) into an element, or refuses it.

    Everything we read from a file or a host goes through this reader and never through the
    framework's parser, which recurses once per nesting level and per entity expansion without a
    bound. This one keeps its own stack of at most maxSafeXmlDepth open elements and reads only
    what our writers produce and a hand edit may add:
    - an optional UTF-8 byte-order mark and one leading XML declaration;
    - comments and white space around and between elements;
    - elements with quoted attributes, the five predefined entities and numeric character
      references (&#233; &#xE9;), anywhere from U+0001 to U+10FFFF;
    - text and CDATA between elements, which are checked and dropped (the parameter tree keeps
      none).
    A DOCTYPE or any other declaration, and any processing instruction but the leading
    declaration, are refused; so is everything after the root but white space and comments.

    The text is read as bytes, in one pass, and must be at most maxSafeXmlBytes long. */
StoredXml parseStoredXml (const void* bytes, std::size_t numBytes);

/** True when a stored XML text is safe to read: the bounded reader above accepts it whole. The
    check and the reading are one and the same pass, so no text can pass the one and then drive
    the other past its bounds. */
bool isXmlSafe (const void* bytes, std::size_t numBytes);

/** True when the framework's UTF-8 decoder reads these bytes as a byte reader sees them: every
    byte from 0x80 up belongs to a complete sequence (a lead byte and as many continuation bytes as
    it announces), and no sequence stands for a character below U+0080.

    The decoder is lenient: a stray 0xBC reads as "<", an overlong 0xC0 0xBC too, and a lead byte
    swallows the bytes it announces even when they are not continuation bytes. Text that passes
    this check decodes in slices exactly as it reads whole. Everything the framework's own writer
    produces passes. */
bool isUnambiguousUtf8 (const void* bytes, std::size_t numBytes) noexcept;

} // namespace vorel
