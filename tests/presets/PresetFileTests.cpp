/*
 * Tests how user preset files are written, read and named. The fixture's manager saves the tree
 * into a scratch preset folder and loads files back by list index. Golden files under the source
 * tree pin the saved bytes. Damaged and foreign files check which loads change parameters and what
 * gets logged. Name and failure cases check where a save may write and what happens when it
 * cannot. Settings are compared through test::parameterValues, keyed by parameter id, and the five
 * globals (stereoMode, sumSc, dispMode, lookMode, bypass) are expected never to go into a file or
 * come out of one.
 */
#include "PresetTestSupport.h"
#include "XmlSafety.h"
#include "support/StateSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <sys/resource.h>

namespace vorel
{
namespace
{

using test::plainValue;
using test::setPlainValue;

// Reads the whole file; a failed read is a non-fatal failure and yields an empty block, which the
// callers' comparisons then report.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
    return bytes;
}

juce::String textOf (const juce::MemoryBlock& bytes)
{
    // Decodes exactly the block's bytes as UTF-8, so the data need not end in a zero byte.
    return juce::String::fromUTF8 ((const char*) bytes.getData(), (int) bytes.getSize());
}

//==============================================================================
// Golden preset files: the exact bytes users keep for years. To regenerate them after a deliberate
// change of format, run
//     VOREL_REGENERATE_GOLDEN=1 build/tests/vorel_tests --gtest_filter='PresetGolden*'
// and review the diff of tests/presets/golden before committing it.
juce::File goldenFile (const juce::String& name)
{
    // Resolved against the source tree, not the build folder, so regeneration rewrites the
    // checked-in files.
    return juce::File (VOREL_TEST_SOURCE_DIR).getChildFile ("presets/golden").getChildFile (name);
}

void expectMatchesGolden (const juce::File& written, const juce::String& goldenName)
{
    const auto actual = bytesOf (written);
    const auto golden = goldenFile (goldenName);

    // With VOREL_REGENERATE_GOLDEN set to anything non-empty, the written bytes replace the golden
    // file and no comparison is made.
    if (juce::SystemStats::getEnvironmentVariable ("VOREL_REGENERATE_GOLDEN", {}).isNotEmpty())
    {
        ASSERT_TRUE (golden.replaceWithData (actual.getData(), actual.getSize()));
        std::cout << "regenerated " << golden.getFullPathName() << "\n";
        return;
    }

    ASSERT_TRUE (golden.existsAsFile()) << "missing golden file " << golden.getFullPathName();
    const auto expected = bytesOf (golden);

    if (actual == expected)
        return;

    const auto* a = static_cast<const char*> (actual.getData());
    const auto* e = static_cast<const char*> (expected.getData());
    size_t at = 0;

    // Finds the first differing byte; when one file is a prefix of the other, at stops at the
    // shorter size.
    while (at < actual.getSize() && at < expected.getSize() && a[at] == e[at])
        ++at;

    // Shows the written text from 40 before the difference to 40 after it; JUCE's substring clamps
    // a negative start to the text's start.
    FAIL() << goldenName << " differs from byte " << at << " (sizes " << actual.getSize() << " and " << expected.getSize()
           << "); written:\n"
           << textOf (actual).substring ((int) at - 40, (int) at + 40);
}

/** What the format promises, checked apart from the golden bytes. */
void expectPresetFileFormat (const juce::MemoryBlock& bytes)
{
    const auto text = textOf (bytes);
    const auto* raw = static_cast<const unsigned char*> (bytes.getData());

    // Needed before raw[0] to raw[2] are read below.
    ASSERT_GT (bytes.getSize(), 3u);
    EXPECT_FALSE (raw[0] == 0xef && raw[1] == 0xbb && raw[2] == 0xbf) << "byte-order mark";
    // The XML declaration, an empty CRLF line, then the PARAMETERS root with at least one
    // attribute.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMETERS "));
    EXPECT_TRUE (text.endsWith ("</PARAMETERS>\r\n"));

    // Every line break must be CRLF: each LF needs a CR before it, and each CR an LF after it.
    for (size_t i = 0; i < bytes.getSize(); ++i)
    {
        if (raw[i] == '\n')
        {
            EXPECT_TRUE (i > 0 && raw[i - 1] == '\r') << "bare LF at " << i;
        }
        else if (raw[i] == '\r')
        {
            EXPECT_TRUE (i + 1 < bytes.getSize() && raw[i + 1] == '\n') << "bare CR at " << i;
        }
    }

    // Global parameters, the preset name property and the processor options must never be written.
    for (const auto* absent : { "id=\"stereoMode\"", "id=\"sumSc\"", "id=\"dispMode\"", "id=\"lookMode\"", "id=\"bypass\"",
                                "olvanPresetName", "osMode", "osOffline", "uiScale", "detOs", "compGrMeter" })
        EXPECT_FALSE (text.contains (absent)) << absent;

    EXPECT_TRUE (text.contains ("olvanProduct=\"Vorel\""));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // Every saved preset has exactly 45 child elements, whatever its values.
    EXPECT_EQ (xml->getNumChildElements(), 45);

    // Nothing but two-space indentation and wrapped attributes: re-writing the parsed document with
    // the framework's default format gives the same bytes.
    EXPECT_EQ (xml->toString(), text);
}

using PresetGolden = test::PresetFixture;

TEST_F (PresetGolden, DefaultSettingsFileIsByteExact)
{
    // Saved straight from the fixture's starting settings.
    ASSERT_EQ (manager->savePreset ("Default Settings"), PresetFileResult::done);

    const auto file = presetFolder().getChildFile ("Default Settings.vorelpreset");
    expectPresetFileFormat (bytesOf (file));
    expectMatchesGolden (file, "DefaultSettings.vorelpreset");
}

TEST_F (PresetGolden, CarriedRootAttributesWrapAndGlobalsStayOut)
{
    // Non-default values, so each one shows in the golden bytes; stereoMode and bypass are globals
    // and must still stay out of the file.
    manager->loadPreset (indexOf ("Parallel Punch (Rev A)"));
    setPlainValue (tree, "stereoMode", 2.0f);
    setPlainValue (tree, "bypass", 1.0f);
    setPlainValue (tree, "grLimit", 37.5f);
    setPlainValue (tree, "scEqQ3", 2.5f);
    setPlainValue (tree, "outputTrim", -1.7f);
    setPlainValue (tree, "scEqFreq4B", 12345.0f);

    // Root properties in the live tree: the options never go into a preset; any other goes in as
    // it stands. (Earlier builds carried a restored state's foreign attributes into the tree, and
    // users keep presets like this one; a restore now leaves them out.) Its length makes the root
    // line wrap.
    for (const auto& [name, value] : { std::pair<const char*, juce::var> { "osMode", 2 },
                                       { "uiScale", 150 },
                                       { "detOs", 1 },
                                       { "osOffline", 0 },
                                       { "hostSessionTag", "carried over from a session that an older host restored" } })
        tree.state.setProperty (name, value, nullptr);

    ASSERT_EQ (manager->savePreset ("Punchy M-S"), PresetFileResult::done);

    const auto file = presetFolder().getChildFile ("Punchy M-S.vorelpreset");
    const auto bytes = bytesOf (file);
    expectPresetFileFormat (bytes);
    // The root line wraps before its second attribute, indented 12 spaces (the length of
    // "<PARAMETERS "), so olvanProduct lines up under hostSessionTag; the four options set above
    // are gone.
    EXPECT_TRUE (
        textOf (bytes).contains ("<PARAMETERS hostSessionTag=\"carried over from a session that an older host restored\"\r\n"
                                 "            olvanProduct=\"Vorel\">\r\n"));
    expectMatchesGolden (file, "CarriedRootAttributes.vorelpreset");
}

TEST_F (PresetGolden, GoldenFileLoadsBackToItsValues)
{
    // An older instance's file, copied in by the user.
    ASSERT_TRUE (presetFolder().createDirectory().wasOk());
    // Uses the golden file the previous test writes, so the expected values below are the ones set
    // there.
    ASSERT_TRUE (goldenFile ("CarriedRootAttributes.vorelpreset").copyFileTo (presetFolder().getChildFile ("Kept.vorelpreset")));
    manager->refreshPresetList();
    // lookMode is a global, so the file must leave it at 4.
    setPlainValue (tree, "lookMode", 4.0f);

    manager->loadPreset (indexOf ("Kept"));

    EXPECT_NEAR (plainValue (tree, "mix"), 40.0f, 1e-4);
    EXPECT_NEAR (plainValue (tree, "grLimit"), 37.5f, 1e-4);
    EXPECT_NEAR (plainValue (tree, "scEqQ3"), 2.5f, 1e-5);
    EXPECT_NEAR (plainValue (tree, "outputTrim"), -1.7f, 1e-4);
    EXPECT_NEAR (plainValue (tree, "scEqFreq4B"), 12345.0f, 1e-2);
    EXPECT_EQ (plainValue (tree, "stereoMode"), 0.0f); // globals are never taken from a file
    EXPECT_EQ (plainValue (tree, "lookMode"), 4.0f);
    // The preset name comes from the file's name, since files never hold the name property.
    EXPECT_EQ (tree.state.getProperty ("olvanPresetName").toString(), "Kept");
}

// Every golden file reads into the same element as the framework's own parser makes of it (safe on
// our own files), so the stricter reader loses nothing a user kept.
TEST (PresetGoldenFiles, ReadAsTheFrameworkReadsThem)
{
    for (const auto* name : { "DefaultSettings.vorelpreset", "CarriedRootAttributes.vorelpreset" })
    {
        SCOPED_TRACE (name);
        const auto text = goldenFile (name).loadFileAsString();
        // The stricter reader; its result has a null element when it refuses the text.
        const auto ours = parseStoredXml (text.toRawUTF8(), text.getNumBytesAsUTF8());
        const auto theirs = juce::parseXML (text);

        ASSERT_NE (ours.element, nullptr);
        ASSERT_NE (theirs, nullptr);
        EXPECT_TRUE (ours.element->isEquivalentTo (theirs.get(), false));
        // Re-writing our element must also give back the file's exact text.
        EXPECT_EQ (ours.element->toString(), text);
    }
}

//==============================================================================
using PresetRoundTrip = test::PresetFixture;

TEST_F (PresetRoundTrip, SavedFileLoadsBackToTheSameValuesAndKeepsGlobals)
{
    manager->loadPreset (indexOf ("SC De-Ess (Rev H)"));
    setPlainValue (tree, "scEqFreq2B", 777.0f);
    setPlainValue (tree, "scEqQ1", 11.3f);
    setPlainValue (tree, "inputTrim", -17.9f);
    setPlainValue (tree, "scSource", 1.0f);
    ASSERT_EQ (manager->savePreset ("Round Trip"), PresetFileResult::done);
    // Snapshot taken after the save, so it holds exactly what the file should bring back.
    const auto saved = test::parameterValues (processor);

    manager->loadPreset (indexOf ("Room Smash (Rev A)"));
    // Two globals and an option changed after the save; loading the file must leave all three as
    // they are now.
    setPlainValue (tree, "stereoMode", 1.0f);
    setPlainValue (tree, "dispMode", 1.0f);
    processor.options.osMode.store (3);

    manager->loadPreset (indexOf ("Round Trip"));

    auto expected = saved;
    // The save's snapshot with the two globals at their current values.
    expected["stereoMode"] = 1.0f;
    expected["dispMode"] = 1.0f;
    EXPECT_EQ (test::parameterValues (processor), expected);
    EXPECT_EQ (processor.options.osMode.load(), 3);
    // Loading a user file makes it the current preset and marks it as a user preset.
    EXPECT_TRUE (manager->isUserPreset());
}

//==============================================================================
// Damaged and foreign files. Settings A are current when the file, a save of settings B with one
// fault, is loaded.
enum class Outcome
{
    unchanged,             // every parameter as in A
    applied,               // every non-global parameter as in B
    appliedGrLimitKept,    // as B, but grLimit keeps A's value
    appliedGrLimitDefault, // as B, but grLimit at its default
};

struct DamagedCase
{
    const char* name;
    // Builds the faulty file's bytes from the good file's text.
    std::function<juce::MemoryBlock (const juce::String& goodText)> makeFile;
    Outcome outcome;
    const char* logLine; // empty: nothing logged
};

// getNumBytesAsUTF8 excludes the terminator, so the block holds only the text.
juce::MemoryBlock utf8 (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

// depth counts the root: 65 gives 64 nested "<a>" inside PARAMETERS, 65 element levels in all.
juce::String nestedElements (int depth)
{
    juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMETERS olvanProduct=\"Vorel\">");
    for (int i = 1; i < depth; ++i)
        text << "<a>";
    for (int i = 1; i < depth; ++i)
        text << "</a>";
    return text + "</PARAMETERS>\r\n";
}

/** Deep enough to run the framework's recursive parser off the end of the stack. */
juce::String stackBreakingNesting()
{
    // 30000 pairs of 7 characters, 210000 in all; it holds no declaration or root, so callers
    // insert it into the good text.
    constexpr int depth = 30000;
    return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
}

// The log line for a file the reader refuses as malformed or unsafe; several cases below spell out
// the same text.
const char* const unsafeLine = "PresetManager: rejected \"Faulty\" -- Preset file rejected: malformed or unsafe content.";

/** The good file's bytes with one piece replaced by bytes that need not be UTF-8. */
juce::MemoryBlock bytesReplacing (const juce::String& good, const std::string& from, const std::string& to)
{
    // Works on std::string, so the replacement can hold bytes that are not UTF-8; only the first
    // occurrence is replaced, and a missing one fails the case and leaves the text as it was.
    auto text = good.toStdString();
    const auto at = text.find (from);
    EXPECT_NE (at, std::string::npos) << from;

    if (at != std::string::npos)
        text.replace (at, from.size(), to);

    return { text.data(), text.size() };
}

std::string rootAttributes (int count)
{
    std::string text;

    // For count 3 this gives ` x0="1" x1="1" x2="1"`, each with a leading space.
    for (int i = 0; i < count; ++i)
        text += " x" + std::to_string (i) + "=\"1\"";

    return text;
}

// Most cases replace one exact piece of the good text, so each piece must occur verbatim in what a
// save writes.
const std::vector<DamagedCase> damagedCases {
    { "Empty", [] (auto&) { return juce::MemoryBlock(); }, Outcome::unchanged, "" },
    { "Truncated", [] (auto& good) { return utf8 (good.substring (0, good.length() / 2)); }, Outcome::unchanged, "" },
    // Bytes that are not UTF-8 are refused before any reading, like the other texts we cannot keep.
    { "Binary",
      [] (auto&)
      {
          // 300 bytes from the fixed seed 7, so every run writes the same file; the first byte is
          // then set to 'x'.
          juce::MemoryBlock block (300);
          juce::Random random (7);
          random.fillBitsRandomly (block.getData(), block.getSize());
          static_cast<char*> (block.getData())[0] = 'x';
          return block;
      },
      Outcome::unchanged, unsafeLine },
    { "NestedTooDeep", [] (auto&) { return utf8 (nestedElements (65)); }, Outcome::unchanged,
      "PresetManager: rejected \"Faulty\" -- Preset file rejected: malformed or unsafe content." },
    { "LargerThanAPresetMayBe",
      [] (auto& good) {
          // A comment of 1 << 20 = 1048576 characters before the closing tag; the rest of the file
          // is the good one.
          return utf8 (good.replace ("</PARAMETERS>", "<!--" + juce::String::repeatedString ("x", 1 << 20) + "--></PARAMETERS>"));
      },
      Outcome::unchanged, "PresetManager: rejected \"Faulty\" -- Preset file rejected: malformed or unsafe content." },
    { "OtherProduct", [] (auto& good) { return utf8 (good.replace ("olvanProduct=\"Vorel\"", "olvanProduct=\"Kestrel\"")); },
      Outcome::unchanged, "PresetManager: rejected \"Faulty\" -- saved by \"Kestrel\", not \"Vorel\"" },
    { "ProductWithTrailingBlank",
      [] (auto& good) { return utf8 (good.replace ("olvanProduct=\"Vorel\"", "olvanProduct=\"Vorel \"")); }, Outcome::unchanged,
      "PresetManager: rejected \"Faulty\" -- saved by \"Vorel \", not \"Vorel\"" },
    { "WrongRoot", [] (auto& good) { return utf8 (good.replace ("PARAMETERS", "PRESET")); }, Outcome::unchanged, "" },
    { "NotANumber",
      [] (auto& good) { return utf8 (good.replace ("id=\"attack\" value=\"", "id=\"attack\" value=\"nan\" x=\"")); },
      Outcome::unchanged, "PresetManager: rejected \"Faulty\" -- Preset file rejected: malformed or unsafe content." },
    { "SelfReferringEntity",
      [] (auto& good)
      {
          // A DOCTYPE after the declaration defines entity a as a reference to itself, and a root
          // attribute uses it.
          return utf8 (good.replace ("?>\r\n", "?>\r\n<!DOCTYPE PARAMETERS [<!ENTITY a \"&a;\">]>\r\n")
                           .replace ("<PARAMETERS ", "<PARAMETERS note=\"&a;\" "));
      },
      Outcome::unchanged, unsafeLine },
    { "InstructionThatHidesACommentThenDeepNesting",
      [] (auto& good)
      {
          // An instruction whose text holds "<!--", then 30000 levels of nesting; the load must
          // end refused, with the unsafe line.
          return utf8 (good.replace ("?>\r\n", "?>\r\n<? > <!-- ?>\r\n")
                           .replace ("</PARAMETERS>", stackBreakingNesting() + "</PARAMETERS>"));
      },
      Outcome::unchanged, unsafeLine },
    { "QuoteInACommentInsideTheRootTagThenDeepNesting",
      [] (auto& good)
      {
          // Comment-like text holding a quote inside the root tag, then the same deep nesting;
          // here the load changes nothing and logs nothing.
          return utf8 (good.replace ("<PARAMETERS ", "<PARAMETERS <!-- \" --> ")
                           .replace ("</PARAMETERS>", stackBreakingNesting() + "</PARAMETERS>"));
      },
      Outcome::unchanged, "" },
    // What is not ours is left out unread: an element of another name, whatever it holds.
    { "NotANumberInAnotherElement",
      [] (auto& good) { return utf8 (good.replace ("</PARAMETERS>", "  <X id=\"attack\" value=\"nan\"/>\r\n</PARAMETERS>")); },
      Outcome::applied, "" },
    { "EndlessExponent",
      [] (auto& good) { return utf8 (good.replace ("id=\"attack\" value=\"", "id=\"attack\" value=\"1e99999999999\" x=\"")); },
      Outcome::unchanged, unsafeLine },
    { "EndlessExponentInAnotherElement",
      [] (auto& good)
      { return utf8 (good.replace ("</PARAMETERS>", "  <X id=\"attack\" value=\"-1e99999999999\"/>\r\n</PARAMETERS>")); },
      Outcome::applied, "" },
    { "BeyondFloat",
      [] (auto& good) { return utf8 (good.replace ("id=\"attack\" value=\"", "id=\"attack\" value=\"1e39\" x=\"")); },
      Outcome::unchanged, unsafeLine },
    { "CutInsideTheRootTag",
      [] (auto& good) { return utf8 (good.upToFirstOccurrenceOf ("olvanProduct=\"Vorel\"", true, false)); }, Outcome::unchanged,
      "" },
    // Text the framework's writer cannot give back: the session saved after loading it would be
    // refused on the next load.
    { "AboveTheLastCodePointInAValue",
      [] (auto& good)
      { return bytesReplacing (good, "olvanProduct=\"Vorel\"", "olvanProduct=\"Vorel\" note=\"\xf4\x90\x80\x80\""); },
      Outcome::unchanged, unsafeLine },
    { "OverlongElementName", [] (auto& good) { return bytesReplacing (good, "</PARAMETERS>", "<n\xe0\x85\xbb/></PARAMETERS>"); },
      Outcome::unchanged, unsafeLine },
    { "ReferenceToASurrogate",
      [] (auto& good) { return bytesReplacing (good, "olvanProduct=\"Vorel\"", "olvanProduct=\"Vorel\" note=\"&#xD800;\""); },
      Outcome::unchanged, "" },
    // Foreign root attributes up to the reader's limit are left out, so the state a host saves
    // after loading the file has room for the options and the preset name.
    { "ForeignRootAttributesToTheLimit",
      [] (auto& good)
      { return bytesReplacing (good, "olvanProduct=\"Vorel\"", "olvanProduct=\"Vorel\"" + rootAttributes (255)); },
      Outcome::applied, "" },
    // The framework would make binary data of any size of this, and abort the host on a negative one.
    { "Base64RootAttribute", [] (auto& good) { return utf8 (good.replace ("<PARAMETERS ", "<PARAMETERS base64:x=\"-1.\" ")); },
      Outcome::applied, "" },
    { "Base64AttributeOfAnEntry",
      [] (auto& good) { return utf8 (good.replace ("<PARAM id=\"grLimit\"", "<PARAM base64:y=\"100000000.\" id=\"grLimit\"")); },
      Outcome::applied, "" },
    // A zero byte ends the framework's strings: the text before it must not load as the file.
    { "ZeroByteThenJunk",
      [] (auto& good)
      { return bytesReplacing (good, "</PARAMETERS>\r\n", "</PARAMETERS>\r\n" + std::string (1, '\0') + "<junk"); },
      Outcome::unchanged, "" },
    { "Utf16ZeroUnitThenJunk",
      [] (auto& good)
      {
          // Big-endian this time; the zero is a code unit of its own, which no string can hold.
          juce::MemoryBlock block ("\xfe\xff", 2);
          // Writes one character as a single 16-bit unit, swapped on little-endian machines so the
          // bytes come out big-endian either way.
          const auto append = [&block] (juce::juce_wchar c)
          {
              const auto unit = juce::ByteOrder::swapIfLittleEndian ((juce::uint16) c);
              block.append (&unit, 2);
          };
          for (auto c : good)
              append (c);
          // A zero unit after the whole good text, then "<junk" in the same encoding.
          append (0);
          for (auto c : juce::String ("<junk"))
              append (c);
          return block;
      },
      Outcome::unchanged, "" },
    // The framework would read this as another code page and apply what the file does not say.
    { "Latin1Byte", [] (auto& good) { return bytesReplacing (good, "</PARAMETERS>", "<!-- caf\xe9 --></PARAMETERS>"); },
      Outcome::unchanged, unsafeLine },
    { "ThousandIntegerDigits",
      [] (auto& good) {
          // A "1" followed by 1017 zeros, 1018 integer digits.
          return bytesReplacing (good, "id=\"attack\" value=\"", "id=\"attack\" value=\"1" + std::string (1017, '0') + "\" x=\"");
      },
      Outcome::unchanged, unsafeLine },
    { "Utf16WithByteOrderMark",
      [] (auto& good)
      {
          // The good file is ASCII: one little-endian unit a character.
          juce::MemoryBlock block ("\xff\xfe", 2);
          for (auto c : good)
          {
              // One unit per character in little-endian order; this file is whole and must load as
              // the good one does.
              const auto unit = juce::ByteOrder::swapIfBigEndian ((juce::uint16) c);
              block.append (&unit, 2);
          }
          return block;
      },
      Outcome::applied, "" },
    { "MissingParam", [] (auto& good) { return utf8 (good.replace ("<PARAM id=\"grLimit\" value=\"70.0\"/>", "")); },
      Outcome::appliedGrLimitKept, "" },
    { "ParamWithoutValue",
      [] (auto& good) { return utf8 (good.replace ("<PARAM id=\"grLimit\" value=\"70.0\"/>", "<PARAM id=\"grLimit\"/>")); },
      Outcome::appliedGrLimitDefault, "" },
    { "NoProduct", [] (auto& good) { return utf8 (good.replace (" olvanProduct=\"Vorel\"", "")); }, Outcome::applied, "" },
    { "LowerCaseRoot", [] (auto& good) { return utf8 (good.replace ("PARAMETERS", "parameters")); }, Outcome::applied, "" },
    { "ListsTheGlobals",
      [] (auto& good)
      {
          return utf8 (good.replace (
              "</PARAMETERS>",
              "  <PARAM id=\"bypass\" value=\"1.0\"/>\r\n  <PARAM id=\"stereoMode\" value=\"2.0\"/>\r\n</PARAMETERS>"));
      },
      Outcome::applied, "" },
};

void PrintTo (const DamagedCase& c, std::ostream* os)
{
    *os << c.name;
}

class DamagedPresetFile : public test::PresetFixture, public testing::WithParamInterface<DamagedCase>
{
};

TEST_P (DamagedPresetFile, ChangesOnlyWhatThePresetSaysAndBecomesCurrent)
{
    // Settings B, saved as the good file.
    manager->loadPreset (indexOf ("Vocal Level (Rev LN)"));
    // grLimit 70 is the entry the MissingParam and ParamWithoutValue cases look for in the text.
    setPlainValue (tree, "grLimit", 70.0f);
    ASSERT_EQ (manager->savePreset ("Good"), PresetFileResult::done);
    const auto settingsB = test::parameterValues (processor);
    const auto goodText = textOf (bytesOf (presetFolder().getChildFile ("Good.vorelpreset")));
    // Guards those replacements: had the save written this entry differently, they would change
    // nothing.
    ASSERT_TRUE (goodText.contains ("<PARAM id=\"grLimit\" value=\"70.0\"/>"));

    // Settings A, current when the faulty file loads; the globals differ from the defaults.
    manager->loadPreset (indexOf ("Room Smash (Rev A)"));
    // A's grLimit of 33 differs from B's 70 and from the default 0, so the three grLimit outcomes
    // can be told apart.
    setPlainValue (tree, "grLimit", 33.0f);
    setPlainValue (tree, "stereoMode", 1.0f);
    setPlainValue (tree, "sumSc", 1.0f);
    const auto settingsA = test::parameterValues (processor);

    // The damaged bytes go into the preset folder, and the refresh gives the file an index.
    writeUserFile ("Faulty.vorelpreset", GetParam().makeFile (goodText));
    manager->refreshPresetList();
    const auto index = indexOf ("Faulty");
    ASSERT_GE (index, 0);
    // Drops what the earlier saves and loads logged and announced, so only the faulty load's
    // output is compared.
    log.clear();
    announcedNames.clear();

    manager->loadPreset (index);

    auto expected = settingsA;

    // Any applied outcome expects B with A's globals, since a file never sets globals; then
    // grLimit is adjusted for the two grLimit outcomes.
    if (GetParam().outcome != Outcome::unchanged)
    {
        expected = settingsB;
        for (const auto* global : { "stereoMode", "sumSc", "dispMode", "lookMode", "bypass" })
            expected[global] = settingsA.at (global);

        if (GetParam().outcome == Outcome::appliedGrLimitKept)
            expected["grLimit"] = 33.0f;
        if (GetParam().outcome == Outcome::appliedGrLimitDefault)
            expected["grLimit"] = 0.0f;
    }

    EXPECT_EQ (test::parameterValues (processor), expected);
    // An empty logLine means no line at all; otherwise exactly that one line.
    EXPECT_EQ (log.lines(),
               juce::String (GetParam().logLine).isEmpty() ? juce::StringArray() : juce::StringArray (GetParam().logLine));
    // Even a refused file becomes the current preset and is announced once by its name.
    EXPECT_EQ (manager->currentIndex, index);
    EXPECT_EQ (manager->currentName, "Faulty");
    EXPECT_EQ (announcedNames, juce::StringArray ("Faulty"));
    EXPECT_EQ (tree.state.getType().toString(), "PARAMETERS");
    EXPECT_EQ (tree.state.getProperty ("olvanPresetName").toString(), "Faulty");

    // Whatever the file held, the state a host saves now still restores in a fresh instance.
    juce::MemoryBlock state;
    // Save and restore into a fresh processor: the tree must stay restorable whatever the file
    // held.
    processor.getStateInformation (state);
    VorelProcessor fresh;
    fresh.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (test::parameterValues (fresh), test::parameterValues (processor));
}

INSTANTIATE_TEST_SUITE_P (Files, DamagedPresetFile, testing::ValuesIn (damagedCases),
                          [] (const auto& info) { return std::string (info.param.name); });

// The framework interns names in a pool that lives as long as the process: a refused file must
// leave none of its names there.
TEST_F (PresetRoundTrip, RefusedFilesLeaveNoNameInTheFrameworksPool)
{
    ASSERT_EQ (manager->savePreset ("Good"), PresetFileResult::done);
    const auto good = textOf (bytesOf (presetFolder().getChildFile ("Good.vorelpreset"))).toStdString();

    // Inserts name="1" before olvanProduct in the root tag, then makes the given replacement; that
    // inserted attribute name is the one checked against the pool.
    const auto withName = [&good] (const std::string& name, const std::string& from, const std::string& to)
    {
        auto text = good;
        text.replace (text.find ("olvanProduct="), 0, name + "=\"1\" ");
        const auto at = text.find (from);
        EXPECT_NE (at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace (at, from.size(), to);
    };

    const auto n1 = test::uniqueName ("OtherProduct"), n2 = test::uniqueName ("NotANumber"), n3 = test::uniqueName ("WrongRoot"),
               n4 = test::uniqueName ("Unclosed");
    // Four refused files: a foreign product, a value that is not a number, a root of another name
    // and a root left unclosed.
    const std::vector<std::pair<std::string, std::string>> cases {
        { n1, withName (n1, "olvanProduct=\"Vorel\"", "olvanProduct=\"Kestrel\"") },
        { n2, withName (n2, "id=\"attack\" value=\"", "id=\"attack\" value=\"nan\" x=\"") },
        { n3, withName (n3, "</PARAMETERS>", "</PRESET>").replace (good.find ("<PARAMETERS"), 11, "<PRESET") },
        { n4, withName (n4, "</PARAMETERS>", "") },
    };

    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        writeUserFile ("Faulty.vorelpreset", juce::MemoryBlock (text.data(), text.size()));
        manager->refreshPresetList();
        manager->loadPreset (indexOf ("Faulty"));
        EXPECT_EQ (manager->currentName, "Faulty");
        // After the refusal, the inserted attribute name must not be found in the pool.
        EXPECT_FALSE (test::isInterned (name));
    }
}

TEST_F (PresetRoundTrip, RandomlyDamagedFilesNeverLeaveAnUnusableState)
{
    // A factory preset saved as a user file, damaged anew each round.
    manager->loadPreset (indexOf ("Snare Crack (Rev A)"));
    ASSERT_EQ (manager->savePreset ("Seed"), PresetFileResult::done);
    const auto good = bytesOf (presetFolder().getChildFile ("Seed.vorelpreset"));
    // A fixed seed, so every run damages the file the same way.
    juce::Random random (20261213);

    for (int round = 0; round < 200; ++round)
    {
        auto damaged = good;
        auto* bytes = static_cast<unsigned char*> (damaged.getData());

        // Overwrites 1 to 8 bytes at random positions with random values; a position may be hit
        // twice.
        for (int flips = 1 + random.nextInt (8); --flips >= 0;)
            bytes[random.nextInt ((int) damaged.getSize())] = (unsigned char) random.nextInt (256);

        // In about half the rounds the file is also cut to a random length below its size,
        // possibly to empty.
        if (random.nextBool())
            damaged.setSize ((size_t) random.nextInt ((int) damaged.getSize()));

        writeUserFile ("Fuzzed.vorelpreset", damaged);
        manager->refreshPresetList();
        manager->loadPreset (indexOf ("Fuzzed"));

        // Whatever the damage, the file becomes current and the tree stays a PARAMETERS tree.
        ASSERT_EQ (manager->currentName, "Fuzzed");
        ASSERT_EQ (tree.state.getType().toString(), "PARAMETERS") << "round " << round;

        for (const auto& [id, value] : test::parameterValues (processor))
        {
            const auto* parameter = tree.getParameter (id);
            // An id without a tree parameter is checked against 0 to 40.
            const auto range =
                parameter != nullptr ? parameter->getNormalisableRange() : juce::NormalisableRange<float> (0.0f, 40.0f);
            ASSERT_TRUE (std::isfinite (value)) << id << " round " << round;
            ASSERT_GE (value, range.start) << id << " round " << round;
            ASSERT_LE (value, range.end) << id << " round " << round;
        }
    }

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    VorelProcessor fresh;
    fresh.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (test::parameterValues (fresh), test::parameterValues (processor));
}

//==============================================================================
// Preset names never place a file outside the preset folder.
struct NameCase
{
    // Names the generated test.
    const char* label;
    juce::String name;
    juce::String expectedBaseName; // empty: no file at all
};

// Surrounding blanks are trimmed; ':', '/', '\\', '*', '?' and control characters are dropped;
// dots and '~' stay as they stand. Length is cut: 200 ASCII letters become 128, and 100 three-byte
// characters become 81, so 243 bytes plus the 12 of ".vorelpreset" make 255.
const std::vector<NameCase> nameCases {
    { "TrimmedAndColonRemoved", " My:Preset ", "MyPreset" },
    { "ParentFolderWalk", "../../escape", "....escape" },
    { "TwoDots", "..", ".." },
    { "OneDot", ".", "." },
    { "AbsolutePath", "/etc/passwd", "etcpasswd" },
    { "WindowsPath", "C:\\Windows\\evil", "CWindowsevil" },
    { "LeadingTilde", "~root", "~root" },
    { "TildeAlone", "~", "~" },
    { "ControlCharacters", "line\nbreak\ttab\x7f", "linebreaktab" },
    { "Unicode",
      juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xb6\xc3\x9f"
                                            "e \xe2\x80\x94 Bass")),
      juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xb6\xc3\x9f"
                                            "e \xe2\x80\x94 Bass")) },
    { "LongAscii", juce::String::repeatedString ("a", 200), juce::String::repeatedString ("a", 128) },
    { "LongWideCharacters", juce::String::repeatedString (juce::CharPointer_UTF8 ("\xe6\x97\xa5"), 100),
      juce::String::repeatedString (juce::CharPointer_UTF8 ("\xe6\x97\xa5"), 81) },
    { "Empty", "", "" },
    { "Blank", "   ", "" },
    { "OnlyIllegal", ":/\\*?", "" },
    { "OnlyControl", "\n\t\r", "" },
};

