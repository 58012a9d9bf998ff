#pragma once

#include <cstddef>

namespace vorel
{

/** The largest stored XML text we hand to the parser. */
inline constexpr std::size_t maxSafeXmlBytes = 1048576;

/** The deepest nesting of open elements we hand to the parser. */
inline constexpr int maxSafeXmlDepth = 64;

/** True when stored XML (a host's state block, a user preset file) may be handed to the
    framework's XML parser, whose recursion depth follows the element nesting.

    A single pass over the bytes with no allocation: at most maxSafeXmlBytes, and never more than
    maxSafeXmlDepth open elements. Comments, CDATA sections, declarations and quoted attribute
    values are skipped so that a "<" or ">" inside them does not count; self-closing elements do
    not nest. It is a guard, not a well-formedness check: an unterminated construct ends the scan
    with true and is left to the parser. */
bool isXmlSafe (const void* bytes, std::size_t numBytes) noexcept;

/** True when the framework's UTF-8 decoder reads these bytes as a byte scan sees them: every byte
    from 0x80 up belongs to a complete sequence (a lead byte and as many continuation bytes as it
    announces), and no sequence stands for a character below U+0080.

    The decoder is lenient: a stray 0xBC reads as "<", an overlong 0xC0 0xBC too, and a lead byte
    swallows the bytes it announces even when they are not continuation bytes. Text that passes
    this check reads the same to isXmlSafe and to the parser, so text that is parsed must pass
    both. Everything the framework's own writer produces passes. */
bool isUnambiguousUtf8 (const void* bytes, std::size_t numBytes) noexcept;

} // namespace vorel
