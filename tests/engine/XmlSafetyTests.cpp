#include "XmlSafety.h"

#include <gtest/gtest.h>

#include <string>

namespace vorel
{
namespace
{

std::string repeat (const std::string& text, int times)
{
    std::string result;

    for (int i = 0; i < times; ++i)
        result += text;

    return result;
}

std::string nested (int depth) { return repeat ("<e>", depth) + repeat ("</e>", depth); }

bool scan (const std::string& text) { return isXmlSafe (text.data(), text.size()); }

//==============================================================================
struct ScanCase
{
    const char* name;
    std::string text;
    bool safe;
};

void PrintTo (const ScanCase& c, std::ostream* os) { *os << c.name; }

class XmlScan : public testing::TestWithParam<ScanCase>
{
};

TEST_P (XmlScan, PassesOnlyShallowText)
{
    EXPECT_EQ (scan (GetParam().text), GetParam().safe);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, XmlScan,
    testing::Values (
        ScanCase { "Empty", "", true },
        ScanCase { "NoMarkup", "plain text > with a stray bracket", true },
        ScanCase { "SixtyFourNested", nested (64), true },
        ScanCase { "SixtyFiveNested", nested (65), false },
        ScanCase { "SixtyFiveOpenNeverClosed", repeat ("<e>", 65), false },
        ScanCase { "SelfClosingDoNotNest", "<r>" + repeat ("<PARAM id=\"a\" value=\"1\"/>", 500) + "</r>", true },
        ScanCase { "EndTagsLowerTheDepth", repeat (nested (40), 10), true },
        ScanCase { "StrayEndTagsDoNotGoBelowZero", repeat ("</e>", 10) + nested (65), false },
        ScanCase { "GreaterThanInsideDoubleQuotes", "<a x=\"/>\">" + nested (64) + "</a>", false },
        ScanCase { "GreaterThanInsideSingleQuotes", "<a x='/>'>" + nested (64) + "</a>", false },
        ScanCase { "SelfClosingAfterAQuotedGreaterThan", "<a x=\"1>2\"/>" + nested (64), true },
        ScanCase { "OtherQuoteKindInsideAValue", "<a x=\"'\">" + nested (64), false },
        ScanCase { "TagsInsideACommentDoNotCount", "<!--" + repeat ("<e>", 100) + "-->" + nested (64), true },
        ScanCase { "TagsAfterACommentCount", "<!-- note -->" + nested (65), false },
        ScanCase { "TagsInsideCdataDoNotCount", "<r><![CDATA[" + repeat ("<e>", 100) + "]]>" + nested (63) + "</r>", true },
        ScanCase { "TagsAfterCdataCount", "<r><![CDATA[x]]>" + nested (64) + "</r>", false },
        ScanCase { "DeclarationIsSkipped", "<?xml version=\"1.0\"?> " + nested (64), true },
        ScanCase { "DoctypeIsSkipped", "<!DOCTYPE r> " + nested (64), true },
        ScanCase { "UnterminatedCommentPasses", nested (10) + "<!-- " + repeat ("<e>", 100), true },
        ScanCase { "UnterminatedCdataPasses", "<![CDATA[" + repeat ("<e>", 100), true },
        ScanCase { "UnterminatedQuotePasses", "<a x=\"" + repeat ("<e>", 100), true },
        ScanCase { "UnterminatedDeclarationPasses", "<?xml " + repeat ("<e", 100), true },
        ScanCase { "UnterminatedEndTagPasses", "</e " + repeat ("<", 100), true },
        // The end is searched after the opening "<!--", so "<!-->" does not close itself.
        ScanCase { "CommentNeedsItsOwnDashes", "<!-->" + nested (65) + "-->", true },
        ScanCase { "LoneLessThanAtTheEnd", nested (64) + "<", true },
        ScanCase { "EmptyTagCounts", repeat ("<>", 65), false }));

TEST (XmlScanLimits, RefusesMoreThanOneMebibyteBeforeReading)
{
    std::string text (maxSafeXmlBytes, ' ');
    EXPECT_TRUE (scan (text));

    text.push_back (' ');
    EXPECT_FALSE (scan (text));

    // The size alone decides: nothing is read, so no valid pointer is needed for the verdict.
    EXPECT_FALSE (isXmlSafe (text.data(), std::size_t (-1)));
    EXPECT_TRUE (isXmlSafe (nullptr, 0));
    EXPECT_TRUE (isXmlSafe (nullptr, 100));
}

TEST (XmlScanLimits, ScansTheBinaryHeaderToo)
{
    // A length byte of 0x3C reads as "<" and opens a start tag that ends at the declaration's ">",
    // one more level on top of the text's own.
    const std::string text = "<?xml version=\"1.0\"?> " + nested (64);
    std::string block = "VC2!";
    block += std::string { '\x3c', '\x01', '\0', '\0' };
    block += text;

    EXPECT_TRUE (scan (text));
    EXPECT_FALSE (scan (block));
}

//==============================================================================
struct Utf8Case
{
    const char* name;
    std::string bytes;
    bool unambiguous;
};

void PrintTo (const Utf8Case& c, std::ostream* os) { *os << c.name; }

class Utf8Check : public testing::TestWithParam<Utf8Case>
{
};

TEST_P (Utf8Check, AcceptsOnlyTextThatDecodesAsScanned)
{
    const auto& bytes = GetParam().bytes;
    EXPECT_EQ (isUnambiguousUtf8 (bytes.data(), bytes.size()), GetParam().unambiguous);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, Utf8Check,
    testing::Values (
        Utf8Case { "Ascii", "<PARAMETERS olvanPresetName=\"Mix Bus\"/>", true },
        Utf8Case { "TwoThreeAndFourByteCharacters", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\x9b", true },
        Utf8Case { "LargestCodePoint", "\xf4\x8f\xbf\xbf", true },
        Utf8Case { "StrayContinuationThatDecodesAsLessThan", "a\xbc" "b", false },
        Utf8Case { "OverlongLessThan", "\xc0\xbc", false },
        Utf8Case { "OverlongThreeByte", "\xe0\x80\xbc", false },
        Utf8Case { "OverlongFourByte", "\xf0\x80\x80\xbc", false },
        Utf8Case { "LeadByteSwallowingALessThan", "\xc3<e>", false },
        Utf8Case { "TruncatedAtTheEnd", "abc\xe2\x82", false },
        // What the framework's writer makes of odd characters still reads back unchanged.
        Utf8Case { "Surrogate", "\xed\xa0\x80", true },
        Utf8Case { "AboveTheLastCodePoint", "\xf4\x90\x80\x80", true },
        Utf8Case { "HighLeadByteWithThreeContinuations", "\xf8\x88\x80\x80", true },
        Utf8Case { "HighLeadByteSwallowingAnEndTag", "\xf8</e", false },
        Utf8Case { "OverlongButNotAscii", "\xe0\x82\x80", true },
        Utf8Case { "OverlongZero", "a\xc0\x80" "b", false }));

TEST (Utf8CheckLimits, EmptyTextPasses)
{
    EXPECT_TRUE (isUnambiguousUtf8 (nullptr, 0));
    EXPECT_TRUE (isUnambiguousUtf8 ("", 0));
}

} // namespace
} // namespace vorel
