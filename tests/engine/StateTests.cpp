#include "StateFormat.h"
#include "VorelProcessor.h"
#include "XmlSafety.h"
#include "support/StateSupport.h"

#include <gtest/gtest.h>

namespace vorel
{
namespace
{

using test::makeStateBlock;
using test::restoreState;
using test::saveState;

const std::string xmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

std::string repeated (const std::string& text, int times)
{
    std::string result;

    for (int i = 0; i < times; ++i)
        result += text;

    return result;
}

std::vector<float> rawValues (VorelProcessor& processor)
{
    std::vector<float> values;

    for (const auto& row : parameterTable())
        values.push_back (processor.valueTreeState.getRawParameterValue (row.id)->load());

    return values;
}

std::array<int, 4> optionValues (const VorelProcessor& processor)
{
    std::array<int, 4> values {};

    for (size_t i = 0; i < values.size(); ++i)
        values[i] = (processor.options.*processorOptionRows()[i].member).load();

    return values;
}

juce::String presetNameOf (VorelProcessor& processor)
{
    const juce::ScopedLock lock (processor.getStateLock());
    return processor.valueTreeState.state.getProperty (presetNameProperty).toString();
}

//==============================================================================
TEST (StateRoundTrip, RestoresEveryParameterAndOptionExactlyAndSavesTheSameBytes)
{
    for (int seed = 1; seed <= 20; ++seed)
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        juce::Random random (seed);

        VorelProcessor source;
        test::scrambleSettings (source, random);

        if (seed % 2 == 0)
            test::storePresetName (source, juce::CharPointer_UTF8 ("Vocal \xe2\x80\x93 \"gentle\" <2:1> & more"));

        const auto saved = saveState (source);

        VorelProcessor restored;
        restoreState (restored, saved);

        EXPECT_EQ (rawValues (restored), rawValues (source));
        EXPECT_EQ (optionValues (restored), optionValues (source));
        EXPECT_EQ (presetNameOf (restored), presetNameOf (source));

        for (const auto& row : parameterTable())
            EXPECT_EQ (restored.valueTreeState.getParameter (row.id)->getValue(),
                       source.valueTreeState.getParameter (row.id)->getValue())
                << row.id;

        EXPECT_EQ (saveState (restored), saved);
        EXPECT_EQ (saveState (source), saved);
    }
}

TEST (StateFormat, WritesTheEnvelopeAroundOneLineOfXml)
{
    VorelProcessor processor;
    juce::MemoryBlock block ("stale content that must go", 26);
    block.setSize (4096, true);
    processor.getStateInformation (block);

    const auto* bytes = static_cast<const char*> (block.getData());
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::string (bytes, 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], '\0');

    const auto text = test::stateText (block);
    EXPECT_EQ (text.rfind (xmlDeclaration + "<PARAMETERS osMode=\"1\" osOffline=\"0\" uiScale=\"100\" detOs=\"0\">", 0), 0u)
        << text.substr (0, 160);
    EXPECT_EQ (text.find_first_of ("\r\n\t"), std::string::npos);
    EXPECT_EQ (text.find ('\0'), std::string::npos);
    EXPECT_EQ (text.find ("compGrMeter"), std::string::npos);

    auto xml = juce::parseXML (juce::String (text));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), numTreeParameters);
    juce::StringArray savedIds, tableIds;

    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        savedIds.add (child->getStringAttribute ("id"));
    }

    for (const auto& row : parameterTable())
        tableIds.add (row.id);

    savedIds.sort (false);
    tableIds.sort (false);
    EXPECT_EQ (savedIds, tableIds);
}

// The default state's bytes are a golden file: a change in them changes what every host stores.
// Regenerate with VOREL_REGENERATE_FIXTURES=1 after a deliberate format change.
TEST (StateFormat, DefaultStateMatchesTheGoldenFile)
{
    VorelProcessor processor;
    const auto saved = saveState (processor);
    const auto golden = test::fixtureFile ("state/default-state.bin");

    if (test::regeneratingFixtures())
    {
        ASSERT_TRUE (golden.replaceWithData (saved.getData(), saved.getSize()));
    }

    juce::MemoryBlock expected;
    ASSERT_TRUE (golden.loadFileAsData (expected)) << golden.getFullPathName();
    EXPECT_EQ (saved, expected);
}

TEST (StateFormat, RootAttributesKeepTheirOrder)
{
    VorelProcessor processor;
    const auto fresh = saveState (processor);
    EXPECT_EQ (test::rootAttributeNames (fresh), juce::StringArray ("osMode", "osOffline", "uiScale", "detOs"));

    // A fresh tree carries no options yet, so a name chosen now comes first; once a state was
    // restored, the options are in the tree and the name goes behind them.
    test::storePresetName (processor, "Glue");
    EXPECT_EQ (test::rootAttributeNames (saveState (processor)),
               juce::StringArray ("olvanPresetName", "osMode", "osOffline", "uiScale", "detOs"));

    VorelProcessor restored;
    restoreState (restored, fresh);
    test::storePresetName (restored, "Glue");
    EXPECT_EQ (test::rootAttributeNames (saveState (restored)),
               juce::StringArray ("osMode", "osOffline", "uiScale", "detOs", "olvanPresetName"));

    // A restored root keeps its order; options it lacks are appended in their own order, and an
    // attribute that is not ours is left out.
    VorelProcessor other;
    const auto text = test::stateText (fresh);
    auto reordered = text;
    reordered.replace (reordered.find ("osMode=\"1\" osOffline=\"0\" uiScale=\"100\" detOs=\"0\""),
                       std::string ("osMode=\"1\" osOffline=\"0\" uiScale=\"100\" detOs=\"0\"").size(),
                       "olvanPresetName=\"Old\" uiScale=\"150\" extra=\"kept\" osMode=\"2\"");
    restoreState (other, makeStateBlock (reordered));

    EXPECT_EQ (test::rootAttributeNames (saveState (other)),
               juce::StringArray ("olvanPresetName", "uiScale", "osMode", "osOffline", "detOs"));
    EXPECT_EQ (presetNameOf (other), "Old");
    EXPECT_EQ (other.options.uiScale.load(), 150);
    EXPECT_EQ (other.options.osMode.load(), 2);
    EXPECT_EQ (other.options.osOffline.load(), 0);
}

