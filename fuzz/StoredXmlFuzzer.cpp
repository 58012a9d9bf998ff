// Coverage-guided fuzzing of the stored-XML reader, the one place where a stranger's bytes (a
// host's state, a user's preset file) meet our code. For every input:
// - the reader's limits hold on what it accepts;
// - what it accepts, the framework's writer gives back as text that reads as the same element,
//   in both formats we write;
// - what it refuses leaves nothing behind;
// - what it accepts as a parameter tree (a state's or a preset's text) builds a tree of our own
//   vocabulary only, which our writer gives back within the size limit and which reads again as
//   the same tree.

#include "FuzzCheck.h"
#include "ParameterTable.h"
#include "StateFormat.h"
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

        // A text at the size limit may be written longer (indentation, escapes), and is then
        // refused for its size: only the tree built for a state or preset is bounded (below).
        if (written.getNumBytesAsUTF8() > maxSafeXmlBytes)
            continue;

        const auto again = parseStoredXml (written.toRawUTF8(), written.getNumBytesAsUTF8());

        VOREL_FUZZ_CHECK (again.element != nullptr, "what was accepted is accepted again once written");
        VOREL_FUZZ_CHECK (again.element->isEquivalentTo (&element, false), "what was accepted reads the same once written");
    }
}

/** The parameter tree built from an accepted text: names of our own only, one entry for each
    parameter at most, and written within the size limit as a text that builds the same tree. */
void checkParameterTree (const StoredXmlTree& tree)
{
    if (vetStoredState (tree) != XmlRefusal::none)
        return;

    const auto state = buildStoredState (tree);
    VOREL_FUZZ_CHECK (state.hasType (stateRootType), "the tree's root is ours");
    VOREL_FUZZ_CHECK (state.getNumProperties() <= (int) processorOptionRows().size() + 2, "root properties are ours");
    VOREL_FUZZ_CHECK (state.getNumChildren() <= (int) parameterTable().size(), "one entry a parameter at most");

    for (const auto& entry : state)
    {
        VOREL_FUZZ_CHECK (entry.hasType (parameterEntryType) && entry.getNumChildren() == 0, "entries are ours");
        VOREL_FUZZ_CHECK (entry.getNumProperties() <= 2, "an entry holds an id and a value");
    }

    for (const auto& format : { juce::XmlElement::TextFormat().singleLine(), juce::XmlElement::TextFormat() })
    {
        const auto written = state.createXml()->toString (format);
        VOREL_FUZZ_CHECK (written.getNumBytesAsUTF8() <= maxSafeXmlBytes, "the tree is written within the size limit");

        StoredXmlTree again;
        VOREL_FUZZ_CHECK (readStoredXml (written.toRawUTF8(), written.getNumBytesAsUTF8(), again) == XmlRefusal::none
                              && vetStoredState (again) == XmlRefusal::none,
                          "the written tree is accepted again");
        VOREL_FUZZ_CHECK (buildStoredState (again).isEquivalentTo (state), "the written tree builds the same tree");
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
    checkParameterTree (tree);
    return 0;
}