void PrintTo (const NameCase& c, std::ostream* os)
{
    *os << c.label;
}

class PresetName : public test::PresetFixture, public testing::WithParamInterface<NameCase>
{
};

TEST_P (PresetName, SavesInsideThePresetFolderOrNotAtAll)
{
    const auto& c = GetParam();
    // Taken before saving; an empty File means the name yields no file.
    const auto file = manager->getFileForName (c.name);
    // The working directory's listing, compared at the end, so nothing may be written relative to
    // it.
    const auto cwdBefore = juce::File::getCurrentWorkingDirectory().findChildFiles (juce::File::findFilesAndDirectories, false);

    const auto result = manager->savePreset (c.name);

    if (c.expectedBaseName.isEmpty())
    {
        EXPECT_EQ (file, juce::File());
        // ignored: nothing written, and the current preset stays "Init".
        EXPECT_EQ (result, PresetFileResult::ignored);
        EXPECT_TRUE (filesBelowScratch().isEmpty());
        EXPECT_EQ (manager->currentName, "Init");
    }
    else
    {
        const auto fileName = c.expectedBaseName + ".vorelpreset";
        // Compared by path: getChildFile itself would read a leading '~' as a home folder.
        EXPECT_EQ (file.getFullPathName(), presetFolder().getFullPathName() + "/" + fileName);
        EXPECT_EQ (file.getParentDirectory(), presetFolder());
        // The whole file name, extension included, must fit in 255 bytes.
        EXPECT_LE (fileName.getNumBytesAsUTF8(), 255u);
        ASSERT_EQ (result, PresetFileResult::done);
        // Paths relative to the scratch folder; exactly one file may exist below it.
        EXPECT_EQ (filesBelowScratch(), juce::StringArray ("OLVAN Audio/Vorel/Presets/" + fileName));
        EXPECT_EQ (manager->currentName, c.expectedBaseName);
        EXPECT_TRUE (manager->isUserPreset());
    }

    EXPECT_EQ (juce::File::getCurrentWorkingDirectory().findChildFiles (juce::File::findFilesAndDirectories, false), cwdBefore);
}

