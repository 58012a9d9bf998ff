/*
 * Reads stored XML in a single forward pass into a flat StoredXmlTree, refusing anything outside a
 * narrow subset before the framework's own parser sees it. The reader first checks the size,
 * strict UTF-8 and control bytes. It then accepts an optional leading declaration, comments, and
 * one root element with attributes, text and CDATA, holding depth, distinct names and attributes
 * per element to fixed limits. Nodes are appended in document order, and each parent keeps its
 * children's indices. buildXmlElement turns an accepted tree into framework elements.
 * parseStoredXml and isXmlSafe wrap the read for callers that want an element or only a verdict.
 */
#include "XmlSafety.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vorel
{

namespace
{

constexpr std::size_t notFound = static_cast<std::size_t> (-1);

// Only the four XML white-space bytes; readDocument refuses every other control byte.
bool isSpace (unsigned char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/** Bytes that end a name: white space and the markup characters around names. */
bool endsName (unsigned char c) noexcept
{
    return isSpace (c) || c == '=' || c == '/' || c == '>' || c == '<' || c == '"' || c == '\'' || c == '&';
}

// Encodes a code point as UTF-8. For example, 0xE9 becomes C3 A9 and 0x20AC becomes E2 82 AC.
// readReference limits what reaches here to Unicode scalar values.
void appendCodePoint (std::string& out, juce::uint32 c)
{
    if (c < 0x80)
    {
        out += (char) c;
    }
    else if (c < 0x800)
    {
        out += (char) (0xc0 | (c >> 6));
        out += (char) (0x80 | (c & 0x3f));
    }
    else if (c < 0x10000)
    {
        out += (char) (0xe0 | (c >> 12));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
    else
    {
        out += (char) (0xf0 | (c >> 18));
        out += (char) (0x80 | ((c >> 12) & 0x3f));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
}

juce::String stringFrom (std::string_view utf8)
{
    return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
}

/** One pass over the bytes with an explicit stack of open elements: nothing here recurses, so no
    text can take the call stack deeper than this reader's own few frames. */
class StoredXmlReader
{
public:
    // The position, the first refusal and the name set carry over between calls, so each reader
    // serves a single read, as readStoredXml uses it.
    StoredXmlReader (const unsigned char* bytesIn, std::size_t countIn) : bytes (bytesIn), count (countIn) {}

    XmlRefusal read (StoredXmlTree& tree)
    {
        nodes = &tree.nodes;
        nodes->clear();

        // On refusal the partial tree is cleared, so a caller never sees half-read nodes;
        // distinctNames is set only on success.
        if (! readDocument())
        {
            nodes->clear();
            return refusal;
        }

        tree.distinctNames = (int) distinctNames.size();
        return XmlRefusal::none;
    }

private:
    // Keeps only the first reason, so later failures on the way out of the nested calls cannot
    // overwrite it. It always returns false, so callers can return its result directly.
    bool fail (XmlRefusal reason) noexcept
    {
        if (refusal == XmlRefusal::none)
            refusal = reason;

        return false;
    }

    bool atEnd() const noexcept { return p >= count; }

    // Bounds-checked, so a pattern that would run past the end simply does not match.
    bool startsWith (const char* pattern) const noexcept
    {
        const auto length = std::strlen (pattern);
        return p + length <= count && std::memcmp (bytes + p, pattern, length) == 0;
    }

    std::size_t find (std::size_t from, const char* pattern) const noexcept
    {
        const auto length = std::strlen (pattern);

        for (auto at = from; at + length <= count; ++at)
            if (std::memcmp (bytes + at, pattern, length) == 0)
                return at;

        return notFound;
    }

    // Reports whether anything was skipped, because readStartTag demands white space before each
    // attribute.
    bool skipSpace() noexcept
    {
        const auto start = p;

        while (! atEnd() && isSpace (bytes[p]))
            ++p;

        return p != start;
    }

    std::string_view slice (std::size_t from, std::size_t to) const noexcept
    {
        return { reinterpret_cast<const char*> (bytes + from), to - from };
    }

    //==============================================================================
    bool readDocument()
    {
        // These whole-input checks run before any markup is looked at, so a refused text is never
        // partly parsed.
        if (count == 0 || bytes == nullptr)
            return fail (XmlRefusal::malformed);

        if (count > maxSafeXmlBytes)
            return fail (XmlRefusal::exceedsLimits);

        if (! isStrictUtf8 (bytes, count))
            return fail (XmlRefusal::ambiguousEncoding);

        // Control characters are never written raw (the writer escapes them) and a zero byte
        // would end the text early for anyone reading it as a C string.
        for (std::size_t i = 0; i < count; ++i)
            if (bytes[i] < 0x20 && ! isSpace (bytes[i]))
                return fail (XmlRefusal::malformed);

        // A UTF-8 byte order mark is skipped; the strict UTF-8 check has already accepted it.
        if (startsWith ("\xef\xbb\xbf"))
            p += 3;

        skipSpace();

        if (startsWith ("<?") && ! readDeclaration())
            return false;

        if (! skipMisc())
            return false;

        if (atEnd() || bytes[p] != '<')
            return fail (XmlRefusal::malformed);

        // A DOCTYPE or a processing instruction where the root should start is refused outright,
        // so no entity declaration can enter.
        if (startsWith ("<!") || startsWith ("<?"))
            return fail (XmlRefusal::forbiddenMarkup);

        if (! readStartTag())
            return false;

        // Content is read until the root's end tag closes the last open element. A self-closing
        // root leaves the stack empty and skips this loop.
        while (! open.empty())
            if (! readContent())
                return false;

        if (! skipMisc())
            return false;

        if (atEnd())
            return true;

        // Anything after the root other than space and comments is refused, and markup
        // declarations get their own reason.
        return fail (startsWith ("<!") || startsWith ("<?") ? XmlRefusal::forbiddenMarkup : XmlRefusal::malformed);
    }

    /** The one processing instruction we accept: "<?xml ...?>" at the start. */
    bool readDeclaration()
    {
        // Needs "<?xml" plus one byte after it. The letters are compared without case by setting
        // the lowercase bit, so 'X' (0x58) | 0x20 gives 'x' (0x78). Requiring space or '?' next
        // refuses a name such as "<?xml-stylesheet".
        const auto after = p + 5;

        if (after >= count || (bytes[p + 2] | 0x20) != 'x' || (bytes[p + 3] | 0x20) != 'm' || (bytes[p + 4] | 0x20) != 'l'
            || ! (isSpace (bytes[after]) || bytes[after] == '?'))
            return fail (XmlRefusal::forbiddenMarkup);

        // Everything up to "?>" is skipped unread, so the version and encoding pseudo-attributes
        // are never checked; the UTF-8 check already settles the encoding.
        const auto end = find (after, "?>");

        if (end == notFound)
            return fail (XmlRefusal::malformed);

        p = end + 2;
        return true;
    }

    bool skipComment()
    {
        // The search starts after "<!--", so "<!-->" is not taken as a closed comment.
        const auto end = find (p + 4, "-->");

        if (end == notFound)
            return fail (XmlRefusal::malformed);

        p = end + 3;
        return true;
    }

    /** White space and comments, before and after the root. */
    bool skipMisc()
    {
        for (;;)
        {
            skipSpace();

            if (! startsWith ("<!--"))
                return true;

            if (! skipComment())
                return false;
        }
    }

    // A name runs to the first name-ending byte and must then pass the framework's own name rule.
    // Each new distinct spelling counts against the limit, so a text with too many different names
    // is refused.
    bool readName (std::string_view& name)
    {
        const auto start = p;

        while (! atEnd() && ! endsName (bytes[p]))
            ++p;

        name = slice (start, p);

        if (name.empty() || ! juce::XmlElement::isValidXmlName (stringFrom (name)))
            return fail (XmlRefusal::malformed);

        if (distinctNames.count (name) == 0)
        {
            if ((int) distinctNames.size() >= maxXmlDistinctNames)
                return fail (XmlRefusal::exceedsLimits);

            distinctNames.insert (name);
        }

        return true;
    }

    /** Checks the text from p up to end (exclusive) and, when out is given, appends it decoded. */
    bool decodeText (std::size_t end, std::string* out)
    {
        // Raw bytes are copied unchanged, so values keep their UTF-8, and a '<' inside a value or
        // text is refused. With a null out pointer, as for element text, the text is only checked.
        while (p < end)
        {
            const auto c = bytes[p];

            if (c == '<')
                return fail (XmlRefusal::malformed);

            if (c != '&')
            {
                if (out != nullptr)
                    *out += (char) c;

                ++p;
                continue;
            }

            juce::uint32 codePoint = 0;

            if (! readReference (end, codePoint))
                return false;

            if (out != nullptr)
                appendCodePoint (*out, codePoint);
        }

        return true;
    }

    /** One entity or character reference at p, read no further than end. Only Unicode scalar
        values: the writer gives any other code point back as a reference no reader accepts. */
    bool readReference (std::size_t end, juce::uint32& codePoint)
    {
        // The five predefined entities are matched by their full spelling, including the ';'. Any
        // other named entity falls through and is refused below.
        static constexpr std::pair<const char*, char> predefined[] {
            { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' }, { "&quot;", '"' }, { "&apos;", '\'' }
        };

        for (const auto& [name, character] : predefined)
        {
            const auto length = std::strlen (name);

            if (p + length <= end && std::memcmp (bytes + p, name, length) == 0)
            {
                codePoint = (juce::uint32) character;
                p += length;
                return true;
            }
        }

        // Needs "&#" plus at least one more byte before the end. "&#;" then fails after the digit
        // loop because it has no digits.
        if (p + 2 >= end || bytes[p + 1] != '#')
            return fail (XmlRefusal::malformed);

        p += 2;
        // Only a lowercase x marks hexadecimal. "&#x41;" and "&#65;" both give 'A', while "&#X41;"
        // fails on the X.
        const auto hex = bytes[p] == 'x';

        if (hex)
            ++p;

        const auto digitsStart = p;
        juce::uint32 value = 0;

        while (p < end && bytes[p] != ';')
        {
            const auto d = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) bytes[p]);

            // Decimal references refuse the letters a to f that the hex digit reader would accept.
            if (d < 0 || (! hex && d > 9))
                return fail (XmlRefusal::malformed);

            value = value * (hex ? 16u : 10u) + (juce::uint32) d;

            // Checked at every digit, so the value never wraps however many digits follow.
            if (value > 0x10ffff)
                return fail (XmlRefusal::malformed);

            ++p;
        }

        // Refuses a reference with no ';' before the end, an empty number, zero, and the surrogate
        // range D800 to DFFF.
        if (p >= end || p == digitsStart || value == 0 || (value >= 0xd800 && value <= 0xdfff))
            return fail (XmlRefusal::malformed);

        ++p; // the ';'
        codePoint = value;
        return true;
    }

    bool readStartTag()
    {
        // Depth is checked before the element is added, so the number of open elements never
        // exceeds the limit.
        if ((int) open.size() >= maxSafeXmlDepth)
            return fail (XmlRefusal::exceedsLimits);

        ++p; // the '<'
        std::string_view tag;

        if (! readName (tag))
            return false;

        // A node's index is its place in document order, so a parent always has a lower index than
        // its children; buildXmlElement depends on that.
        const auto index = nodes->size();

        // The parent is addressed by index rather than by reference, because the push_back that
        // follows may reallocate the vector.
        if (! open.empty())
            (*nodes)[open.back()].children.push_back (index);

        nodes->push_back ({ tag, {}, {} });

        for (;;)
        {
            const auto hadSpace = skipSpace();

            if (atEnd())
                return fail (XmlRefusal::malformed);

            // A '>' opens the element for content; "/>" closes it at once without pushing it on
            // the stack.
            if (bytes[p] == '>')
            {
                ++p;
                open.push_back (index);
                return true;
            }

            if (startsWith ("/>"))
            {
                p += 2;
                return true;
            }

            // Attributes must be separated from the name and from each other by white space, so
            // "<a b='1'c='2'>" is refused.
            if (! hadSpace)
                return fail (XmlRefusal::malformed);

            if (! readAttribute ((*nodes)[index]))
                return false;
        }
    }

    bool readAttribute (StoredXmlNode& node)
    {
        std::string_view name;

        if (! readName (name))
            return false;

        // Duplicate attribute names are malformed. The scan grows with the attribute count, which
        // the per-element limit checked next bounds.
        for (const auto& other : node.attributes)
            if (other.first == name)
                return fail (XmlRefusal::malformed);

        if ((int) node.attributes.size() >= maxXmlAttributesPerElement)
            return fail (XmlRefusal::exceedsLimits);

        skipSpace();

        if (atEnd() || bytes[p] != '=')
            return fail (XmlRefusal::malformed);

        ++p;
        skipSpace();

        if (atEnd() || (bytes[p] != '"' && bytes[p] != '\''))
            return fail (XmlRefusal::malformed);

        // The value runs to the next quote of the same kind, so the other kind may appear inside
        // it.
        const char quote[2] = { (char) bytes[p], 0 };
        const auto end = find (++p, quote);

        if (end == notFound)
            return fail (XmlRefusal::malformed);

        std::string value;

        if (! decodeText (end, &value))
            return false;

        // decodeText stops exactly at the closing quote, so this steps past it.
        p = end + 1;
        node.attributes.emplace_back (name, std::move (value));
        return true;
    }

    bool readEndTag()
    {
        p += 2; // the "</"
        const auto start = p;

        while (! atEnd() && ! endsName (bytes[p]))
            ++p;

        // The end tag must match the innermost open element byte for byte. It is not counted as a
        // new name, because a match means its spelling was already counted.
        if (slice (start, p) != (*nodes)[open.back()].name)
            return fail (XmlRefusal::malformed);

        // White space may come before the '>', but nothing else, such as an attribute.
        skipSpace();

        if (atEnd() || bytes[p] != '>')
            return fail (XmlRefusal::malformed);

        ++p;
        open.pop_back();
        return true;
    }

    /** One piece of an open element's content: a child, an end tag, a comment, CDATA or text. */
    bool readContent()
    {
        if (atEnd())
            return fail (XmlRefusal::malformed);

        // Character data between tags is checked for references and stray '<' but not kept. Text
        // with no '<' after it is refused, because the root is still open.
        if (bytes[p] != '<')
        {
            const auto end = find (p, "<");

            if (end == notFound)
                return fail (XmlRefusal::malformed);

            return decodeText (end, nullptr);
        }

        if (startsWith ("</"))
            return readEndTag();

        if (startsWith ("<!--"))
            return skipComment();

        // CDATA is skipped whole without looking inside it, and it is discarded like other text.
        if (startsWith ("<![CDATA["))
        {
            const auto end = find (p + 9, "]]>");

            if (end == notFound)
                return fail (XmlRefusal::malformed);

            p = end + 3;
            return true;
        }

        // Any other declaration or processing instruction inside the root is refused.
        if (startsWith ("<!") || startsWith ("<?"))
            return fail (XmlRefusal::forbiddenMarkup);

        return readStartTag();
    }

    const unsigned char* bytes;
    std::size_t count;
    // The read position; it only ever moves forward.
    std::size_t p = 0;
    XmlRefusal refusal = XmlRefusal::none;

    // Points at the caller's tree while read runs.
    std::vector<StoredXmlNode>* nodes = nullptr;
    std::vector<std::size_t> open; // indices of the open elements, the innermost last
    // Views into the input bytes, so each distinct name is counted once without being copied.
    std::unordered_set<std::string_view> distinctNames;
};

} // namespace

// A linear, case-sensitive lookup by exact name; the reader never stores a duplicate name, so at
// most one entry matches.
const std::string* StoredXmlTree::findAttribute (const StoredXmlNode& node, std::string_view name) noexcept
{
    for (const auto& [attributeName, value] : node.attributes)
        if (attributeName == name)
            return &value;

    return nullptr;
}

XmlRefusal readStoredXml (const void* bytes, std::size_t numBytes, StoredXmlTree& tree)
{
    return StoredXmlReader (static_cast<const unsigned char*> (bytes), numBytes).read (tree);
}

// Creates every element first, then links them from the last node back. An empty tree gives null.
std::unique_ptr<juce::XmlElement> buildXmlElement (const StoredXmlTree& tree)
{
    if (tree.nodes.empty())
        return {};

    std::vector<std::unique_ptr<juce::XmlElement>> elements;
    elements.reserve (tree.nodes.size());

    for (const auto& node : tree.nodes)
    {
        auto element = std::make_unique<juce::XmlElement> (stringFrom (node.name));

        for (const auto& [name, value] : node.attributes)
            element->setAttribute (juce::Identifier (stringFrom (name)), stringFrom (value));

        elements.push_back (std::move (element));
    }

    // A child always comes after its parent, so going backwards every child is whole before it is
    // attached; prepending in reverse keeps the order without the framework's walk to the end of
    // the list for every append.
    for (auto i = tree.nodes.size(); i-- > 0;)
    {
        const auto& children = tree.nodes[i].children;

        for (auto child = children.rbegin(); child != children.rend(); ++child)
            elements[i]->prependChildElement (elements[*child].release());
    }

    // Node 0 is the root. Every other element has been released into its parent, so only the root
    // remains owned here.
    return std::move (elements.front());
}

// The element is built only when the read succeeds; a refused text leaves it null and carries the
// reason.
StoredXml parseStoredXml (const void* bytes, std::size_t numBytes)
{
    StoredXml result;
    StoredXmlTree tree;
    result.refusal = readStoredXml (bytes, numBytes, tree);

    if (result.refusal == XmlRefusal::none)
        result.element = buildXmlElement (tree);

    return result;
}

// Reads into a throwaway tree, so every check and limit applies even though nothing is kept.
bool isXmlSafe (const void* bytes, std::size_t numBytes)
{
    StoredXmlTree tree;
    return readStoredXml (bytes, numBytes, tree) == XmlRefusal::none;
}

bool isStrictUtf8 (const void* data, std::size_t numBytes) noexcept
{
    // A null pointer counts as valid only for zero bytes.
    if (data == nullptr)
        return numBytes == 0;

    const auto* bytes = static_cast<const unsigned char*> (data);
    std::size_t p = 0;

    const auto isContinuation = [] (unsigned char b) { return (b & 0xc0) == 0x80; };

    while (p < numBytes)
    {
        const auto lead = bytes[p];

        if (lead < 0x80)
        {
            ++p;
            continue;
        }

        // The shortest forms only: the second byte's range rules out overlong forms (after E0
        // and F0), surrogates (after ED) and code points above U+10FFFF (after F4); C0, C1 and
        // F5 to FF never start a character.
        int extra = 0;
        unsigned char secondMin = 0x80, secondMax = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead == 0xe0)
        {
            extra = 2;
            secondMin = 0xa0;
        }
        else if (lead == 0xed)
        {
            extra = 2;
            secondMax = 0x9f;
        }
        else if (lead >= 0xe1 && lead <= 0xef)
            extra = 2;
        else if (lead == 0xf0)
        {
            extra = 3;
            secondMin = 0x90;
        }
        else if (lead >= 0xf1 && lead <= 0xf3)
            extra = 3;
        else if (lead == 0xf4)
        {
            extra = 3;
            secondMax = 0x8f;
        }
        else
            return false;

        // Refused when the sequence would run past the end, such as a lead byte E2 with only one
        // byte after it.
        if (numBytes - p <= (std::size_t) extra)
            return false;

        // E0 80 80, an overlong encoding of zero, fails here because E0 needs a second byte of at
        // least A0.
        if (bytes[p + 1] < secondMin || bytes[p + 1] > secondMax)
            return false;

        for (int i = 2; i <= extra; ++i)
            if (! isContinuation (bytes[p + (std::size_t) i]))
                return false;

        p += (std::size_t) extra + 1;
    }

    return true;
}

} // namespace vorel
