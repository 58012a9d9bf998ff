#include "XmlSafety.h"

#include <cstring>

namespace vorel
{
namespace
{
constexpr int maxOpenElements = 64;
constexpr std::size_t notFound = static_cast<std::size_t> (-1);

/** Position of the first complete occurrence of the pattern at or after from, or notFound. */
std::size_t find (const unsigned char* bytes, std::size_t size, std::size_t from, const char* pattern) noexcept
{
    const auto length = std::strlen (pattern);

    for (auto p = from; p + length <= size; ++p)
        if (std::memcmp (bytes + p, pattern, length) == 0)
            return p;

    return notFound;
}

bool startsWith (const unsigned char* bytes, std::size_t size, std::size_t p, const char* pattern) noexcept
{
    const auto length = std::strlen (pattern);
    return p + length <= size && std::memcmp (bytes + p, pattern, length) == 0;
}
} // namespace

bool isXmlSafe (const void* data, std::size_t numBytes) noexcept
{
    if (data == nullptr || numBytes == 0)
        return true;

    if (numBytes > xmlSafeMaxBytes)
        return false;

    const auto* bytes = static_cast<const unsigned char*> (data);
    std::size_t p = 0;
    int depth = 0;

    // Each construct that is not closed before the end passes: the parser then meets it.
    const auto skipPast = [&] (std::size_t from, const char* terminator)
    {
        const auto end = find (bytes, numBytes, from, terminator);

        if (end == notFound)
            return false;

        p = end + std::strlen (terminator);
        return true;
    };

    while (p < numBytes)
    {
        if (bytes[p] != '<')
        {
            ++p;
            continue;
        }

        if (startsWith (bytes, numBytes, p, "<!--"))
        {
            if (! skipPast (p + 4, "-->"))
                return true;
        }
        else if (startsWith (bytes, numBytes, p, "<![CDATA["))
        {
            if (! skipPast (p + 9, "]]>"))
                return true;
        }
        else if (p + 1 < numBytes && (bytes[p + 1] == '?' || bytes[p + 1] == '!'))
        {
            if (! skipPast (p + 2, ">"))
                return true;
        }
        else if (p + 1 < numBytes && bytes[p + 1] == '/')
        {
            if (depth > 0)
                --depth;

            if (! skipPast (p + 2, ">"))
                return true;
        }
        else
        {
            // A start tag ends at the first '>' outside a quoted attribute value.
            auto q = p + 1;
            unsigned char quote = 0;

            for (; q < numBytes; ++q)
            {
                const auto c = bytes[q];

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
                    break;
                }
            }

            if (q >= numBytes)
                return true;

            if (bytes[q - 1] != '/' && ++depth > maxOpenElements)
                return false;

            p = q + 1;
        }
    }

    return true;
}

} // namespace vorel