//==============================================================================
// Damaged blocks, each refused as a whole: the processor saves exactly what it saved before.
struct DamagedCase
{
    const char* name;
    std::function<juce::MemoryBlock (const std::string& validText)> make;
};

void PrintTo (const DamagedCase& c, std::ostream* os)
{
    *os << c.name;
}

juce::MemoryBlock bytes (std::initializer_list<int> values)
{
    juce::MemoryBlock block;

    for (auto v : values)
        block.append (&v, 1);

    return block;
}

std::string withRoot (const std::string& validText, const std::string& inner)
{
    // The valid root, with extra content placed right after its start tag.
    auto text = validText;
    text.insert (text.find ('>', xmlDeclaration.size()) + 1, inner);
    return text;
}

std::string withNesting (const std::string& validText, int depthInsideRoot)
{
    return withRoot (validText, repeated ("<n>", depthInsideRoot) + repeated ("</n>", depthInsideRoot));
}

/** Deep enough to run the framework's recursive parser off the end of the stack. */
constexpr int stackBreakingDepth = 30000;

/** Pads the text so that no byte of its length field reads as "<" or a quote. */
std::string withNeutralLength (std::string text)
{
    const auto isMarkup = [] (size_t b) { return b == '<' || b == '"' || b == '\''; };

    while (isMarkup (text.size() & 0xff) || isMarkup ((text.size() >> 8) & 0xff) || isMarkup ((text.size() >> 16) & 0xff))
        text += ' ';

    return text;
}