INSTANTIATE_TEST_SUITE_P (Names, PresetName, testing::ValuesIn (nameCases),
                          [] (const auto& info) { return std::string (info.param.label); });

//==============================================================================
// A save that fails leaves the old file whole and the current preset as it was, and says so.
struct FileSizeLimit
{
    // Lowers the process's soft file size limit to bytes for the object's lifetime, keeping the
    // hard limit.
    explicit FileSizeLimit (rlim_t bytes)
    {
        // Past the limit the kernel signals; a short write and an error are what is wanted here.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &previous);
        rlimit limited { bytes, previous.rlim_max };
        setrlimit (RLIMIT_FSIZE, &limited);
    }

    // Undoes the constructor's two steps in reverse order.
    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    // The limits in force before, for the destructor.
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};

using PresetSaveFailure = test::PresetFixture;

TEST_F (PresetSaveFailure, FullDiskKeepsTheOldFileAndTheCurrentPreset)
{
    // The first save runs before any limit, so a whole file exists to be kept.
    ASSERT_EQ (manager->savePreset ("Mine"), PresetFileResult::done);
    const auto file = presetFolder().getChildFile ("Mine.vorelpreset");
    const auto before = bytesOf (file);
    setPlainValue (tree, "attack", 0.9f);
    announcedNames.clear();
    log.clear();

    {
        // 64 bytes is below any saved preset file, so both writes are cut short; the block lifts
        // the limit before the checks read files.
        const FileSizeLimit limit (64);
        manager->handleMenuResult (PresetManager::menuIdSave); // "Save" over the current user preset
        EXPECT_EQ (manager->savePreset ("Other"), PresetFileResult::failed);
    }

    EXPECT_EQ (bytesOf (file), before);
    EXPECT_EQ (filesBelowScratch(), juce::StringArray ("OLVAN Audio/Vorel/Presets/Mine.vorelpreset")); // no temporary left
    EXPECT_EQ (manager->currentName, "Mine");
    EXPECT_TRUE (manager->isUserPreset());
    EXPECT_TRUE (announcedNames.isEmpty());
    const auto reason = juce::String ("The file did not read back whole; the disk may be full.");
    // One line per failed save, in order, with the same reason.
    EXPECT_EQ (log.lines(), juce::StringArray ("PresetManager: could not save \"Mine\" -- " + reason,
                                               "PresetManager: could not save \"Other\" -- " + reason));
    // The reason of the most recent failure is kept for the user.
    EXPECT_EQ (manager->lastFailureReason, reason);
}

