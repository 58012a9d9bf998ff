/*
 * Screens stored XML bytes before they are parsed. isXmlSafe walks the text once with a
 * ByteScanner: it skips comments, CDATA, declarations and closing tags, and counts open elements,
 * refusing text that is longer than maxSafeXmlBytes or nested deeper than maxSafeXmlDepth.
 * isUnambiguousUtf8 separately requires each byte from 0x80 up to belong to a complete sequence
 * that does not stand for a character below U+0080.
 */
#include "XmlSafety.h"

#include <cstring>

namespace vorel
{

namespace
{

// The largest size_t, returned by find and findTagEnd when nothing matches; callers test for it
// before using a position.
constexpr std::size_t notFound = static_cast<std::size_t> (-1);

class ByteScanner
{
public:
    ByteScanner (const unsigned char* bytesIn, std::size_t countIn) noexcept : bytes (bytesIn), count (countIn) {}

    bool startsWith (std::size_t position, const char* pattern) const noexcept
    {
        const auto length = std::strlen (pattern);
        // The length is checked before memcmp, so a pattern that would run past the end reads no
        // byte beyond count.
        return position + length <= count && std::memcmp (bytes + position, pattern, length) == 0;
    }

    /** Position of the first occurrence of the pattern at or after from. */
    std::size_t find (std::size_t from, const char* pattern) const noexcept
    {
        const auto length = std::strlen (pattern);

        for (auto p = from; p + length <= count; ++p)
            if (std::memcmp (bytes + p, pattern, length) == 0)
                return p;

        return notFound;
    }

    /** Position of the first ">" at or after from that is not inside a quoted value. */
    std::size_t findTagEnd (std::size_t from) const noexcept
    {
        // Holds the opening quote while inside a quoted value, so a ">" in a="x>y" does not end
        // the tag.
        unsigned char quote = 0;

        for (auto p = from; p < count; ++p)
        {
            const auto c = bytes[p];

            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                return p;
            }
        }

        return notFound;
    }

    const unsigned char* bytes;
    std::size_t count;
};

} // namespace

bool isXmlSafe (const void* data, std::size_t numBytes) noexcept
{
    if (data == nullptr || numBytes == 0)
        return true;

    if (numBytes > maxSafeXmlBytes)
        return false;

    const ByteScanner scan (static_cast<const unsigned char*> (data), numBytes);
    const auto* bytes = scan.bytes;
    std::size_t p = 0;
    int depth = 0;

    while (p < numBytes)
    {
        if (bytes[p] != '<')
        {
            ++p;
            continue;
        }

        std::size_t end = notFound;
        std::size_t skip = 1;

        // skip is 3 for comments and CDATA so p lands just past the three-byte terminator; the
        // other cases resume one past the ">".
        if (p + 3 < numBytes && scan.startsWith (p, "<!--"))
        {
            end = scan.find (p + 4, "-->");
            skip = 3;
        }
        else if (p + 8 < numBytes && scan.startsWith (p, "<![CDATA["))
        {
            end = scan.find (p + 9, "]]>");
            skip = 3;
        }
        else if (p + 1 < numBytes && (bytes[p + 1] == '?' || bytes[p + 1] == '!'))
        {
            end = scan.find (p + 2, ">");
        }
        else if (p + 1 < numBytes && bytes[p + 1] == '/')
        {
            // Depth never drops below zero, so stray closing tags cannot earn room for deeper
            // nesting later.
            if (depth > 0)
                --depth;

            end = scan.find (p + 2, ">");
        }
        else
        {
            end = scan.findTagEnd (p + 1);

            // A tag ending in "/>" closes itself and opens no level. With maxSafeXmlDepth 64, the
            // 65th nested open tag returns false.
            if (end != notFound && bytes[end - 1] != '/' && ++depth > maxSafeXmlDepth)
                return false;
        }

        // Whatever is left unterminated is the parser's to refuse.
        if (end == notFound)
            return true;

        p = end + skip;
    }

    return true;
}

bool isUnambiguousUtf8 (const void* data, std::size_t numBytes) noexcept
{
    if (data == nullptr)
        return numBytes == 0;

    const auto* bytes = static_cast<const unsigned char*> (data);
    std::size_t p = 0;

    while (p < numBytes)
    {
        const auto lead = bytes[p];

        if (lead < 0x80)
        {
            ++p;
            continue;
        }

        // The decoder's reading of a lead byte: 0xc0..0xdf one continuation byte, 0xe0..0xef two,
        // 0xf0..0xff three; 0x80..0xbf cannot start a character.
        const auto extra = lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : lead >= 0xc0 ? 1 : 0;

        // Refuses a sequence cut off by the end: a lead 0xc3 as the last byte has numBytes - p = 1
        // and extra = 1.
        if (extra == 0 || numBytes - p <= (std::size_t) extra)
            return false;

        // Keeps the lead's payload bits: 0xc3 with extra 1 gives 0xc3 & 0x3f = 0x03.
        auto codePoint = (unsigned int) lead & (0x7fu >> extra);

        for (int i = 1; i <= extra; ++i)
        {
            const auto next = bytes[p + (std::size_t) i];

            if ((next & 0xc0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (next & 0x3fu);
        }

        // Traced for 0xc0 0xbc: (0 << 6) | 0x3c = 0x3c, below 0x80, so it is refused.
        if (codePoint < 0x80)
            return false;

        p += (std::size_t) extra + 1;
    }

    return true;
}

} // namespace vorel
