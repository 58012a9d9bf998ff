// Coverage-guided fuzzing of the stored-XML reader, the one place where a stranger's bytes (a
// host's state, a user's preset file) meet our code. For every input:
// - the reader's limits hold on what it accepts;
// - what it accepts, the framework's writer gives back as text that reads as the same element,
//   in both formats we write;
// - what it refuses leaves nothing behind.

#include "FuzzCheck.h"
#include "XmlSafety.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{

using namespace vorel;

void checkLimits (const StoredXmlTree& tree, std::size_t size, const std::uint8_t* data)
{
    VOREL_FUZZ_CHECK (size <= maxSafeXmlBytes, "an accepted text is within the size limit");
    VOREL_FUZZ_CHECK (isStrictUtf8 (data, size), "an accepted text is strict UTF-8");
    VOREL_FUZZ_CHECK (! tree.nodes.empty(), "an accepted text has a root");
    VOREL_FUZZ_CHECK (tree.distinctNames <= maxXmlDistinctNames, "distinct names within the limit");

    std::vector<int> depth (tree.nodes.size(), 1);

    for (std::size_t i = 0; i < tree.nodes.size(); ++i)
    {
        const auto& node = tree.nodes[i];
        VOREL_FUZZ_CHECK (depth[i] <= maxSafeXmlDepth, "nesting within the limit");
        VOREL_FUZZ_CHECK ((int) node.attributes.size() <= maxXmlAttributesPerElement, "attributes within the limit");

        for (auto child : node.children)
        {
            VOREL_FUZZ_CHECK (child > i && child < tree.nodes.size(), "children follow their parent");
            depth[child] = depth[i] + 1;
        }
    }
}

void checkRoundTrip (const juce::XmlElement& element)
{
    for (const auto& format : { juce::XmlElement::TextFormat().singleLine(), juce::XmlElement::TextFormat() })
    {
        const auto written = element.toString (format);
        const auto again = parseStoredXml (written.toRawUTF8(), written.getNumBytesAsUTF8());

        VOREL_FUZZ_CHECK (again.element != nullptr, "what was accepted is accepted again once written");
        VOREL_FUZZ_CHECK (again.element->isEquivalentTo (&element, false), "what was accepted reads the same once written");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    StoredXmlTree tree;
    const auto refusal = readStoredXml (data, size, tree);

    if (refusal != XmlRefusal::none)
    {
        VOREL_FUZZ_CHECK (tree.nodes.empty(), "a refused text leaves no tree");
        VOREL_FUZZ_CHECK (! isXmlSafe (data, size), "the safety check agrees with the reader");
        return 0;
    }

    checkLimits (tree, size, data);
    VOREL_FUZZ_CHECK (isXmlSafe (data, size), "the safety check agrees with the reader");

    const auto element = buildXmlElement (tree);
    VOREL_FUZZ_CHECK (element != nullptr, "an accepted tree builds");
    checkRoundTrip (*element);
    return 0;
}