std::string replaced (std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find (from);
    EXPECT_NE (at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace (at, from.size(), to);
}

/** That many root attributes, with names no state uses. */
std::string manyAttributes (int count)
{
    std::string text;

    for (int i = 0; i < count; ++i)
        text += (i > 0 ? " x" : "x") + std::to_string (i) + "=\"" + std::to_string (i) + "\"";

    return text;
}

const std::vector<DamagedCase> damagedCases {
    { "Empty", [] (auto&) { return juce::MemoryBlock(); } },
    { "OneByte", [] (auto&) { return bytes ({ 'V' }); } },
    { "HeaderOnly",
      [] (auto&) {
          return bytes ({ 'V', 'C', '2', '!', 10, 0, 0, 0 });
      } },
    { "WrongMagic",
      [] (auto& t)
      {
          auto b = makeStateBlock (t);
          static_cast<char*> (b.getData())[3] = '?';
          return b;
      } },
    { "OtherFrameworkMagic",
      [] (auto& t)
      {
          auto b = makeStateBlock (t);
          b.copyFrom ("VC1!", 0, 4);
          return b;
      } },
    { "ZeroLength", [] (auto& t) { return makeStateBlock (t, 0u); } },
    { "NegativeLength", [] (auto& t) { return makeStateBlock (t, 0x80000010u); } },
    { "AllOnesLength", [] (auto& t) { return makeStateBlock (t, 0xffffffffu); } },
    { "OneMebibytePlusOne",
      [] (auto& t)
      {
          const auto padding = (size_t) 1048577 - 9 - t.size() - 7;
          return makeStateBlock (t + "<!--" + std::string (padding, ' ') + "-->");
      } },
    { "SixtyFiveNested", [] (auto& t) { return makeStateBlock (withNesting (t, 64)); } },
    { "SixtyFiveNestedAfterAComment",
      [] (auto& t) { return makeStateBlock (withRoot (t, "<!-- <n> -->" + repeated ("<n>", 64) + repeated ("</n>", 64))); } },
    { "SixtyFiveNestedAfterCdata",
      [] (auto& t) { return makeStateBlock (withRoot (t, "<![CDATA[<n>]]>" + repeated ("<n>", 64) + repeated ("</n>", 64))); } },
    { "WrongRoot",
      [] (auto& t) { return makeStateBlock (replaced (replaced (t, "<PARAMETERS", "<PARAM"), "</PARAMETERS>", "</PARAM>")); } },
    { "OtherProductRoot",
      [] (auto& t) { return makeStateBlock (replaced (replaced (t, "<PARAMETERS", "<STATE"), "</PARAMETERS>", "</STATE>")); } },
    { "NotXml", [] (auto&) { return makeStateBlock ("this is not a state"); } },
    { "TruncatedText", [] (auto& t) { return makeStateBlock (t.substr (0, t.size() / 2)); } },
    { "ZeroByteInsideTheRoot",
      [] (auto& t)
      {
          auto text = t;
          text[text.size() / 2] = '\0';
          return makeStateBlock (text);
      } },
    { "UnclosedQuote", [] (auto& t) { return makeStateBlock (replaced (t, "osMode=\"1\"", "osMode=\"1")); } },
    { "UnterminatedComment", [] (auto& t) { return makeStateBlock (withRoot (t, "<!-- no end")); } },
    { "UnterminatedCdata", [] (auto& t) { return makeStateBlock (withRoot (t, "<![CDATA[ no end")); } },
    { "NotANumberParameter", [] (auto& t)
      { return makeStateBlock (replaced (t, "<PARAM id=\"attack\" value=\"0.5\"/>", "<PARAM id=\"attack\" value=\"nan\"/>")); } },
    { "InfiniteParameter", [] (auto& t)
      { return makeStateBlock (replaced (t, "<PARAM id=\"mix\" value=\"100.0\"/>", "<PARAM id=\"mix\" value=\"-inf\"/>")); } },
    { "ParameterWithAnEndlessExponent",
      [] (auto& t) {
          return makeStateBlock (
              replaced (t, "<PARAM id=\"mix\" value=\"100.0\"/>", "<PARAM id=\"mix\" value=\"1e99999999999\"/>"));
      } },
    { "ParameterBeyondFloat", [] (auto& t)
      { return makeStateBlock (replaced (t, "<PARAM id=\"mix\" value=\"100.0\"/>", "<PARAM id=\"mix\" value=\"1e39\"/>")); } },
    // The length bytes 3C 22 read as "<" and a quote, which must not hide the nesting behind them:
    // only the text after the header is read as XML.
    { "LengthBytesHideDeepNesting",
      [] (auto& t) { return makeStateBlock (withRoot (t, repeated ("<n>", 200) + repeated ("</n>", 200)), 0x0000223cu); } },
    // The framework's UTF-8 decoder reads a stray 0xBC as "<", which a byte reader cannot see.
    { "StrayBytesThatDecodeAsTags",
      [] (auto& t) { return makeStateBlock (withRoot (t, repeated ("\xbcn>", 200) + repeated ("\xbc/n>", 200))); } },
    { "OverlongLessThan", [] (auto& t) { return makeStateBlock (withRoot (t, "<n a=\"\xc0\xbc\"/>")); } },
    { "InvalidUtf8InThePresetName",
      [] (auto& t) { return makeStateBlock (replaced (t, "detOs=\"0\"", "detOs=\"0\" olvanPresetName=\"Caf\xe9\"")); } },
    // Shapes that took the framework's parser past the end of the stack.
    { "SelfReferringEntity",
      [] (auto& t)
      {
          return makeStateBlock (
              replaced (replaced (t, xmlDeclaration, xmlDeclaration + "<!DOCTYPE PARAMETERS [<!ENTITY a \"&a;\">]> "),
                        "detOs=\"0\"", "detOs=\"0\" olvanPresetName=\"&a;\""));
      } },
    { "InstructionThatHidesACommentThenDeepNesting",
      [] (auto& t) {
          return makeStateBlock (
              replaced (withNesting (t, stackBreakingDepth), xmlDeclaration, xmlDeclaration + "<? > <!-- ?> "));
      } },
    { "QuoteInACommentInsideTheRootTagThenDeepNesting", [] (auto& t)
      { return makeStateBlock (replaced (withNesting (t, stackBreakingDepth), "<PARAMETERS ", "<PARAMETERS <!-- \" --> ")); } },
    { "Doctype",
      [] (auto& t) { return makeStateBlock (replaced (t, xmlDeclaration, xmlDeclaration + "<!DOCTYPE PARAMETERS> ")); } },
    { "InstructionInsideTheRoot", [] (auto& t) { return makeStateBlock (withRoot (t, "<?x y?>")); } },
    // Text the framework's writer cannot give back, so that our own next save would be refused.
    { "AboveTheLastCodePointInThePresetName",
      [] (auto& t) { return makeStateBlock (replaced (t, "detOs=\"0\"", "detOs=\"0\" olvanPresetName=\"\xf4\x90\x80\x80\"")); } },
    { "SurrogateInThePresetName",
      [] (auto& t) { return makeStateBlock (replaced (t, "detOs=\"0\"", "detOs=\"0\" olvanPresetName=\"\xed\xa0\x80\"")); } },
    { "ReferenceToASurrogateInThePresetName",
      [] (auto& t) { return makeStateBlock (replaced (t, "detOs=\"0\"", "detOs=\"0\" olvanPresetName=\"&#xDFFF;\"")); } },
    { "OverlongElementName", [] (auto& t) { return makeStateBlock (withRoot (t, "<n\xe0\x85\xbb/>")); } },
    { "OverlongRootAttributeName",
      [] (auto& t) { return makeStateBlock (replaced (t, "detOs=\"0\"", "detOs=\"0\" n\xf0\x80\x85\xbb=\"1\"")); } },
    // The framework's number reader misreads a thousand integer digits as an ordinary number.
    { "ParameterWithAThousandIntegerDigits",
      [] (auto& t)
      {
          return makeStateBlock (replaced (t, "<PARAM id=\"mix\" value=\"100.0\"/>",
                                           "<PARAM id=\"mix\" value=\"1" + std::string (1017, '0') + "\"/>"));
      } },
    { "NumberLongerThanAnyWeWrite",
      [] (auto& t)
      {
          return makeStateBlock (replaced (t, "<PARAM id=\"attack\" value=\"0.5\"/>",
                                           "<PARAM id=\"attack\" value=\"0.5" + std::string (62, '0') + "\"/>"));
      } },
    // A parameter entry in another letter case is still ours, and so is its value.
    { "NotANumberInALowerCaseEntry", [] (auto& t)
      { return makeStateBlock (replaced (t, "</PARAMETERS>", "<param id=\"input\" value=\"nan\"/></PARAMETERS>")); } },
    // No name of ours is this long, and its escapes could take our own re-save past the limit.
    { "PresetNameLongerThanAnyWeWrite",
      [] (auto& t)
      {
          return makeStateBlock (replaced (
              t, "detOs=\"0\"", "detOs=\"0\" olvanPresetName=\"" + repeated ("&lt;", (int) maxStoredNameBytes + 1) + "\""));
      } },
    { "CutInsideTheRootTag", [] (auto&) { return makeStateBlock (xmlDeclaration + "<PARAMETERS osMode=\"2\""); } },
    { "CutInsideAParameter", [] (auto& t) { return makeStateBlock (t.substr (0, t.find ("<PARAM ") + 12)); } },
    { "TextAfterTheRoot", [] (auto& t) { return makeStateBlock (t + "<PARAMETERS/>"); } },
};

class DamagedState : public testing::TestWithParam<DamagedCase>
{
};

TEST_P (DamagedState, IsRefusedAsAWhole)
{
    juce::Random random (7);
    VorelProcessor processor;
    test::scrambleSettings (processor, random);
    test::storePresetName (processor, "Before");

    VorelProcessor fresh;
    const auto validText = test::stateText (saveState (fresh));
    const auto before = saveState (processor);
    const auto latencyBefore = processor.getLatencySamples();

    const auto damaged = GetParam().make (validText);
    processor.setStateInformation (damaged.getData(), (int) damaged.getSize());

    EXPECT_EQ (saveState (processor), before);
    EXPECT_EQ (processor.getLatencySamples(), latencyBefore);
    EXPECT_EQ (presetNameOf (processor), "Before");
}

INSTANTIATE_TEST_SUITE_P (Table, DamagedState, testing::ValuesIn (damagedCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (DamagedStateLimits, NullDataAndNegativeSizesChangeNothing)
{
    juce::Random random (8);
    VorelProcessor processor;
    test::scrambleSettings (processor, random);
    const auto before = saveState (processor);
    VorelProcessor fresh;
    const auto valid = saveState (fresh);

    processor.setStateInformation (nullptr, 100);
    processor.setStateInformation (valid.getData(), -1);
    processor.setStateInformation (valid.getData(), 0);
    processor.setStateInformation (valid.getData(), 8);

    EXPECT_EQ (saveState (processor), before);
}

//==============================================================================
// Blocks at the edges that are accepted and restored.
TEST (StateEdges, AcceptedBlocksRestore)
{
    VorelProcessor fresh;
    const auto validText = test::stateText (saveState (fresh));
    const auto withOsMode2 = replaced (validText, "osMode=\"1\"", "osMode=\"2\"");

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
    };

    const std::vector<Case> cases {
        { "ExactLength", makeStateBlock (withOsMode2) },
        { "LengthBeyondTheData", makeStateBlock (withOsMode2, 0x7ffffff0u) },
        { "LowerCaseRoot",
          makeStateBlock (replaced (replaced (withOsMode2, "<PARAMETERS", "<parameters"), "</PARAMETERS>", "</parameters>")) },
        { "SixtyFourNested", makeStateBlock (withNeutralLength (withNesting (withOsMode2, 63))) },
        { "GreaterThanInAQuotedValue",
          makeStateBlock (replaced (withOsMode2, "detOs=\"0\"", "detOs=\"0\" olvanPresetName=\"a &gt; b\" note=\"x>y\"")) },
        { "TagsInsideACommentAndCdata", makeStateBlock (withRoot (withOsMode2, "<!--" + repeated ("<n>", 100) + "--><![CDATA["
                                                                                   + repeated ("<n>", 100) + "]]>")) },
        // The framework reads both attack entries, the later one wins; the first must read safely.
        { "VanishingExponentInAParameter",
          makeStateBlock (replaced (
              replaced (withOsMode2, "<PARAM id=\"attack\" value=\"0.5\"/>", "<PARAM id=\"attack\" value=\"5e-99999999999\"/>"),
              "<PARAM id=\"attackB\" value=\"0.5\"/>",
              "<PARAM id=\"attackB\" value=\"0.5\"/><PARAM id=\"attack\" value=\"0.5\"/>")) },
        { "NoOptions",
          makeStateBlock (replaced (validText, "osMode=\"1\" osOffline=\"0\" uiScale=\"100\" detOs=\"0\"", "osMode=\"2\"")) },
        { "LongestNumber", makeStateBlock (replaced (withOsMode2, "<PARAM id=\"attack\" value=\"0.5\"/>",
                                                     "<PARAM id=\"attack\" value=\"0.5" + std::string (61, '0') + "\"/>")) },
        { "TrailerAfterTheText",
          [&]
          {
              auto block = makeStateBlock (withOsMode2);
              block.append ("\0\0\0\0\0\0\0\0JUCEPrivateData", 23);
              return block;
          }() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VorelProcessor processor;
        processor.options.uiScale.store (175);
        processor.valueTreeState.getParameter ("attack")->setValueNotifyingHost (0.9f);
        restoreState (processor, c.block);

        EXPECT_EQ (processor.options.osMode.load(), 2);
        EXPECT_EQ (processor.options.uiScale.load(), 100);
        EXPECT_EQ (processor.valueTreeState.getRawParameterValue ("attack")->load(), 0.5f);
        EXPECT_TRUE (test::settingsAreLegal (processor));
    }
}

TEST (StateEdges, LengthBytesAreNeverReadAsMarkup)
{
    // A length byte of 0x3C reads as "<", but the header is not XML: only the text after it is
    // read, so a state at the nesting limit restores whatever its length.
    VorelProcessor fresh;
    auto text = withNesting (test::stateText (saveState (fresh)), 63);
    text = replaced (text, "osMode=\"1\"", "osMode=\"2\"");
    text += std::string (0x3c + 0x100 * ((text.size() >> 8) + 1) - text.size(), ' ');
    const auto block = makeStateBlock (text);
    ASSERT_EQ (static_cast<const unsigned char*> (block.getData())[4], 0x3c);

    VorelProcessor processor;
    restoreState (processor, block);
    EXPECT_EQ (processor.options.osMode.load(), 2);
}

// Every state an earlier version saved reads into the same element as the framework's own parser
// makes of it (safe on our own files), so the stricter reader loses nothing that was stored.
TEST (StateEdges, CommittedStatesReadAsTheFrameworkReadsThem)
{
    for (const auto* name : { "state/default-state.bin", "state/session-before-presets.bin", "state/session-missing-option.bin",
                              "state/session-missing-parameter.bin" })
    {
        SCOPED_TRACE (name);
        juce::MemoryBlock block;
        ASSERT_TRUE (test::fixtureFile (name).loadFileAsData (block));
        const auto text = test::stateText (block);

        const auto ours = parseStoredXml (text.data(), text.size());
        const auto theirs = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));

        ASSERT_NE (ours.element, nullptr);
        ASSERT_NE (theirs, nullptr);
        EXPECT_TRUE (ours.element->isEquivalentTo (theirs.get(), false));
        EXPECT_EQ (ours.element->toString (juce::XmlElement::TextFormat().singleLine()),
                   theirs->toString (juce::XmlElement::TextFormat().singleLine()));
    }
}

//==============================================================================
// Every state the processor accepts, it saves as a state that it accepts again and that restores
// the same: a session saved after one was loaded is never lost on the next load.
TEST (StateResave, EveryAcceptedStateSavesAStateThatRestoresTheSame)
{
    VorelProcessor fresh;
    const auto validText = test::stateText (saveState (fresh));
    const auto withRootAttribute = [&validText] (const std::string& attribute)
    { return replaced (validText, "detOs=\"0\"", "detOs=\"0\" " + attribute); };

    std::string fourByteCharacters;

    while (fourByteCharacters.size() < 1000000)
        fourByteCharacters += "\xf0\x9f\x8e\x9b";

    struct Case
    {
        const char* name;
        std::string text;
        bool accepted;
    };

    const std::vector<Case> cases {
        { "Valid", validText, true },
        { "PresetNameOfEveryKindOfCharacter",
          withRootAttribute ("olvanPresetName=\"\xc3\xa9\xe2\x82\xac\xf4\x8f\xbf\xbf &#1;&#xFFFE; &lt;\t'\""), true },
        { "NamesOfManyBytes", withRoot (withRootAttribute ("\xc5\xbb\xe6\x97\xa5=\"1\""), "<\xf0\x90\x80\x80 a=\"\"/>"), true },
        // Shapes that were applied, and whose re-save was then refused.
        { "AboveTheLastCodePoint", withRootAttribute ("olvanPresetName=\"\xf4\x90\x80\x80\""), false },
        { "OverlongElementName", withRoot (validText, "<n\xe0\x85\xbb/>"), false },
        { "OverlongAttributeName", withRootAttribute ("n\xe0\x85\xbb=\"1\""), false },
        // Foreign content is left out, so what is saved again always has room for what we add.
        { "NoRoomForTheOptions",
          replaced (validText, "osMode=\"1\" osOffline=\"0\" uiScale=\"100\" detOs=\"0\"", manyAttributes (256)), true },
        { "TextThatOutgrowsTheLimitWhenWritten", withRootAttribute ("note=\"" + fourByteCharacters + "\""), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto block = makeStateBlock (c.text);
        const auto accepted = readStateBlock (block.getData(), (int) block.getSize()).isValid();
        EXPECT_EQ (accepted, c.accepted);

        if (! accepted)
            continue;

        VorelProcessor first;
        restoreState (first, block);
        const auto saved = saveState (first);
        ASSERT_TRUE (readStateBlock (saved.getData(), (int) saved.getSize()).isValid());

        VorelProcessor second;
        restoreState (second, saved);
        EXPECT_EQ (saveState (second), saved);
    }
}

//==============================================================================
// A state holds only what our saves write: the root's options, preset name and product, and one
// PARAM entry (id, value) per parameter. Anything else is left out as it is read, never handed
// to the framework, so a state restores exactly as the same state without it, and what we save
// next is no larger than our own.
TEST (StateForeignContent, IsLeftOutAndRestoresAsTheSameStateWithoutIt)
{
    juce::Random random (32);
    VorelProcessor source;
    test::scrambleSettings (source, random);
    test::storePresetName (source, "Ours");
    const auto clean = test::stateText (saveState (source));
    const auto entryStart = [&clean] (const std::string& id)
    {
        const auto at = clean.find ("<PARAM id=\"" + id + "\"");
        return clean.substr (at, clean.find ("/>", at) + 2 - at);
    };
    const auto grLimitEntry = entryStart ("grLimit"), mixEntry = entryStart ("mix");
    const auto withoutGrLimitValue = replaced (clean, grLimitEntry, "<PARAM id=\"grLimit\"/>");

    std::string manyNames, hugeValue;

    for (int i = 0; i < maxXmlDistinctNames - 9; ++i) // nine names are ours
        manyNames += "<n" + std::to_string (i) + "/>";

    while (hugeValue.size() + clean.size() < maxSafeXmlBytes - 200)
        hugeValue += "&lt;\xf0\x9f\x8e\x9b";

    struct Case
    {
        const char* name;
        std::string text, sameAs;
    };

    const std::vector<Case> cases {
        // The framework makes binary data of a "base64:" attribute, sized by the number before the
        // dot, unbounded and unsigned: the first aborts the host, the second takes 800 MB, the
        // third's re-save is larger than a state may be.
        { "Base64OfNegativeSize", replaced (clean, "<PARAMETERS ", "<PARAMETERS base64:x=\"-1.\" "), clean },
        { "Base64OfAHundredMegabytes", replaced (clean, "<PARAMETERS ", "<PARAMETERS base64:x=\"100000000.\" "), clean },
        { "Base64ThatOutgrowsTheLimit", replaced (clean, "detOs=", "base64:x=\"800000.\" detOs="), clean },
        { "Base64OnAnEntry", replaced (clean, mixEntry, replaced (mixEntry, " id=", " base64:y=\"-1.\" id=")), clean },
        // An entry with every attribute it may have but no value: the parameter tree adds one.
        { "EntryFullOfForeignAttributesWithoutAValue",
          replaced (clean, grLimitEntry, "<PARAM id=\"grLimit\" " + manyAttributes (maxXmlAttributesPerElement - 1) + "/>"),
          withoutGrLimitValue },
        { "ForeignRootAttributesToTheLimit",
          replaced (clean, "detOs=", manyAttributes (maxXmlAttributesPerElement - 5) + " detOs="), clean },
        { "ForeignNamesToTheLimit", withRoot (clean, manyNames), clean },
        { "ForeignValueToTheSizeLimit", replaced (clean, "detOs=", "note=\"" + hugeValue + "\" detOs="), clean },
        // The framework sets a parameter from any child with its id; only our entries count.
        { "NumbersInAnotherElement",
          withRoot (clean,
                    "<X id=\"input\" value=\"nan\"/><X id=\"mix\" value=\"-1e39\"/><X id=\"attack\" value=\"1e99999999999\"/>"),
          clean },
        { "EntryOfAParameterWeDoNotHave", withRoot (clean, "<PARAM id=\"future\" value=\"1\"/>"), clean },
        { "ContentInsideAnEntry",
          replaced (clean, mixEntry, replaced (mixEntry, "/>", "><PARAM id=\"attack\" value=\"0\"/></PARAM>")), clean },
        // Two entries for one parameter: the framework applies the later one, and so do we.
        { "EntryListedTwice", withRoot (clean, replaced (mixEntry, "value=\"", "value=\"1")), clean },
    };

    const auto cleanSaved = [&] (const std::string& text)
    {
        VorelProcessor processor;
        restoreState (processor, makeStateBlock (text));
        return saveState (processor);
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto block = makeStateBlock (c.text);
        ASSERT_LE (block.getSize(), maxSafeXmlBytes);
        ASSERT_TRUE (readStateBlock (block.getData(), (int) block.getSize()).isValid());

        VorelProcessor processor;
        restoreState (processor, block);
        const auto saved = saveState (processor);
        EXPECT_EQ (saved, cleanSaved (c.sameAs));

        VorelProcessor again;
        restoreState (again, saved);
        EXPECT_EQ (saveState (again), saved);
    }
}

// The framework interns names in a pool that lives as long as the process: a refused state must
// leave none of its names there.
TEST (StateRefusal, LeavesNoNameInTheFrameworksPool)
{
    VorelProcessor fresh;
    const auto validText = test::stateText (saveState (fresh));
    const auto withName = [&validText] (const std::string& name, const std::string& from, const std::string& to)
    { return replaced (replaced (validText, "detOs=\"0\"", "detOs=\"0\" " + name + "=\"1\""), from, to); };

    const auto n1 = test::uniqueName ("WrongRoot"), n2 = test::uniqueName ("NotANumber"),
               n3 = test::uniqueName ("ThousandDigits"), n4 = test::uniqueName ("Truncated");
    const std::vector<std::pair<std::string, std::string>> cases {
        { n1, replaced (withName (n1, "<PARAMETERS", "<STATE"), "</PARAMETERS>", "</STATE>") },
        { n2, withName (n2, "<PARAM id=\"mix\" value=\"100.0\"/>", "<PARAM id=\"mix\" value=\"nan\"/>") },
        { n3,
          withName (n3, "<PARAM id=\"mix\" value=\"100.0\"/>", "<PARAM id=\"mix\" value=\"" + std::string (1018, '9') + "\"/>") },
        { n4, withName (n4, "</PARAMETERS>", "") },
    };

    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        const auto block = makeStateBlock (text);
        EXPECT_FALSE (readStateBlock (block.getData(), (int) block.getSize()).isValid());
        EXPECT_FALSE (test::isInterned (name));
    }
}

// Nor does an accepted one: its foreign names are left out, never built, so a stream of states
// with made-up names cannot grow the pool either.
TEST (StateForeignContent, LeavesNoNameInTheFrameworksPool)
{
    VorelProcessor fresh;
    const auto validText = test::stateText (saveState (fresh));
    const auto attribute = test::uniqueName ("Attribute"), element = test::uniqueName ("Element"),
               entryAttribute = test::uniqueName ("EntryAttribute"), nested = test::uniqueName ("Nested");
    const auto text =
        withRoot (replaced (replaced (validText, "detOs=\"0\"", "detOs=\"0\" " + attribute + "=\"1\""),
                            "<PARAM id=\"mix\" value=\"100.0\"/>",
                            "<PARAM id=\"mix\" value=\"100.0\" " + entryAttribute + "=\"2\"><" + nested + "/></PARAM>"),
                  "<" + element + " id=\"attack\" value=\"0.1\"/>");

    VorelProcessor processor;
    restoreState (processor, makeStateBlock (text));
    EXPECT_EQ (saveState (processor), saveState (fresh));

    for (const auto& name : { attribute, element, entryAttribute, nested })
        EXPECT_FALSE (test::isInterned (name)) << name;
}

TEST (StateRefusal, ARefusedOverlongNameLeavesTheRealCharacterIntact)
{
    // The same name, with U+017B in an overlong three-byte form, then in its own two-byte form:
    // the first is refused, the second accepted with the foreign name left out, and neither name
    // reaches the pool in any form.
    const auto stem = test::uniqueName ("n");
    VorelProcessor fresh;
    const auto validText = test::stateText (saveState (fresh));
    const auto withAttribute = [&] (const std::string& name)
    {
        return makeStateBlock (
            replaced (replaced (validText, "osMode=\"1\"", "osMode=\"2\""), "detOs=\"0\"", "detOs=\"0\" " + name + "=\"1\""));
    };

    VorelProcessor processor;
    const auto before = saveState (processor);
    restoreState (processor, withAttribute (stem + "\xe0\x85\xbb"));
    EXPECT_EQ (saveState (processor), before);

    restoreState (processor, withAttribute (stem + "\xc5\xbb"));
    EXPECT_EQ (processor.options.osMode.load(), 2);
    EXPECT_EQ (test::stateText (saveState (processor)).find (stem), std::string::npos);
    EXPECT_FALSE (test::isInterned (stem + "\xc5\xbb"));
    EXPECT_FALSE (test::isInterned (stem));
}

//==============================================================================
struct OptionCase
{
    const char* attribute;
    const char* text;
    int expected;
};

TEST (StateOptions, AreRoundedClampedOrDefaulted)
{
    // Far beyond any option's range, but read by the framework as an ordinary number.
    static const std::string thousandDigits = "1" + std::string (1017, '0');

    const std::vector<OptionCase> cases {
        { "uiScale", thousandDigits.c_str(), 100 },
        { "osMode", thousandDigits.c_str(), 1 },
        { "osMode", "2.5", 3 },
        { "osMode", " 2 ", 2 },
        { "osMode", "7", 3 },
        { "osMode", "-4", 0 },
        { "osMode", "abc", 1 },
        { "osMode", "", 1 },
        { "osMode", "-", 1 },
        { "osMode", "1e1", 3 },
        { "osMode", "nan", 1 },
        { "osMode", "1e999", 1 },
        { "osMode", "0x2", 1 },
        { "osMode", "0.49", 0 },
        { "osMode", "1e99999999999", 1 },
        { "osMode", "1e-99999999999", 0 },
        { "osMode", "2E+0000000000000", 2 },
        { "osOffline", "4", 4 },
        { "osOffline", "5", 4 },
        { "osOffline", "-1", 0 },
        { "uiScale", "50", 100 },
        { "uiScale", "250", 200 },
        { "uiScale", "137", 137 },
        { "uiScale", "149.5", 150 },
        { "detOs", "1", 1 },
        { "detOs", "2", 1 },
        { "detOs", "true", 0 },
    };

    VorelProcessor fresh;
    const auto validText = test::stateText (saveState (fresh));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.attribute) + "=\"" + c.text + "\"");
        const auto& row = *std::find_if (processorOptionRows().begin(), processorOptionRows().end(),
                                         [&] (const auto& r) { return juce::String (r.id) == c.attribute; });
        const auto current = std::string (c.attribute) + "=\"" + juce::String (row.defaultValue).toStdString() + "\"";

        // Start from a value the case cannot give, so a refused block shows.
        VorelProcessor processor;
        (processor.options.*row.member).store (c.expected == row.minimum ? row.maximum : row.minimum);
        restoreState (processor,
                      makeStateBlock (replaced (validText, current, std::string (c.attribute) + "=\"" + c.text + "\"")));

        EXPECT_EQ ((processor.options.*row.member).load(), c.expected);
    }
}

