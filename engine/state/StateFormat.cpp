#include "StateFormat.h"

#include "ParameterTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace vorel
{

const std::array<ProcessorOptionRow, 4>& processorOptionRows()
{
    static const std::array<ProcessorOptionRow, 4> rows { {
        { "osMode", &ProcessorOptions::osMode, 1, 0, 3 },
        { "osOffline", &ProcessorOptions::osOffline, 0, 0, 4 },
        { "uiScale", &ProcessorOptions::uiScale, 100, 100, 200 },
        { "detOs", &ProcessorOptions::detOs, 0, 0, 1 },
    } };

    return rows;
}

//==============================================================================
void writeStateBlock (const juce::XmlElement& root, juce::MemoryBlock& destination)
{
    {
        juce::MemoryOutputStream out (destination, false);
        out.writeInt ((int) stateMagic);
        out.writeInt (0); // the length, known once the text is written
        root.writeTo (out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte (0);
    }

    const auto textLength = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (destination.getSize() - stateHeaderSize - 1));
    destination.copyFrom (&textLength, 4, sizeof (textLength));
}

//==============================================================================
namespace
{

/** The text of a state block, or an empty view when the envelope is not ours. */
std::string_view envelopeText (const char* bytes, int size)
{
    if (size <= stateHeaderSize || juce::ByteOrder::littleEndianInt (bytes) != stateMagic)
        return {};

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (declaredLength <= 0)
        return {};

    // A length beyond the data uses what is there. The text ends at the first zero byte, where
    // the writer puts one and where the host's own trailer begins.
    const auto* text = bytes + stateHeaderSize;
    const auto sliceLength = (size_t) juce::jmin (size - stateHeaderSize, declaredLength);
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, sliceLength));
    return { text, zero != nullptr ? (size_t) (zero - text) : sliceLength };
}

/** The framework's number parser gathers an exponent in an int without a bound, so more than
    nine significant exponent digits overflow it. Any exponent that long already means infinity
    or zero, so it is cut to nine nines, which reads the same without the overflow. */
juce::String withBoundedExponents (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    std::string result;
    result.reserve (utf8.size());
    size_t i = 0;

    while (i < utf8.size())
    {
        const auto c = utf8[i++];
        result += c;

        if (c != 'e' && c != 'E')
            continue;

        if (i < utf8.size() && (utf8[i] == '+' || utf8[i] == '-'))
            result += utf8[i++];

        const auto digitsStart = i;

        while (i < utf8.size() && utf8[i] >= '0' && utf8[i] <= '9')
            ++i;

        auto significant = digitsStart;

        while (significant < i && utf8[significant] == '0')
            ++significant;

        if (i - significant > 9)
            result += "999999999";
        else
            result.append (utf8, digitsStart, i - digitsStart);
    }

    return result.size() == utf8.size() && result == utf8 ? text : juce::String::fromUTF8 (result.data(), (int) result.size());
}

const juce::Identifier& idProperty()
{
    static const juce::Identifier id { "id" };
    return id;
}

const juce::Identifier& valueProperty()
{
    static const juce::Identifier id { "value" };
    return id;
}

bool isParameterId (std::string_view id)
{
    return std::any_of (parameterTable().begin(), parameterTable().end(),
                        [id] (const ParameterRow& row)
                        { return std::string_view (row.id.toRawUTF8(), row.id.getNumBytesAsUTF8()) == id; });
}

/** True when a value text is short enough for the framework's number reader to read it right, and
    it reads as a finite number within float range. */
bool readsAsFiniteFloat (const std::string& text)
{
    if (text.size() > maxNumberTextLength)
        return false;

    const auto value = withBoundedExponents (juce::String::fromUTF8 (text.data(), (int) text.size())).getDoubleValue();
    return std::isfinite (value) && std::abs (value) <= (double) std::numeric_limits<float>::max();
}

/** Bytes the framework's writer uses for a value: it writes every character outside a small
    ASCII set as an entity or a decimal reference. */
std::size_t escapedLength (const std::string& value)
{
    std::size_t length = 0;
    auto text = juce::CharPointer_UTF8 (value.c_str());

    while (! text.isEmpty())
    {
        const auto c = (juce::uint32) text.getAndAdvance();
        const auto isPlain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                             || (c >= 0x20 && c < 0x7f && std::strchr (" .,;:-()_+=?!$#@[]/|*%~{}'\\", (int) c) != nullptr);
        length += isPlain ? 1 : 12; // "&#1114111;" is the longest escape, "&quot;" the longest entity
    }

    return length;
}

