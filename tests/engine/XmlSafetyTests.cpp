/*
 * Tests parseStoredXml, the reader for stored XML, which returns either an element tree or an
 * XmlRefusal reason: none, malformed, forbiddenMarkup, exceedsLimits or ambiguousEncoding. A
 * parameterised table pairs each text with its expected refusal and also requires isXmlSafe to
 * accept exactly the texts the reader accepts. Further tests fix the size, attribute and
 * distinct-name limits, which refusals count as unsafe, and what an accepted tree holds. Others
 * check that whatever is accepted reads back the same after juce::XmlElement writes it, and that a
 * refused text interns none of its names. The last group tests isStrictUtf8 on its own.
 */
#include "XmlSafety.h"
#include "support/StateSupport.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace vorel
{
namespace
{

// Appends text times times; zero or a negative count gives an empty string.
std::string repeat (const std::string& text, int times)
{
    std::string result;

    for (int i = 0; i < times; ++i)
        result += text;

    return result;
}

// Plain nesting with no attributes: nested (2) is <e><e></e></e>, depth 2.
std::string nested (int depth)
{
    return repeat ("<e>", depth) + repeat ("</e>", depth);
}

// Hands the reader the string's byte count, so embedded zero bytes stay part of the text.
StoredXml parse (const std::string& text)
{
    return parseStoredXml (text.data(), text.size());
}

// Used as a prefix so the rows show it accepted once at the start and refused when repeated or
// followed by another instruction.
const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

//==============================================================================
struct ReadCase
{
    const char* name;
    std::string text;
    // The refusal the reader must give; none also means an element must come back and isXmlSafe
    // must accept.
    XmlRefusal refusal;
};

// Prints only the name, which keeps raw and control bytes out of gtest's output.
void PrintTo (const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class StoredXmlRead : public testing::TestWithParam<ReadCase>
{
};

// Every row is checked three ways, so the refusal reason, the returned element and the scanner's
// verdict cannot drift apart.
TEST_P (StoredXmlRead, AcceptsOnlyWhatItCanReadWhole)
{
    const auto result = parse (GetParam().text);

    EXPECT_EQ (result.refusal, GetParam().refusal);
    // An element comes back exactly when the refusal is none, so callers may test either one.
    EXPECT_EQ (result.element != nullptr, GetParam().refusal == XmlRefusal::none);
    EXPECT_EQ (isXmlSafe (GetParam().text.data(), GetParam().text.size()), GetParam().refusal == XmlRefusal::none);
}

// No name generator is given, so instances are numbered and PrintTo labels the parameter. The
// reason depends on how a value is spelled: a surrogate or an out-of-range code point as a
// character reference is malformed, while the same value as raw bytes is ambiguousEncoding. A
// quote inside a comment within the root tag is malformed rather than forbiddenMarkup, yet the
// text that follows it is still refused.
INSTANTIATE_TEST_SUITE_P (
    Texts, StoredXmlRead,
    testing::Values (
        // What our writers produce, and what a hand edit may add.
        ReadCase { "OneLineState", declaration + " <PARAMETERS osMode=\"1\"><PARAM id=\"a\" value=\"0.5\"/></PARAMETERS>",
                   XmlRefusal::none },
        ReadCase { "IndentedPresetWithCrLf",
                   declaration
                       + "\r\n\r\n<PARAMETERS olvanProduct=\"Vorel\">\r\n  <PARAM id=\"a\" value=\"1.0\"/>\r\n</PARAMETERS>\r\n",
                   XmlRefusal::none },
        ReadCase { "WrappedAttributes", "<r a=\"1\"\r\n   b='2'\tc = \"3\" />", XmlRefusal::none },
        ReadCase { "NoDeclaration", "<r/>", XmlRefusal::none },
        ReadCase { "ByteOrderMark", "\xef\xbb\xbf" + declaration + "<r/>", XmlRefusal::none },
        ReadCase { "LowerCaseDeclarationAfterBlankLines", "\n\n<?XML version=\"1.0\"?><r/>", XmlRefusal::none },
        ReadCase { "CommentsAroundAndInside", "<!-- a --><r><!-- <e><e> --><c/></r><!-- b -->\n", XmlRefusal::none },
        ReadCase { "TextAndCdataBetweenChildren", "<r>text &amp; more<![CDATA[<e><e>]]><c/>tail &#233;</r>", XmlRefusal::none },
        ReadCase { "GreaterThanInValuesAndText", "<r a=\"x>y\">a > b</r>", XmlRefusal::none },
        ReadCase { "SixtyFourNested", nested (64), XmlRefusal::none },
        ReadCase { "SixtyFourNestedBySelfClosing", repeat ("<e>", 63) + "<e/>" + repeat ("</e>", 63), XmlRefusal::none },
        ReadCase { "ManySiblings", "<r>" + repeat ("<PARAM id=\"a\" value=\"1\"/>", 5000) + "</r>", XmlRefusal::none },
        ReadCase { "EndTagWithSpace", "<r></r  >", XmlRefusal::none },
        ReadCase { "ClosedElementsDoNotAccumulate", "<r>" + nested (40) + nested (40) + nested (40) + "</r>", XmlRefusal::none },

        // Deeper than the limit, whatever hides it.
        ReadCase { "SixtyFiveNested", nested (65), XmlRefusal::exceedsLimits },
        ReadCase { "SixtyFiveBySelfClosing", repeat ("<e>", 64) + "<e/>" + repeat ("</e>", 64), XmlRefusal::exceedsLimits },
        ReadCase { "ThirtyThousandNested", nested (30000), XmlRefusal::exceedsLimits },
        ReadCase { "ThirtyThousandOpenNeverClosed", repeat ("<e>", 30000), XmlRefusal::exceedsLimits },
        ReadCase { "NestingBehindAQuotedGreaterThan", "<r x=\"/>\">" + nested (64) + "</r>", XmlRefusal::exceedsLimits },
        ReadCase { "NestingBehindAComment", "<!-- <e> -->" + nested (65), XmlRefusal::exceedsLimits },
        ReadCase { "NestingBehindCdata", "<r><![CDATA[</e>]]>" + nested (64) + "</r>", XmlRefusal::exceedsLimits },

        // The three shapes that took the framework's parser past the stack: each is refused before
        // any nesting is read.
        ReadCase { "SelfReferringEntity", declaration + "<!DOCTYPE PARAMETERS [<!ENTITY a \"&a;\">]><PARAMETERS x=\"&a;\"/>",
                   XmlRefusal::forbiddenMarkup },
        ReadCase { "InstructionThatHidesAComment", declaration + "<? > <!-- ?>" + nested (30000), XmlRefusal::forbiddenMarkup },
        ReadCase { "QuoteInACommentInsideTheRootTag",
                   declaration + "<PARAMETERS <!-- \" --> a=\"1\">" + nested (30000) + "</PARAMETERS>", XmlRefusal::malformed },

        // Markup we never write.
        ReadCase { "Doctype", "<!DOCTYPE r><r/>", XmlRefusal::forbiddenMarkup },
        ReadCase { "InstructionInsideTheRoot", "<r><?php x ?></r>", XmlRefusal::forbiddenMarkup },
        ReadCase { "InstructionAfterTheDeclaration", declaration + "<?xml-stylesheet href=\"a\"?><r/>",
                   XmlRefusal::forbiddenMarkup },
        ReadCase { "SecondDeclaration", declaration + declaration + "<r/>", XmlRefusal::forbiddenMarkup },
        ReadCase { "DeclarationInsideTheRoot", "<r><!ELEMENT r ANY></r>", XmlRefusal::forbiddenMarkup },
        ReadCase { "InstructionAfterTheRoot", "<r/><?x?>", XmlRefusal::forbiddenMarkup },
        ReadCase { "UnknownEntity", "<r a=\"&a;\"/>", XmlRefusal::malformed },
        ReadCase { "UnknownEntityInText", "<r>&nbsp;</r>", XmlRefusal::malformed },

        // Damage.
        ReadCase { "Empty", "", XmlRefusal::malformed }, ReadCase { "OnlyTheDeclaration", declaration, XmlRefusal::malformed },
        ReadCase { "PlainText", "no markup at all", XmlRefusal::malformed },
        ReadCase { "CutInsideTheRootTag", declaration + " <PARAMETERS osMode=\"2\"", XmlRefusal::malformed },
        ReadCase { "CutInsideAValue", "<r a=\"1", XmlRefusal::malformed },
        ReadCase { "RootNeverClosed", "<r><c/>", XmlRefusal::malformed },
        ReadCase { "MismatchedEndTag", "<r><c></d></r>", XmlRefusal::malformed },
        ReadCase { "StrayEndTag", "<r/></r>", XmlRefusal::malformed },
        ReadCase { "SecondRoot", "<r/><r/>", XmlRefusal::malformed },
        ReadCase { "TextAfterTheRoot", "<r/>x", XmlRefusal::malformed },
        ReadCase { "TextBeforeTheRoot", "x<r/>", XmlRefusal::malformed },
        ReadCase { "UnterminatedComment", "<r/><!-- " + nested (70), XmlRefusal::malformed },
        ReadCase { "CommentNeedsItsOwnDashes", "<r/><!-->", XmlRefusal::malformed },
        ReadCase { "UnterminatedCdata", "<r><![CDATA[" + nested (70), XmlRefusal::malformed },
        ReadCase { "UnterminatedDeclaration", "<?xml " + repeat ("<e", 100), XmlRefusal::malformed },
        ReadCase { "DuplicateAttribute", "<r a=\"1\" a=\"2\"/>", XmlRefusal::malformed },
        ReadCase { "AttributesWithoutSpace", "<r a=\"1\"b=\"2\"/>", XmlRefusal::malformed },
        ReadCase { "UnquotedValue", "<r a=1/>", XmlRefusal::malformed },
        ReadCase { "LessThanInAValue", "<r a=\"<\"/>", XmlRefusal::malformed },
        ReadCase { "NameStartingWithADigit", "<1r/>", XmlRefusal::malformed },
        ReadCase { "EmptyTag", "<>", XmlRefusal::malformed },
        ReadCase { "ControlCharacter", "<r a=\"\x01\"/>", XmlRefusal::malformed },
        ReadCase { "ZeroByte", std::string ("<r a=\"\0\"/>", 10), XmlRefusal::malformed },
        ReadCase { "ReferenceToZero", "<r a=\"&#0;\"/>", XmlRefusal::malformed },
        ReadCase { "ReferenceBeyondUnicode", "<r a=\"&#x110000;\"/>", XmlRefusal::malformed },
        ReadCase { "ReferenceThatWouldWrap", "<r a=\"&#4294967361;\"/>", XmlRefusal::malformed },
        ReadCase { "ReferenceWithoutDigits", "<r a=\"&#;\"/>", XmlRefusal::malformed },
        ReadCase { "ReferenceWithoutEnd", "<r a=\"&#65\"/>", XmlRefusal::malformed },
        ReadCase { "HexDigitsInADecimalReference", "<r a=\"&#6A;\"/>", XmlRefusal::malformed },
        ReadCase { "BareAmpersand", "<r a=\"a & b\"/>", XmlRefusal::malformed },

        // Bytes the framework's decoder reads as markup that a byte reader cannot see.
        ReadCase { "StrayByteThatDecodesAsLessThan",
                   "<r>\xbc"
                   "e></r>",
                   XmlRefusal::ambiguousEncoding },
        ReadCase { "OverlongLessThanInAValue", "<r a=\"\xc0\xbc\"/>", XmlRefusal::ambiguousEncoding },

        // Text the framework's writer cannot give back: it writes a code point above U+10FFFF as a
        // reference no reader accepts, and drops a byte of an overlong name.
        ReadCase { "AboveTheLastCodePointInAValue", "<r a=\"\xf4\x90\x80\x80\"/>", XmlRefusal::ambiguousEncoding },
        ReadCase { "HighLeadByteInAValue", "<r a=\"\xf8\x88\x80\x80\"/>", XmlRefusal::ambiguousEncoding },
        ReadCase { "OverlongThreeByteInATagName", "<r\xe0\x85\xbb/>", XmlRefusal::ambiguousEncoding },
        ReadCase { "OverlongThreeByteInAnAttributeName", "<r \xe0\x85\xbb=\"1\"/>", XmlRefusal::ambiguousEncoding },
        ReadCase { "OverlongFourByteInAName", "<r\xf0\x80\x85\xbb/>", XmlRefusal::ambiguousEncoding },
        ReadCase { "SurrogateInAValue", "<r a=\"\xed\xa0\x80\"/>", XmlRefusal::ambiguousEncoding },
        ReadCase { "SurrogateInText", "<r>\xed\xbf\xbf</r>", XmlRefusal::ambiguousEncoding },
        ReadCase { "ReferenceToASurrogate", "<r a=\"&#xD800;\"/>", XmlRefusal::malformed },
        ReadCase { "DecimalReferenceToASurrogate", "<r a=\"&#57343;\"/>", XmlRefusal::malformed },
        ReadCase { "ReferenceJustAboveUnicode", "<r a=\"&#1114112;\"/>", XmlRefusal::malformed },
        ReadCase { "NameOfTwoByteCharacters", "<r\xc5\xbb \xc3\xa9t\xc3\xa9=\"&#1114111;&#xD7FF;&#xE000;\"/>",
                   XmlRefusal::none }));

TEST (StoredXmlLimits, RefusesMoreThanOneMebibyteBeforeReading)
{
    // Builds a text of exactly total bytes: 3 for <r>, total - 7 spaces and 4 for </r>. total must
    // be at least 7, or the unsigned subtraction wraps.
    const auto wrap = [] (size_t total)
    {
        std::string text = "<r>";
        text += std::string (total - 7, ' ');
        return text + "</r>";
    };

    // The bound is inclusive: maxSafeXmlBytes bytes are read, and one byte more is exceedsLimits.
    EXPECT_EQ (parse (wrap (maxSafeXmlBytes)).refusal, XmlRefusal::none);
    EXPECT_EQ (parse (wrap (maxSafeXmlBytes + 1)).refusal, XmlRefusal::exceedsLimits);

    // The size alone decides: nothing is read, so no valid pointer is needed for the verdict.
    const char one = '<';
    EXPECT_EQ (parseStoredXml (&one, std::size_t (-1)).refusal, XmlRefusal::exceedsLimits);
    // Under the limit, a null pointer gives malformed whatever its size, the same as an empty
    // text.
    EXPECT_EQ (parseStoredXml (nullptr, 0).refusal, XmlRefusal::malformed);
    EXPECT_EQ (parseStoredXml (nullptr, 100).refusal, XmlRefusal::malformed);
}

TEST (StoredXmlLimits, AttributesPerElementAndDistinctNamesAreBounded)
{
    // Builds count attributes named from firstName upward, each with value 1; attributes (2, 5)
    // gives a5="1" a6="1", each preceded by a space.
    const auto attributes = [] (int count, int firstName = 0)
    {
        std::string text;

        for (int i = 0; i < count; ++i)
            text += " a" + std::to_string (firstName + i) + "=\"1\"";

        return text;
    };

    // The per-element bound is inclusive: maxXmlAttributesPerElement attributes pass, and one more
    // is exceedsLimits.
    EXPECT_EQ (parse ("<r" + attributes (maxXmlAttributesPerElement) + "/>").refusal, XmlRefusal::none);
    EXPECT_EQ (parse ("<r" + attributes (maxXmlAttributesPerElement + 1) + "/>").refusal, XmlRefusal::exceedsLimits);

    // The names of the whole text count, spread over many elements; repeating names is free.
    std::string spread = "<r>", repeated = "<r>";

    // spread gives 8 x 200 = 1600 distinct names, while repeated reuses a0 to a199 on every
    // element, so each element holds the same 200 attributes in both texts.
    for (int element = 0; element < 8; ++element)
    {
        spread += "<c" + attributes (200, element * 200) + "/>";
        repeated += "<c" + attributes (200) + "/>";
    }

    // Only spread is refused, so each distinct name is counted once over the whole text, however
    // many elements reuse it.
    EXPECT_EQ (parse (spread + "</r>").refusal, XmlRefusal::exceedsLimits);
    EXPECT_EQ (parse (repeated + "</r>").refusal, XmlRefusal::none);
}

// isUnsafe marks refusals for depth, forbidden markup and ambiguous encoding, but not plain damage
// such as a value cut short; an accepted text is never unsafe.
TEST (StoredXmlLimits, UnsafeMeansHostileRatherThanDamaged)
{
    EXPECT_TRUE (parse (nested (65)).isUnsafe());
    EXPECT_TRUE (parse ("<!DOCTYPE r><r/>").isUnsafe());
    EXPECT_TRUE (parse ("<r a=\"\xc0\xbc\"/>").isUnsafe());
    EXPECT_FALSE (parse ("<r a=\"1").isUnsafe());
    EXPECT_FALSE (parse ("<r/>").isUnsafe());
}

//==============================================================================
TEST (StoredXmlContent, GivesTheElementsAttributesAndOrderOfTheText)
{
    // The root mixes both quote styles, the five named entities and decimal and hex references,
    // with text and a comment placed between its children.
    const auto result = parse (declaration
                               + "<PARAMETERS b=\"2\" a='&lt;&amp;&gt;&quot;&apos;' c=\"&#233;&#x20AC;&#x1F39B;\">"
                                 "<PARAM id=\"x\" value=\"1\"/> text <!-- c --><PARAM id=\"y\"><inner/></PARAM></PARAMETERS>");
    ASSERT_NE (result.element, nullptr);
    const auto& root = *result.element;

    EXPECT_EQ (root.getTagName(), "PARAMETERS");
    // Attribute order follows the text (b, a, c) rather than being sorted.
    ASSERT_EQ (root.getNumAttributes(), 3);
    EXPECT_EQ (root.getAttributeName (0), "b");
    EXPECT_EQ (root.getAttributeName (1), "a");
    EXPECT_EQ (root.getAttributeName (2), "c");
    EXPECT_EQ (root.getStringAttribute ("a"), "<&>\"'");
    // The references must decode to the same characters that these UTF-8 bytes give juce::String.
    EXPECT_EQ (root.getStringAttribute ("c"), juce::String (juce::CharPointer_UTF8 ("\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\x9b")));

    // Text and comments leave no trace: the parameter tree has no place for them.
    ASSERT_EQ (root.getNumChildElements(), 2);
    EXPECT_EQ (root.getChildElement (0)->getStringAttribute ("id"), "x");
    EXPECT_EQ (root.getChildElement (1)->getStringAttribute ("id"), "y");
    // Elements below a child are kept, with their own children.
    EXPECT_EQ (root.getChildElement (1)->getChildElement (0)->getTagName(), "inner");
    EXPECT_EQ (root.getChildElement (1)->getChildElement (0)->getNumChildElements(), 0);
}

// What the framework's writer makes of any tree reads back as the same tree: names, values with
// every kind of character, and children in order.
TEST (StoredXmlContent, ReadsBackWhatTheFrameworkWrites)
{
    // A fixed seed makes all 200 rounds the same on every run, so a failure can be replayed from
    // its round number.
    juce::Random random (1406);

    const auto randomText = [&random]
    {
        juce::String text;

        // Each text has 0 to 11 characters.
        for (int i = random.nextInt (12); --i >= 0;)
        {
            const auto kind = random.nextInt (5);
            // Code points drawn from 1..0x7f, 0x80..0x7ff, 0x800..0xd7ff (ending below the
            // surrogates) and 0x10000..0x10ffff, or picked from a set of markup and whitespace
            // characters.
            juce::juce_wchar c = kind == 0   ? (juce::juce_wchar) (1 + random.nextInt (0x7f))
                                 : kind == 1 ? (juce::juce_wchar) (0x80 + random.nextInt (0x780))
                                 : kind == 2 ? (juce::juce_wchar) (0x800 + random.nextInt (0xd000))
                                 : kind == 3 ? (juce::juce_wchar) (0x10000 + random.nextInt (0x100000))
                                             : (juce::juce_wchar) "<>&\"' \t\r\n"[random.nextInt (10)];
            text += juce::String::charToString (c);
        }

        return text;
    };

    for (int round = 0; round < 200; ++round)
    {
        juce::XmlElement root ("PARAMETERS");
        // Holds every element made so far, so each new child goes under a random one and trees of
        // any shape appear, not only chains.
        std::vector<juce::XmlElement*> elements { &root };

        // Up to 39 children, each named PARAM or e0 to e4, with up to three attributes a0 to a2 of
        // random text.
        for (int i = random.nextInt (40); --i >= 0;)
        {
            auto* parent = elements[(size_t) random.nextInt ((int) elements.size())];
            auto* child = parent->createNewChildElement (random.nextBool() ? "PARAM" : "e" + juce::String (random.nextInt (5)));

            for (int a = random.nextInt (4); --a >= 0;)
                child->setAttribute ("a" + juce::String (a), randomText());

            elements.push_back (child);
        }

        root.setAttribute ("olvanPresetName", randomText());

        // The single-line format and the default indented one: both are used for stored text.
        for (const auto& format : { juce::XmlElement::TextFormat().singleLine(), juce::XmlElement::TextFormat() })
        {
            const auto written = root.toString (format);
            const auto result = parseStoredXml (written.toRawUTF8(), written.getNumBytesAsUTF8());

            ASSERT_NE (result.element, nullptr) << "round " << round << ": " << written;
            // Passing false to isEquivalentTo makes attribute order count as well as names and
            // values.
            ASSERT_TRUE (result.element->isEquivalentTo (&root, false)) << "round " << round << ": " << written;
        }
    }
}

//==============================================================================
/** Whatever the reader accepts, the framework's writer gives back as text that reads as the same
    element, in both of the formats we write. */
testing::AssertionResult readsTheSameOnceWritten (const std::string& text)
{
    // A refused text counts as a pass, so only texts the reader accepts are held to the round
    // trip.
    const auto first = parseStoredXml (text.data(), text.size());

    if (first.element == nullptr)
        return testing::AssertionSuccess() << "refused";

    for (const auto& format : { juce::XmlElement::TextFormat().singleLine(), juce::XmlElement::TextFormat() })
    {
        const auto written = first.element->toString (format);
        const auto again = parseStoredXml (written.toRawUTF8(), written.getNumBytesAsUTF8());

        // A writer's output that the reader refuses means the reader accepted something the writer
        // cannot give back.
        if (again.element == nullptr)
            return testing::AssertionFailure() << "accepted, but refused once written: " << written;

        if (! again.element->isEquivalentTo (first.element.get(), false))
            return testing::AssertionFailure() << "accepted, but reads differently once written: " << written;
    }

    return testing::AssertionSuccess() << "accepted";
}

TEST (StoredXmlRoundTrip, TextsThatTheWriterCannotGiveBackAreRefused)
{
    // Raw bytes that the table refuses as ambiguous, next to references that it refuses as
    // malformed.
    for (const std::string text :
         { "<r a=\"\xf4\x90\x80\x80\"/>", "<r a=\"\xf7\xbf\xbf\xbf\"/>", "<r\xe0\x85\xbb/>", "<r \xe0\x85\xbb=\"1\"/>",
           "<r\xf0\x80\x85\xbb></r\xf0\x80\x85\xbb>", "<r a=\"\xed\xa0\x80\"/>", "<r a=\"&#xD800;\"/>", "<r a=\"&#1114112;\"/>" })
    {
        // Passes only because each text is refused; the next check makes sure of that.
        EXPECT_TRUE (readsTheSameOnceWritten (text)) << text;
        EXPECT_EQ (parse (text).element, nullptr) << text;
    }
}

// Random bytes and fragments dropped into a small text that holds every kind of character: every
// variant the reader accepts must survive the framework's writer.
TEST (StoredXmlRoundTrip, EveryAcceptedVariantReadsTheSameOnceWritten)
{
    // A valid text with multi-byte names and values, references, entities, a tab and line breaks
    // inside a value, and both quote styles, so random edits land next to every kind of character.
    const std::string seed = declaration
                             + "<PARAMETERS \xc3\xa9t\xc3\xa9=\"caf\xc3\xa9 &#x1F39B; &lt;&amp;\" b='\t\r\n\"'>"
                               "<PARAM id=\"a\" value=\"0.5\"/><\xe6\x97\xa5 x=\"\xf0\x9f\x8e\x9b &#1114111;\"/></PARAMETERS>";
    // Byte sequences and references on both sides of the reader's limits, plus single markup
    // characters that move quotes and tag boundaries.
    const char* fragments[] { "\xf4\x90\x80\x80",
                              "\xe0\x85\xbb",
                              "\xf0\x80\x85\xbb",
                              "\xed\xa0\x80",
                              "\xc5\xbb",
                              "\xf4\x8f\xbf\xbf",
                              "&#1114112;",
                              "&#xD800;",
                              "&#55296;",
                              "&#x10FFFF;",
                              "&#9;",
                              "\xc0\xbc",
                              "\"",
                              "'",
                              "<",
                              ">",
                              "&",
                              "=",
                              " ",
                              "/" };
    juce::Random random (2303);
    int accepted = 0;

    for (int i = 0; i < 20000; ++i)
    {
        auto text = seed;

        // One to three edits: either insert a fragment at any position, including the end, or
        // overwrite one byte with any value. An overwrite drawn at the end does nothing.
        for (int edits = 1 + random.nextInt (3); --edits >= 0;)
        {
            const auto at = (size_t) random.nextInt ((int) text.size() + 1);

            if (random.nextBool())
                text.insert (at, fragments[random.nextInt ((int) std::size (fragments))]);
            else if (at < text.size())
                text[at] = (char) random.nextInt (256);
        }

        const auto result = readsTheSameOnceWritten (text);
        ASSERT_TRUE (result) << "variant " << i << ": " << text;
        // Counts the accepted variants by the message word that readsTheSameOnceWritten sets.
        accepted += juce::String (result.message()) == "accepted" ? 1 : 0;
    }

    // Both outcomes occur, or the variants do not reach the checks.
    EXPECT_GT (accepted, 1000);
    EXPECT_LT (accepted, 19000);
}

TEST (StoredXmlPool, ARefusedTextInternsNoneOfItsNames)
{
    using test::isInterned;
    // Each refused text carries a name built from its reason, so a failing case identifies itself.
    const auto nameFor = [] (const char* why) { return test::uniqueName (std::string ("refused") + why); };

    struct Case
    {
        std::string name, text;
    };

    const auto n1 = nameFor ("RootNeverClosed"), n2 = nameFor ("TooDeep"), n3 = nameFor ("TextAfterRoot"),
               n4 = nameFor ("Instruction"), n5 = nameFor ("SecondAttributeTwice");
    // Each name is read before the point of refusal, as a tag or attribute name, so these cases
    // pass only if names seen before a refusal are not interned.
    const std::vector<Case> cases {
        { n1, "<r><" + n1 + " a=\"1\"/>" },
        { n2, "<r " + n2 + "=\"1\">" + nested (65) + "</r>" },
        { n3, "<" + n3 + "/>x" },
        { n4, "<r><e " + n4 + "=\"\"/><?x?></r>" },
        { n5, "<r><e " + n5 + "=\"\" b=\"1\" b=\"2\"/></r>" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (parse (c.text).element, nullptr) << c.text;
        EXPECT_FALSE (isInterned (c.name)) << c.text;
    }

    // The check sees names that an accepted text did intern.
    const auto kept = nameFor ("Accepted");
    const auto accepted = parse ("<r " + kept + "=\"1\"/>");
    ASSERT_NE (accepted.element, nullptr);
    // Without this the false results above would show nothing, since they would also hold if
    // isInterned never saw any name.
    EXPECT_TRUE (isInterned (kept));
}

//==============================================================================
struct Utf8Case
{
    const char* name;
    std::string bytes;
    // Whether isStrictUtf8 must accept the bytes.
    bool strict;
};

void PrintTo (const Utf8Case& c, std::ostream* os)
{
    *os << c.name;
}

class Utf8Check : public testing::TestWithParam<Utf8Case>
{
};

TEST_P (Utf8Check, AcceptsOnlyStrictUtf8)
{
    const auto& bytes = GetParam().bytes;
    EXPECT_EQ (isStrictUtf8 (bytes.data(), bytes.size()), GetParam().strict);
}

// The accepted rows reach the smallest and largest sequence of each length and both sides of the
// surrogate gap. The rejected rows cover overlong forms, surrogates, code points above the last,
// lead bytes out of range, a missing continuation byte and a sequence cut short at the end.
// Several put a '<' where a continuation byte belongs, or a byte that a lax decoder would read as
// '<'.
INSTANTIATE_TEST_SUITE_P (
    Cases, Utf8Check,
    testing::Values (
        Utf8Case { "Ascii", "<PARAMETERS olvanPresetName=\"Mix Bus\"/>", true },
        Utf8Case { "TwoThreeAndFourByteCharacters", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\x9b", true },
        Utf8Case { "SmallestOfEachLength", "\xc2\x80 \xe0\xa0\x80 \xf0\x90\x80\x80", true },
        Utf8Case { "AroundTheSurrogates", "\xed\x9f\xbf \xee\x80\x80", true },
        Utf8Case { "LargestCodePoint", "\xf4\x8f\xbf\xbf", true },
        Utf8Case { "StrayContinuationThatDecodesAsLessThan",
                   "a\xbc"
                   "b",
                   false },
        Utf8Case { "OverlongLessThan", "\xc0\xbc", false }, Utf8Case { "OverlongTwoByteNotAscii", "\xc1\xbf", false },
        Utf8Case { "OverlongThreeByte", "\xe0\x80\xbc", false }, Utf8Case { "OverlongThreeByteNotAscii", "\xe0\x85\xbb", false },
        Utf8Case { "OverlongThreeByteLargest", "\xe0\x9f\xbf", false },
        Utf8Case { "OverlongFourByte", "\xf0\x80\x80\xbc", false },
        Utf8Case { "OverlongFourByteNotAscii", "\xf0\x8f\xbf\xbf", false }, Utf8Case { "FirstSurrogate", "\xed\xa0\x80", false },
        Utf8Case { "LastSurrogate", "\xed\xbf\xbf", false }, Utf8Case { "AboveTheLastCodePoint", "\xf4\x90\x80\x80", false },
        Utf8Case { "LeadByteBeyondUnicode", "\xf5\x80\x80\x80", false },
        Utf8Case { "HighLeadByteWithThreeContinuations", "\xf8\x88\x80\x80", false }, Utf8Case { "ByteFF", "\xff", false },
        Utf8Case { "LeadByteSwallowingALessThan", "\xc3<e>", false },
        Utf8Case { "ThirdByteNotAContinuation", "\xe2\x82<", false }, Utf8Case { "TruncatedAtTheEnd", "abc\xe2\x82", false },
        Utf8Case { "OverlongZero",
                   "a\xc0\x80"
                   "b",
                   false }));

// Zero bytes pass with or without a pointer, while a null pointer with a length of 1 fails.
TEST (Utf8CheckLimits, EmptyTextPasses)
{
    EXPECT_TRUE (isStrictUtf8 (nullptr, 0));
    EXPECT_TRUE (isStrictUtf8 ("", 0));
    EXPECT_FALSE (isStrictUtf8 (nullptr, 1));
}

} // namespace
} // namespace vorel