TEST (StateOptions, ReadIntPropertyConvertsEachKindOfValue)
{
    juce::ValueTree tree ("PARAMETERS");
    const auto read = [&] (const juce::var& value)
    {
        tree.setProperty ("p", value, nullptr);
        return readIntProperty (tree, "p", -7);
    };

    EXPECT_EQ (read (5), 5);
    EXPECT_EQ (read ((juce::int64) 1 << 40), 1000000);
    EXPECT_EQ (read (2.5), 3);
    EXPECT_EQ (read (-2.5), -3);
    EXPECT_EQ (read (-1.0e9), -1000000);
    EXPECT_EQ (read (true), 1);
    EXPECT_EQ (read (std::numeric_limits<double>::quiet_NaN()), -7);
    EXPECT_EQ (read (std::numeric_limits<double>::infinity()), -7);
    EXPECT_EQ (read ("+3"), 3);
    EXPECT_EQ (read ("\t12\n"), 12);
    EXPECT_EQ (read ("1e1"), 10);
    EXPECT_EQ (read ("e"), -7);
    EXPECT_EQ (read ("1 2"), -7);
    EXPECT_EQ (read ("1e99999999999"), -7);
    EXPECT_EQ (read ("-4e-000000000000000000001"), 0);
    EXPECT_EQ (read ("25e-0000000000000001"), 3);
    EXPECT_EQ (read (juce::var (juce::Array<juce::var> { 1 })), -7);

    EXPECT_EQ (readIntProperty (tree, "missing", 4), 4);
    EXPECT_EQ (readIntProperty (juce::ValueTree(), "p", 9), 9);
}

