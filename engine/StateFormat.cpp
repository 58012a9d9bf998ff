#include "StateFormat.h"

#include "Parameters.h"
#include "XmlSafety.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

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

/** The element a state block holds, or nothing when the envelope is not ours or its text is
    refused by the stored-XML reader. */
std::unique_ptr<juce::XmlElement> envelopeElement (const char* bytes, int size)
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
    const auto textLength = zero != nullptr ? (size_t) (zero - text) : sliceLength;

    return parseStoredXml (text, textLength).element;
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

} // namespace

bool prepareParameterValues (juce::ValueTree& tree)
{
    static const juce::Identifier idProperty { "id" }, valueProperty { "value" };

    // The framework's tree replacement sets a parameter from every child whose id reads as that
    // parameter's, whatever the child's tag, so every such child is checked, its id read as the
    // framework reads it.
    for (auto child : tree)
    {
        const auto id = child.getProperty (idProperty).toString();
        const auto isParameterEntry = std::any_of (parameterTable().begin(), parameterTable().end(),
                                                   [&] (const ParameterRow& row) { return row.id == id; });

        if (! isParameterEntry || ! child.hasProperty (valueProperty))
            continue;

        if (child.getProperty (valueProperty).isString())
            child.setProperty (valueProperty, withBoundedExponents (child.getProperty (valueProperty).toString()), nullptr);

        const auto value = (double) child.getProperty (valueProperty);

        if (! std::isfinite (value) || std::abs (value) > (double) std::numeric_limits<float>::max())
            return false;
    }

    return true;
}

juce::ValueTree readStateBlock (const void* data, int sizeInBytes)
{
    // The block as a whole is held to the text's limit, so an oversized block is refused before
    // anything in it is read.
    if (data == nullptr || sizeInBytes > (int) maxSafeXmlBytes)
        return {};

    const auto xml = envelopeElement (static_cast<const char*> (data), sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateRootType))
        return {};

    auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid() || ! prepareParameterValues (tree))
        return {};

    return tree;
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

        if (text.isEmpty() || ! text.containsOnly ("0123456789+-.eE") || ! text.containsAnyOf ("0123456789"))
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
