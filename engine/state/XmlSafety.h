#pragma once

// A header of the stored state: the layers below it must not include it.
#if defined(VOREL_LAYER_DSP)
#error "engine layers include only downwards: no DSP source may include the stored state"
#endif

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorel
{

/** The largest stored XML text we read. */
inline constexpr std::size_t maxSafeXmlBytes = 1048576;

/** The deepest nesting of elements we read (the root counts as one). */
inline constexpr int maxSafeXmlDepth = 64;

/** The most attributes one element may carry. */
inline constexpr int maxXmlAttributesPerElement = 256;

/** The most distinct tag and attribute names one text may use. A state or preset is built of our
    own names only (buildStoredState), but an element built with buildXmlElement interns every
    name for the life of the process, so made-up names would otherwise grow the pool unbounded. */
inline constexpr int maxXmlDistinctNames = 1024;

/** Why a stored XML text was refused. */
enum class XmlRefusal
{
    none,
    exceedsLimits,     // larger, deeper, or with more attributes or names than the limits allow
    ambiguousEncoding, // not strict UTF-8 (see isStrictUtf8)
    forbiddenMarkup,   // a DOCTYPE or other declaration, or a processing instruction after the start
    malformed,         // not one whole, well-formed element
    unusableValue      // well-formed, but a value the caller must not apply (a number out of bounds)
};

/** True for a refusal that a hostile or oversized text causes rather than plain damage. */
inline bool isUnsafeRefusal (XmlRefusal refusal) noexcept
{
    return refusal != XmlRefusal::none && refusal != XmlRefusal::malformed;
}

/** What parseStoredXml made of a text: an element, or the reason there is none. */
struct StoredXml
{
    std::unique_ptr<juce::XmlElement> element;
    XmlRefusal refusal = XmlRefusal::malformed;

    bool isUnsafe() const noexcept { return isUnsafeRefusal (refusal); }
};

/** One element of a stored text as the reader found it, in plain bytes. */
struct StoredXmlNode
{
    std::string_view name;                                            // as in the text: names hold no references
    std::vector<std::pair<std::string_view, std::string>> attributes; // name, decoded value (strict UTF-8)
    std::vector<std::size_t> children;                                // indices into StoredXmlTree::nodes
};

/** A whole stored text, read and checked, before anything of it reaches the framework.

    The framework interns every tag and attribute name in a pool that lives as long as the
    process, so building elements for a text that is refused in the end would leave its names
    behind: a stream of refused texts would grow the pool, and a name interned in a damaged form
    would be handed to the next text that uses the same characters. Names and values therefore
    stay plain bytes here until the text, and whatever the caller checks on top, is accepted.

    Names point into the text that was read: the tree must not outlive those bytes. */
struct StoredXmlTree
{
    std::vector<StoredXmlNode> nodes; // in document order; nodes[0] is the root
    int distinctNames = 0;            // tag and attribute names, each counted once

    const StoredXmlNode& root() const { return nodes.front(); }

    /** The value of a node's attribute, or nullptr when it has none of that name. */
    static const std::string* findAttribute (const StoredXmlNode& node, std::string_view name) noexcept;
};

/** Reads stored XML (a host's state block, a user preset file) into a plain tree, or refuses it.
    Nothing is built and nothing is interned: see StoredXmlTree.

    Everything we read from a file or a host goes through this reader and never through the
    framework's parser, which recurses once per nesting level and per entity expansion without a
    bound. This one keeps its own stack of at most maxSafeXmlDepth open elements and reads only
    what the framework's writer can write again, and what a hand edit may add around it:
    - strict UTF-8 throughout (see isStrictUtf8), with an optional byte-order mark, and one
      leading XML declaration;
    - comments and white space around and between elements;
    - elements with quoted attributes, the five predefined entities and numeric character
      references (&#233; &#xE9;) to Unicode scalar values (U+0001 to U+10FFFF, no surrogates);
    - text and CDATA between elements, which are checked and dropped (the parameter tree keeps
      none).
    A DOCTYPE or any other declaration, and any processing instruction but the leading
    declaration, are refused; so is everything after the root but white space and comments.

    The text is read as bytes, in one pass, and must be at most maxSafeXmlBytes long. */
XmlRefusal readStoredXml (const void* bytes, std::size_t numBytes, StoredXmlTree& tree);

/** Builds the framework's element for a tree that readStoredXml accepted. This is where its
    names are interned, so call it only once nothing is left to refuse. */
std::unique_ptr<juce::XmlElement> buildXmlElement (const StoredXmlTree& tree);

/** readStoredXml, then buildXmlElement when the text is accepted. */
StoredXml parseStoredXml (const void* bytes, std::size_t numBytes);

/** True when a stored XML text is safe to read: the bounded reader above accepts it whole. */
bool isXmlSafe (const void* bytes, std::size_t numBytes);

/** True when the bytes are strict UTF-8: every character in its shortest form, no surrogate
    (U+D800 to U+DFFF), nothing above U+10FFFF, no stray or missing continuation byte.

    Anything looser is not ours to keep: the framework's decoder is lenient (a stray 0xBC and an
    overlong 0xC0 0xBC both read as "<", a lead byte swallows the bytes it announces whatever they
    are), and its writer cannot give such text back. It drops bytes of an overlong name and writes
    a character above U+10FFFF as a reference that no reader accepts, so a state holding either
    would be applied today and refused when it is read after our own next save. */
bool isStrictUtf8 (const void* bytes, std::size_t numBytes) noexcept;

} // namespace vorel
