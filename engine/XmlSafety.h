#pragma once

#include <cstddef>

namespace vorel
{

/** The largest text, in bytes, that isXmlSafe accepts. Readers of stored XML read at most one byte
    more, so an oversized file is refused without being loaded whole. */
inline constexpr std::size_t xmlSafeMaxBytes = 1048576;

/** True when stored XML text (a host's state block, a user preset file) may be handed to the XML
    parser: at most xmlSafeMaxBytes, and no more than 64 elements open at once.

    This guards the parser against oversized and deeply nested input; it is a single pass over the
    bytes with no allocation and does not check that the text is well formed (an unterminated
    construct passes and is left to the parser). No bytes at all are safe. */
bool isXmlSafe (const void* data, std::size_t numBytes) noexcept;

} // namespace vorel
