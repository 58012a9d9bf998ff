#include "StateFormat.h"

#include "Parameters.h"
#include "XmlSafety.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace vorel
{

const std::array<ProcessorOptionRow, 4>& processorOptionRows()
{
    static const std::array<ProcessorOptionRow, 4> rows { {
        { "osMode", &ProcessorOptions::osMode, 1, 0, 3, true },
        { "osOffline", &ProcessorOptions::osOffline, 0, 0, 4, true },
        { "uiScale", &ProcessorOptions::uiScale, 100, 100, 200, false },
        { "detOs", &ProcessorOptions::detOs, 0, 0, 1, false },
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

/** The XML text of a state block, or nothing when the envelope is not ours. */
std::optional<juce::String> envelopeText (const char* bytes, int size)
{
    if (size <= stateHeaderSize || juce::ByteOrder::littleEndianInt (bytes) != stateMagic)
        return std::nullopt;

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (declaredLength <= 0)
        return std::nullopt;

    // A length beyond the data uses what is there. The parser stops at the first zero byte, so
    // the text it reads ends there.
    const auto* text = bytes + stateHeaderSize;
    const auto sliceLength = (size_t) juce::jmin (size - stateHeaderSize, declaredLength);
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, sliceLength));
    const auto textLength = zero != nullptr ? (size_t) (zero - text) : sliceLength;

    // The whole-block scan also reads the binary header, whose length bytes can open a quoted
    // "tag" that never closes and hide everything behind it; so the text that is parsed is
    // scanned on its own as well, and only text the decoder reads as the scan saw it is parsed.
    if (! isUnambiguousUtf8 (text, textLength) || ! isXmlSafe (text, textLength))
        return std::nullopt;

    return juce::String::fromUTF8 (text, (int) textLength);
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

/** Makes every tree parameter's value safe for the framework to read, and checks that it is a
    finite float: anything else would reach the host as NaN or infinity. */
bool prepareParameterValues (juce::ValueTree& tree)
{
    for (auto child : tree)
    {
        if (! child.hasType ("PARAM"))
            continue;

        const auto id = child.getProperty ("id").toString();
        const auto isTreeParameter = std::any_of (parameterTable().begin(), parameterTable().end(),
                                                  [&] (const ParameterRow& row) { return row.id == id; });

        if (! isTreeParameter || ! child.hasProperty ("value"))
            continue;

        if (child.getProperty ("value").isString())
            child.setProperty ("value", withBoundedExponents (child.getProperty ("value").toString()), nullptr);

        const auto value = (double) child.getProperty ("value");

        if (! std::isfinite (value) || std::abs (value) > (double) std::numeric_limits<float>::max())
            return false;
    }

    return true;
}

} // namespace

juce::ValueTree readStateBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || ! isXmlSafe (data, (size_t) juce::jmax (sizeInBytes, 0)))
        return {};

    const auto text = envelopeText (static_cast<const char*> (data), sizeInBytes);

    if (! text.has_value())
        return {};

    const auto xml = juce::XmlDocument::parse (*text);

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
