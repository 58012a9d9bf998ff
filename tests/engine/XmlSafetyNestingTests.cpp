/*
 * Checks isXmlSafe, a byte scanner that accepts a text only while its element nesting stays at 64
 * or less and its size within maxSafeXmlBytes. A table of texts built with nested() goes through
 * one parameterised test, each row with the verdict it must get. The rows put '<' and '>' inside
 * quotes, comments, CDATA, declarations and self-closing tags, where they must not change the
 * depth. Two more tests fix the size limit at exactly maxSafeXmlBytes and the step from depth 64
 * to 65 when start tags are never closed.
 */
#include "XmlSafety.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace vorel
{
namespace
{

// Gives the scanner the string's byte count, so every byte is scanned and none is taken as a
// terminator.
bool safe (const std::string& text) { return isXmlSafe (text.data(), text.size()); }

// Each start tag carries a quoted attribute, so the scanner must read past a value to find the
// tag's end; nested (2, "x") gives <e a="1"><e a="1">x</e></e>, depth 2.
std::string nested (int depth, const std::string& inner = {})
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<e a=\"1\">";
    text += inner;
    for (int i = 0; i < depth; ++i)
        text += "</e>";
    return text;
}

struct ScanCase
{
    const char* name;
    std::string text;
    bool safe;
};

// Depth counts open elements, not tags in total: 64 pass, 65 fail, and three closed runs of 40
// pass. Rows whose tag, comment or CDATA section never ends must pass here, so that text is left
// to the parser's verdict.
const std::vector<ScanCase> scanCases {
    { "Empty", "", true },
    { "PlainText", "no markup at all", true },
    { "SixtyFourOpen", nested (64), true },
    { "SixtyFiveOpen", nested (65), false },
    { "SelfClosingDoNotCount", nested (63, std::string (200, ' ') + "<PARAM id=\"x\" value=\"1\"/><PARAM/>"), true },
    { "ClosedElementsDoNotAccumulate", nested (40) + nested (40) + nested (40), true },
    { "GreaterThanInsideQuotesDoesNotEndATag", nested (63, "<b title='a>b' x=\"c>d\">") + "</b>", true },
    { "QuotedGreaterThanHidesTheEnd", "<a x='>" + nested (70), true }, // the tag never ends: left to the parser
    { "LessThanInsideACommentIsNotATag", nested (64, "<!-- <a><a><a> -->"), true },
    { "LessThanInsideCdataIsNotATag", nested (64, "<![CDATA[<a><a><a>]]>"), true },
    { "UnterminatedCommentPasses", nested (64) + "<!-- " + nested (70), true },
    { "UnterminatedCdataPasses", "<![CDATA[" + nested (70), true },
    { "DeclarationAndDoctypeDoNotCount", "<?xml version=\"1.0\"?><!DOCTYPE x>" + nested (64), true },
    { "EndTagAtDepthZeroStaysAtZero", "</a></a></a>" + nested (64), true },
    { "ClosingAboveDepthThenOpening", nested (64) + "</x>" + nested (1), true },
    { "LoneLessThanAtTheEnd", nested (10) + "<", true },
};

// Lets gtest label a failing row by its name instead of printing its text.
void PrintTo (const ScanCase& c, std::ostream* os) { *os << c.name; }

class XmlSafetyScan : public testing::TestWithParam<ScanCase>
{
};

TEST_P (XmlSafetyScan, AcceptsOnlyBoundedNesting)
{
    EXPECT_EQ (safe (GetParam().text), GetParam().safe);
}

// The generator names each instance after its row, so every row name must be a valid gtest name:
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P (Texts, XmlSafetyScan, testing::ValuesIn (scanCases),
                          [] (const auto& info) { return std::string (info.param.name); });

// The bound is inclusive: exactly maxSafeXmlBytes passes and one byte more fails.
TEST (XmlSafety, SizeLimitIsOneMebibyte)
{
    std::string text (maxSafeXmlBytes, ' ');
    EXPECT_TRUE (safe (text));

    text.push_back (' ');
    EXPECT_FALSE (safe (text));

    EXPECT_TRUE (isXmlSafe (nullptr, 0));
    EXPECT_TRUE (isXmlSafe (nullptr, 12)); // no bytes at all
}

// Without end tags the depth only climbs: 64 starts pass and a 65th start fails, while a
// self-closing 65th leaves the depth at 64.
TEST (XmlSafety, UnclosedStartTagsAtDepthSixtyFiveFail)
{
    std::string text;
    for (int i = 0; i < 64; ++i)
        text += "<a>";

    EXPECT_TRUE (safe (text));
    EXPECT_FALSE (safe (text + "<a>"));
    EXPECT_TRUE (safe (text + "<a/>"));
}

} // namespace
} // namespace vorel
