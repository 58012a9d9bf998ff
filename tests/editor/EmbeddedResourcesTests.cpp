#include "resources/EmbeddedResources.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstring>

namespace vorel
{
namespace
{
// A copy of the production directory, written out on purpose: this list is what the first test
// checks, so a renamed, added, dropped or moved entry fails here instead of passing along with the
// table it came from. The order is a contract: every search walks the directory from first to
// last, and the font scan relies on the bold face coming before the regular one.
const char* const expectedFileNames[] = {
    "vorel_btn_down.png",
    "vorel_btn_up.png",
    "vorel_slot_bot.png",
    "vorel_slot_mid.png",
    "vorel_slot_top.png",
    "metapro_bold.otf",
    "metapro_normal.otf",
    "tavil_knob_white.png",
    "vorel_knob_silver.png",
    "dornak_lamp_green.png",
    "dornak_lamp_red.png",
    "dornak_rocker.png",
    "dornak_screw_hex.png",
    "vorel_lamp_orange.png",
    "vorel_panel_bg_narrow.png",
    "vorel_panel_bg_narrow_reva.png",
    "vorel_panel_bg_narrow_revae.png",
    "vorel_panel_bg_narrow_revf.png",
    "vorel_panel_bg_narrow_revh.png",
    "vorel_panel_bg_wide.png",
    "vorel_panel_bg_wide_reva.png",
    "vorel_panel_bg_wide_revae.png",
    "vorel_panel_bg_wide_revf.png",
    "vorel_panel_bg_wide_revh.png",
    "vorel_vu_bezel.png",
    "vorel_vu_bezel_real.png",
    "vorel_vu_face_off.png",
    "vorel_vu_face_on.png",
    "vorel_vu_face_real_off.png",
    "vorel_vu_face_real_on.png",
};

juce::File resourceFile (const char* fileName)
{
    return juce::File (VOREL_RESOURCE_DIR).getChildFile (fileName);
}

TEST (EmbeddedResources, ThirtyEntriesInOrderWithTheFilesBytes)
{
    for (int i = 0; i < numEmbeddedResources; ++i)
    {
        SCOPED_TRACE (expectedFileNames[i]);
        EXPECT_STREQ (embeddedResourceFileNames[i], expectedFileNames[i]);
        EXPECT_EQ (juce::String (embeddedResourceIdentifiers[i]),
                   juce::String (expectedFileNames[i]).replaceCharacter ('.', '_'));

        juce::MemoryBlock onDisk;
        ASSERT_TRUE (resourceFile (expectedFileNames[i]).loadFileAsData (onDisk));

        int numBytes = -1;
        const auto* data = lookupEmbeddedResource (embeddedResourceIdentifiers[i], numBytes);
        ASSERT_NE (data, nullptr);
        ASSERT_EQ ((size_t) numBytes, onDisk.getSize());
        EXPECT_EQ (std::memcmp (data, onDisk.getData(), onDisk.getSize()), 0);
    }
}

TEST (EmbeddedResources, LookupOfNothingGivesNullAndZero)
{
    for (const char* identifier :
         { (const char*) nullptr, "", "vorel_knob_silver.png", "morvane_vu_face_png", "VOREL_KNOB_SILVER_PNG" })
    {
        int numBytes = 99;
        EXPECT_EQ (lookupEmbeddedResource (identifier, numBytes), nullptr) << (identifier != nullptr ? identifier : "null");
        EXPECT_EQ (numBytes, 0);
    }
}

TEST (EmbeddedResources, AnotherTextWithTheSameHashFindsNothing)
{
    // "up" and "vQ" hash alike under h = 31 h + b: ('u' + 1) * 31 + ('p' - 31) == 'u' * 31 + 'p'.
    const char* identifier = "vorel_btn_up_png";
    const char* impostor = "vorel_btn_vQ_png";
    ASSERT_EQ (embeddedResourceHash (identifier), embeddedResourceHash (impostor));

    int numBytes = 99;
    EXPECT_NE (lookupEmbeddedResource (identifier, numBytes), nullptr);
    EXPECT_EQ (lookupEmbeddedResource (impostor, numBytes), nullptr);
    EXPECT_EQ (numBytes, 0);
}

TEST (EmbeddedResources, HashReadsBytesAsSigned)
{
    // A byte above 127 counts as negative: "\xff" hashes to -1, i.e. 0xffffffff.
    EXPECT_EQ (embeddedResourceHash ("\xff"), 0xffffffffu);
    EXPECT_EQ (embeddedResourceHash ("ab"), 97u * 31u + 98u);
}

TEST (EmbeddedResources, FileNameOfIdentifier)
{
    EXPECT_STREQ (embeddedResourceOriginalFileName ("metapro_bold_otf"), "metapro_bold.otf");
    EXPECT_STREQ (embeddedResourceOriginalFileName ("vorel_vu_face_real_on_png"), "vorel_vu_face_real_on.png");
    EXPECT_EQ (embeddedResourceOriginalFileName ("metapro_bold.otf"), nullptr);
    EXPECT_EQ (embeddedResourceOriginalFileName (""), nullptr);
    EXPECT_EQ (embeddedResourceOriginalFileName (nullptr), nullptr);
}

} // namespace
} // namespace vorel