//==============================================================================
// Sessions saved by earlier versions, kept as they were stored.
TEST (OldSessions, BeforeAnyPresetWasChosen)
{
    juce::MemoryBlock block;
    ASSERT_TRUE (test::fixtureFile ("state/session-before-presets.bin").loadFileAsData (block));

    VorelProcessor processor;
    test::storePresetName (processor, "Current");
    restoreState (processor, block);

    EXPECT_EQ (processor.valueTreeState.getRawParameterValue ("input")->load(), 3.5f);
    EXPECT_EQ (processor.valueTreeState.getRawParameterValue ("ratio")->load(), 2.0f);
    EXPECT_EQ (processor.valueTreeState.getRawParameterValue ("mixB")->load(), 62.5f);
    EXPECT_EQ (processor.valueTreeState.getRawParameterValue ("stereoMode")->load(), 1.0f);
    EXPECT_EQ (processor.options.osMode.load(), 2);
    EXPECT_EQ (processor.options.uiScale.load(), 125);
    EXPECT_EQ (processor.options.detOs.load(), 1);
    EXPECT_TRUE (test::settingsAreLegal (processor));

    // The state had no name, so the name of the preset chosen before is gone with it...
    EXPECT_FALSE (processor.valueTreeState.state.hasProperty (presetNameProperty));

    // ...and a preset chosen now is saved behind the options.
    test::storePresetName (processor, "Drums");
    EXPECT_EQ (test::rootAttributeNames (saveState (processor)),
               juce::StringArray ("osMode", "osOffline", "uiScale", "detOs", "olvanPresetName"));
}