// A file where the preset folder, or a folder above it, belongs: the user is told which file is in
// the way, not that "a file of that name already exists" (the system's own answer).
TEST_F (PresetSaveFailure, FileWhereAFolderBelongsIsNamed)
{
    // One pass with a file where the preset folder belongs and one with a file where its parent
    // folder belongs.
    for (const auto& blocked : { presetFolder(), presetFolder().getParentDirectory() })
    {
        SCOPED_TRACE (blocked.getFullPathName());
        // Each pass starts with none of the folders present.
        ASSERT_TRUE (scratch.folder.getChildFile ("OLVAN Audio").deleteRecursively());
        ASSERT_TRUE (blocked.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (blocked.replaceWithText ("a file where the folder belongs"));
        log.clear();

        EXPECT_EQ (manager->savePreset ("Nowhere"), PresetFileResult::failed);

        EXPECT_EQ (manager->currentName, "Init");
        EXPECT_EQ (manager->currentIndex, -1);
        EXPECT_TRUE (announcedNames.isEmpty());
        EXPECT_EQ (blocked.loadFileAsString(), "a file where the folder belongs");
        // The reason differs by which folder the file blocks.
        EXPECT_EQ (manager->lastFailureReason,
                   (blocked == presetFolder() ? "The preset folder \"" : "The preset folder cannot be created: \"")
                       + blocked.getFullPathName() + "\" is a file, not a folder.");
        ASSERT_EQ (log.lines().size(), 1);
        EXPECT_TRUE (
            log.lines()[0].startsWith ("PresetManager: could not save \"Nowhere\" -- the preset folder could not be created"));
    }
}

TEST_F (PresetSaveFailure, TargetThatCannotBeReplacedIsReported)
{
    // A folder named like the preset file, holding a file, stands where the file would go.
    ASSERT_TRUE (presetFolder().getChildFile ("Blocked.vorelpreset").getChildFile ("inside").create().wasOk());

    // The name is taken, so the first save asks for confirmation; the confirmed save fails and
    // leaves the folder and its file in place.
    EXPECT_EQ (manager->savePreset ("Blocked"), PresetFileResult::needsConfirmation);
    EXPECT_EQ (manager->savePreset ("Blocked", true), PresetFileResult::failed);

    EXPECT_TRUE (presetFolder().getChildFile ("Blocked.vorelpreset").getChildFile ("inside").existsAsFile());
    EXPECT_EQ (filesBelowScratch(), juce::StringArray ("OLVAN Audio/Vorel/Presets/Blocked.vorelpreset/inside"));
    EXPECT_EQ (manager->currentName, "Init");
    EXPECT_TRUE (log.lines()[1].startsWith ("PresetManager: could not save \"Blocked\" -- "));
}

} // namespace
} // namespace vorel