// What our writers may add to a tree read from a state or a preset file: the four options, the
// preset name and the product as root attributes; an entry (PARAM, id, value) for every parameter
// it lacks; and, in a preset file, line breaks and indentation.
constexpr int rootAttributesWeAdd = 6;
constexpr int namesWeAdd = 9;
constexpr std::size_t bytesWeAdd = 65536;

/** An upper bound of the bytes the framework's writer gives for a tree in its indented format
    (which is never shorter than its one-line format). */
std::size_t writtenLengthBound (const StoredXmlTree& tree)
{
    std::vector<std::size_t> depths (tree.nodes.size(), 0);
    std::size_t total = 0;

    for (std::size_t i = 0; i < tree.nodes.size(); ++i)
    {
        const auto& node = tree.nodes[i];

        for (auto child : node.children)
            depths[child] = depths[i] + 1;

        const auto indentation = 2 * depths[i] + 2; // the line break before the line
        total += 2 * (indentation + node.name.size()) + 6;

        // Each attribute may start a line of its own, indented past the tag.
        for (const auto& [name, value] : node.attributes)
            total += indentation + node.name.size() + 2 + name.size() + 4 + escapedLength (value);
    }

    return total;
}

} // namespace

XmlRefusal vetStoredState (const StoredXmlTree& tree)
{
    if (tree.nodes.empty())
        return XmlRefusal::malformed;

    const auto& root = tree.root();

    if (! juce::String::fromUTF8 (root.name.data(), (int) root.name.size()).equalsIgnoreCase (stateRootType))
        return XmlRefusal::malformed;

    for (auto child : root.children)
    {
        const auto& node = tree.nodes[child];
        const auto* id = StoredXmlTree::findAttribute (node, "id");
        const auto* value = StoredXmlTree::findAttribute (node, "value");

        // A value the framework would read as NaN, infinity or a number out of float range would
        // reach the parameter and the host.
        if (id != nullptr && value != nullptr && isParameterId (*id) && ! readsAsFiniteFloat (*value))
            return XmlRefusal::unusableValue;
    }

    if ((int) root.attributes.size() > maxXmlAttributesPerElement - rootAttributesWeAdd
        || tree.distinctNames > maxXmlDistinctNames - namesWeAdd || writtenLengthBound (tree) > maxSafeXmlBytes - bytesWeAdd)
        return XmlRefusal::exceedsLimits;

    return XmlRefusal::none;
}

juce::ValueTree buildStoredState (const StoredXmlTree& tree, const char* rootType)
{
    const auto xml = buildXmlElement (tree);

    if (xml == nullptr)
        return {};

    if (rootType != nullptr)
        xml->setTagName (rootType);

    auto state = juce::ValueTree::fromXml (*xml);

    // The framework's parser is fed only exponents it reads without overflow.
    for (auto child : state)
    {
        if (! isParameterId (child.getProperty (idProperty()).toString().toStdString()))
            continue;

        if (const auto& value = child.getProperty (valueProperty()); value.isString())
            child.setProperty (valueProperty(), withBoundedExponents (value.toString()), nullptr);
    }

    return state;
}

juce::ValueTree readStateBlock (const void* data, int sizeInBytes)
{
    // The block as a whole is held to the text's limit, so an oversized block is refused before
    // anything in it is read.
    if (data == nullptr || sizeInBytes > (int) maxSafeXmlBytes)
        return {};

    const auto text = envelopeText (static_cast<const char*> (data), sizeInBytes);
    StoredXmlTree tree;

    if (text.empty() || readStoredXml (text.data(), text.size(), tree) != XmlRefusal::none
        || vetStoredState (tree) != XmlRefusal::none)
        return {};

    return buildStoredState (tree);
}

//==============================================================================
int readIntProperty (const juce::ValueTree& tree, const juce::Identifier& name, int defaultValue)
{
    const auto value = tree.getProperty (name);
    double x = 0.0;

    if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
    {
        x = (double) value;
    }
    else if (value.isString())
    {
        const auto text = value.toString().trim();

        if (text.isEmpty() || text.getNumBytesAsUTF8() > maxNumberTextLength || ! text.containsOnly ("0123456789+-.eE")
            || ! text.containsAnyOf ("0123456789"))
            return defaultValue;

        x = withBoundedExponents (text).getDoubleValue();
    }
    else
    {
        return defaultValue;
    }

    if (! std::isfinite (x))
        return defaultValue;

    return (int) std::round (juce::jlimit (-1000000.0, 1000000.0, x));
}

} // namespace vorel
