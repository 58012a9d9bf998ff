#include "StateFormat.h"

#include "ParameterTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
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

/** True when a value text is short enough for the framework's number reader to read it right, and
    it reads as a finite number within float range. */
bool readsAsFiniteFloat (const std::string& text)
{
    if (text.size() > maxNumberTextLength)
        return false;

    const auto value = withBoundedExponents (juce::String::fromUTF8 (text.data(), (int) text.size())).getDoubleValue();
    return std::isfinite (value) && std::abs (value) <= (double) std::numeric_limits<float>::max();
}

const juce::Identifier& presetNameId()
{
    static const juce::Identifier id { presetNameProperty };
    return id;
}

const juce::Identifier& productId()
{
    static const juce::Identifier id { productProperty };
    return id;
}

bool equalsIgnoringAsciiCase (std::string_view a, std::string_view b)
{
    return a.size() == b.size()
           && std::equal (a.begin(), a.end(), b.begin(),
                          [] (char x, char y)
                          {
                              return juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) x)
                                     == juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) y);
                          });
}

/** The parameter an element of the root stands for, or nullptr when it is not one of our entries
    ("PARAM" with the id of a stored parameter). */
const ParameterRow* parameterEntryRow (const StoredXmlNode& node)
{
    if (! equalsIgnoringAsciiCase (node.name, parameterEntryType))
        return nullptr;

    const auto* id = StoredXmlTree::findAttribute (node, "id");

    if (id == nullptr)
        return nullptr;

    for (const auto& row : parameterTable())
        if (std::string_view (row.id.toRawUTF8(), row.id.getNumBytesAsUTF8()) == *id)
            return &row;

    return nullptr;
}

/** The identifier of one of the root attributes our saves write, or nullptr for any other name. */
const juce::Identifier* rootAttributeId (std::string_view name)
{
    static const auto options = []
    {
        std::array<juce::Identifier, 4> ids;

        for (size_t i = 0; i < ids.size(); ++i)
            ids[i] = processorOptionRows()[i].id;

        return ids;
    }();

    for (const auto& id : options)
        if (name == id.toString().toRawUTF8())
            return &id;

    if (name == presetNameProperty)
        return &presetNameId();

    if (name == productProperty)
        return &productId();

    return nullptr;
}

bool isNameAttribute (const juce::Identifier& id)
{
    return id == presetNameId() || id == productId();
}

} // namespace

XmlRefusal vetStoredState (const StoredXmlTree& tree)
{
    if (tree.nodes.empty())
        return XmlRefusal::malformed;

    const auto& root = tree.root();

    if (! equalsIgnoringAsciiCase (root.name, stateRootType))
        return XmlRefusal::malformed;

    // No name we write is this long: a longer one is not ours, and its escapes could take our own
    // re-save past the size limit.
    for (const auto& [name, value] : root.attributes)
        if (const auto* id = rootAttributeId (name); id != nullptr && isNameAttribute (*id) && value.size() > maxStoredNameBytes)
            return XmlRefusal::exceedsLimits;

    // A value the framework would read as NaN, infinity or a number out of float range would
    // reach the parameter and the host.
    for (auto child : root.children)
    {
        const auto& node = tree.nodes[child];

        if (parameterEntryRow (node) == nullptr)
            continue;

        if (const auto* value = StoredXmlTree::findAttribute (node, "value"); value != nullptr && ! readsAsFiniteFloat (*value))
            return XmlRefusal::unusableValue;
    }

    return XmlRefusal::none;
}

juce::ValueTree buildStoredState (const StoredXmlTree& tree)
{
    if (tree.nodes.empty())
        return {};

    // Every name in the tree is one of our own identifiers, never one read from the text: the
    // framework gives some names a meaning of its own ("base64:" ones become binary data of any
    // size), and interns every name for the life of the process.
    juce::ValueTree state (stateRootType);
    const auto& root = tree.root();

    for (const auto& [name, value] : root.attributes)
    {
        const auto* id = rootAttributeId (name);

        // An option longer than any number reads as its default, as a missing one does.
        if (id == nullptr || (! isNameAttribute (*id) && value.size() > maxNumberTextLength))
            continue;

        state.setProperty (*id, juce::String::fromUTF8 (value.data(), (int) value.size()), nullptr);
    }

    // The framework sets a parameter from each of its entries in turn, so the last one is what a
    // text with several meant; only that one is kept, and what we save stays one entry a parameter.
    std::map<const ParameterRow*, std::size_t> lastEntry;

    for (auto child : root.children)
        if (const auto* row = parameterEntryRow (tree.nodes[child]))
            lastEntry[row] = child;

    for (auto child : root.children)
    {
        const auto& node = tree.nodes[child];
        const auto* row = parameterEntryRow (node);

        if (row == nullptr || lastEntry[row] != child)
            continue;

        juce::ValueTree entry (parameterEntryType);
        entry.setProperty (idProperty(), row->id, nullptr);

        // The framework's number parser is fed only exponents it reads without overflow.
        if (const auto* value = StoredXmlTree::findAttribute (node, "value"))
            entry.setProperty (valueProperty(),
                               withBoundedExponents (juce::String::fromUTF8 (value->data(), (int) value->size())), nullptr);

        state.appendChild (entry, nullptr);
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