TEST (OldSessions, MissingAnOptionTakesItsDefault)
{
    juce::MemoryBlock block;
    ASSERT_TRUE (test::fixtureFile ("state/session-missing-option.bin").loadFileAsData (block));

    VorelProcessor processor;
    processor.options.detOs.store (1);
    restoreState (processor, block);

    EXPECT_EQ (processor.options.detOs.load(), 0);
    EXPECT_EQ (processor.options.osMode.load(), 3);
    EXPECT_EQ (processor.options.osOffline.load(), 2);
    EXPECT_EQ (processor.options.uiScale.load(), 150);
    EXPECT_EQ (processor.valueTreeState.getRawParameterValue ("attack")->load(), 0.25f);
    EXPECT_EQ (test::rootAttributeNames (saveState (processor)),
               juce::StringArray ("olvanPresetName", "osMode", "osOffline", "uiScale", "detOs"));
    EXPECT_EQ (presetNameOf (processor), "Bus Glue");
    EXPECT_TRUE (test::settingsAreLegal (processor));
}

TEST (OldSessions, MissingAParameterTakesItsDefault)
{
    juce::MemoryBlock block;
    ASSERT_TRUE (test::fixtureFile ("state/session-missing-parameter.bin").loadFileAsData (block));

    // The parameter the session does not know takes its default, also over a running instance.
    VorelProcessor reopened;
    restoreState (reopened, block);
    EXPECT_EQ (reopened.valueTreeState.getRawParameterValue ("lookMode")->load(), 0.0f);
    EXPECT_EQ (reopened.valueTreeState.getRawParameterValue ("release")->load(), 0.75f);
    EXPECT_EQ (reopened.valueTreeState.getRawParameterValue ("outputB")->load(), -6.0f);
    EXPECT_EQ (reopened.options.uiScale.load(), 110);
    EXPECT_TRUE (test::settingsAreLegal (reopened));

    VorelProcessor running;
    running.valueTreeState.getParameter ("lookMode")->setValueNotifyingHost (1.0f);
    const auto lookBefore = running.valueTreeState.getRawParameterValue ("lookMode")->load();
    ASSERT_NE (lookBefore, 0.0f);
    restoreState (running, block);
    EXPECT_EQ (running.valueTreeState.getRawParameterValue ("lookMode")->load(), 0.0f);
    EXPECT_EQ (running.valueTreeState.getRawParameterValue ("release")->load(), 0.75f);

    const auto resaved = saveState (reopened);
    VorelProcessor again;
    restoreState (again, resaved);
    EXPECT_EQ (saveState (again), resaved);
    EXPECT_NE (juce::String (test::stateText (resaved)).indexOf ("id=\"lookMode\""), -1);
}

