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

/** True when the bytes are well-formed UTF-8 (no stray continuation byte, no truncated or
    overlong sequence, nothing above U+10FFFF, no surrogate).

    The framework's UTF-8 decoder is lenient: a stray 0xBC reads as "<", an overlong 0xC0 0xBC too,
    and a bad lead byte swallows the bytes after it. Only for well-formed text does a byte scan
    such as isXmlSafe see the characters the parser will read, so text that is parsed must pass
    both. */
bool isWellFormedUtf8 (const void* bytes, std::size_t numBytes) noexcept;

} // namespace vorel