//==============================================================================
// Random damage to a valid state: no crash, and either nothing changes or what is restored is
// legal and reads back the same from its own saved state.
TEST (StateFuzz, MutatedStatesAreRefusedOrRestoredLegally)
{
    juce::Random random (20240611);
    VorelProcessor source;
    test::scrambleSettings (source, random);
    test::storePresetName (source, "Fuzz");
    const auto valid = saveState (source);

    VorelProcessor processor, check;
    const auto baseline = saveState (processor);
    int refused = 0;

    using test::StateDamage;
    const StateDamage damages[] { StateDamage::flipBit, StateDamage::replaceByte, StateDamage::truncate,
                                  StateDamage::insertMarkup, StateDamage::flipFourBits };

    for (int i = 0; i < 3000; ++i)
    {
        auto block = valid;
        test::damageState (block, damages[i % 5], random);

        restoreState (processor, baseline);
        processor.setStateInformation (block.getData(), (int) block.getSize());
        const auto after = saveState (processor);

        if (after == baseline)
        {
            ++refused;
            continue;
        }

        ASSERT_TRUE (test::settingsAreLegal (processor)) << "case " << i;
        ASSERT_TRUE (readStateBlock (after.getData(), (int) after.getSize()).isValid()) << "case " << i;

        // What was restored reads back the same. (The bytes may differ: the framework writes a
        // value for an entry the block lacked only when the parameter moved.)
        restoreState (check, after);
        ASSERT_EQ (rawValues (check), rawValues (processor)) << "case " << i;
        ASSERT_EQ (optionValues (check), optionValues (processor)) << "case " << i;
        ASSERT_EQ (presetNameOf (check), presetNameOf (processor)) << "case " << i;
    }

    // Both outcomes must occur, or the mutations do not reach the checks.
    EXPECT_GT (refused, 0);
    EXPECT_LT (refused, 3000);
}

} // namespace
} // namespace vorel
