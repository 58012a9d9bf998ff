/*
 * Checks how the editor sets its text. getEmbeddedTypeface hands out the regular and bold faces
 * found once by scanForTypefaces among font resources. makeFont and makeFontFrom build fonts on a
 * face, or on the default sans-serif face when given none. fitFont shrinks text to a width, and
 * TavilLookAndFeel puts popup menus in its palette and the regular face.
 */
#include "editor/WidgetTestSupport.h"
#include "widgets/EditorFonts.h"
#include "support/Snapshot.h"
#include "widgets/TavilLookAndFeel.h"

#include <gtest/gtest.h>

namespace vorel
{
namespace
{
// Measures the laid-out glyphs rather than summing advances; the true argument counts trailing
// whitespace in the bounding box.
float textWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

TEST (EmbeddedTypefaces, RegularAndBoldAreTwoEmbeddedFaces)
{
    const auto regular = getEmbeddedTypeface (false);
    const auto bold = getEmbeddedTypeface (true);
    ASSERT_NE (regular, nullptr);
    ASSERT_NE (bold, nullptr);
    EXPECT_NE (regular, bold);
    EXPECT_EQ (regular->getName(), "Cantarell");
    EXPECT_EQ (regular->getStyle(), "Regular");
    EXPECT_EQ (bold->getStyle(), "Bold");
    EXPECT_EQ (getEmbeddedTypeface (false), regular); // scanned once, the same faces after
}

// Text is set in the embedded faces, not in a face the system picked: the widths of a word are
// the face's own advance widths, and differ from the default face's.
TEST (EmbeddedTypefaces, TextIsSetInTheEmbeddedFaces)
{
    const juce::String word ("Vorel Gain Reduction 0123");

    for (bool bold : { false, true })
    {
        const auto face = getEmbeddedTypeface (bold);
        const auto font = makeFont (20.0f, bold);
        EXPECT_EQ (font.getTypefacePtr(), face);
        EXPECT_FLOAT_EQ (font.getHeight(), 20.0f);
        // A font on the embedded face measures the face's unit width scaled by the height. It
        // differs from a default-face font of the same height and style by more than a pixel.
        EXPECT_NEAR (font.getStringWidthFloat (word), face->getStringWidth (word) * 20.0f, 0.01f);
        EXPECT_GT (std::abs (font.getStringWidthFloat (word)
                             - juce::Font (20.0f, bold ? juce::Font::bold : juce::Font::plain).getStringWidthFloat (word)),
                   1.0f);
    }

    EXPECT_GT (makeFont (20.0f, true).getStringWidthFloat (word), makeFont (20.0f, false).getStringWidthFloat (word));
}

TEST (EmbeddedTypefaces, WithoutAFaceTheDefaultFaceWithTheStyle)
{
    // With a null face, the font keeps the requested height and bold flag on the default
    // sans-serif face.
    const auto font = makeFontFrom (nullptr, 12.0f, true);
    EXPECT_FLOAT_EQ (font.getHeight(), 12.0f);
    EXPECT_TRUE (font.isBold());
    EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_FALSE (makeFontFrom (nullptr, 12.0f, false).isBold());
}

struct ScanCase
{
    const char* description;
    std::vector<std::pair<const char*, const char*>> entries; // file name, font file to use as bytes
    // expectSame holds both when nothing was found (two nulls) and when one file fills both slots.
    bool expectRegular, expectBold, expectSame;
};

// Lets gtest name a case by its description in failure output instead of dumping its bytes.
void PrintTo (const ScanCase& c, std::ostream* os)
{
    *os << c.description;
}

class TypefaceScan : public testing::TestWithParam<ScanCase>
{
};

TEST_P (TypefaceScan, FindsTheFacesByName)
{
    const auto& scan = GetParam();
    std::vector<juce::MemoryBlock> blocks;
    std::vector<FontResource> entries;
    // Reserving first keeps the vector from reallocating while entries already hold pointers into
    // earlier blocks.
    blocks.reserve (scan.entries.size());

    for (const auto& [name, source] : scan.entries)
    {
        blocks.push_back (test::resourceFileData (source));
        entries.push_back ({ name, blocks.back().getData(), blocks.back().getSize() });
    }

    const auto faces = scanForTypefaces (entries);
    EXPECT_EQ (faces.regular != nullptr, scan.expectRegular);
    EXPECT_EQ (faces.bold != nullptr, scan.expectBold);
    EXPECT_EQ (faces.regular == faces.bold, scan.expectSame);
}

// Each case gives a file name and the file whose bytes are stored under it. The name decides
// whether the entry is scanned, in any case and with .otf or .ttf, so font bytes under a .png name
// are ignored, and a lone face fills both slots.
INSTANTIATE_TEST_SUITE_P (
    Directories, TypefaceScan,
    testing::Values (ScanCase { "both",
                                { { "metapro_bold.otf", "metapro_bold.otf" }, { "metapro_normal.otf", "metapro_normal.otf" } },
                                true,
                                true,
                                false },
                     ScanCase { "onlyBold", { { "metapro_bold.otf", "metapro_bold.otf" } }, true, true, true },
                     ScanCase { "onlyRegular", { { "metapro_normal.otf", "metapro_normal.otf" } }, true, true, true },
                     ScanCase { "none", { { "vorel_btn_up.png", "vorel_btn_up.png" } }, false, false, true },
                     ScanCase { "capitals", { { "METAPRO_BOLD.OTF", "metapro_bold.otf" } }, true, true, true },
                     ScanCase { "trueTypeName", { { "face.TTF", "metapro_normal.otf" } }, true, true, true },
                     ScanCase {
                         "fontBytesUnderAPictureName", { { "metapro_bold.png", "metapro_bold.otf" } }, false, false, true }),
    [] (const auto& info) { return std::string (info.param.description); });

TEST (EmbeddedTypefaces, BoldInCapitalsFillsTheBoldSlot)
{
    // Bold in capitals in the file name still picks the bold slot, leaving the other face regular.
    const auto bold = test::resourceFileData ("metapro_bold.otf"), regular = test::resourceFileData ("metapro_normal.otf");
    const auto faces = scanForTypefaces (
        { { "Face-BOLD.OTF", bold.getData(), bold.getSize() }, { "face.otf", regular.getData(), regular.getSize() } });
    ASSERT_NE (faces.bold, nullptr);
    EXPECT_EQ (faces.bold->getStyle(), "Bold");
    EXPECT_EQ (faces.regular->getStyle(), "Regular");
}

TEST (FitFont, ShrinksToFitDownToSix)
{
    const juce::String text ("RELEASE");
    const auto natural = textWidth (makeFont (14.0f, false), text);
    ASSERT_GT (natural, 10.0f);

    // Height scales with the width allowed. Half the natural width at 14 gives 7, and a tenth
    // would give 1.4 but stops at 6. Text that already fits, or empty text, keeps 14.
    EXPECT_NEAR (fitFont (text, natural / 2.0f, 14.0f).getHeight(), 7.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (fitFont (text, natural / 10.0f, 14.0f).getHeight(), 6.0f);
    EXPECT_FLOAT_EQ (fitFont (text, natural + 1.0f, 14.0f).getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (fitFont ({}, 60.0f, 14.0f).getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (fitFont (text, 0.5f, 14.0f).getHeight(), 6.0f);

    // The shrunk text fits; the regular face is used whatever is drawn elsewhere.
    EXPECT_LE (textWidth (fitFont (text, natural / 2.0f, 14.0f), text), natural / 2.0f + 0.01f);
    EXPECT_EQ (fitFont (text, natural / 2.0f, 14.0f).getTypefacePtr(), getEmbeddedTypeface (false));
}

TEST (TavilLookAndFeel, PopupMenusTakeThePaletteAndTheRegularFace)
{
    TavilLookAndFeel lnf;
    // A highlighted row takes the accent at alpha 0x40, and its text keeps the light text colour.
    EXPECT_EQ (lnf.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xff181a1f));
    EXPECT_EQ (lnf.findColour (juce::PopupMenu::textColourId), juce::Colour (0xffe2e4e8));
    EXPECT_EQ (lnf.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0x404fae78));
    EXPECT_EQ (lnf.findColour (juce::PopupMenu::highlightedTextColourId), juce::Colour (0xffe2e4e8));

    const auto font = lnf.getPopupMenuFont();
    EXPECT_FLOAT_EQ (font.getHeight(), 13.6f);
    EXPECT_EQ (font.getTypefacePtr(), getEmbeddedTypeface (false));

    // Every other text of the look-and-feel defaults to the regular embedded face.
    EXPECT_EQ (lnf.getTypefaceForFont (juce::Font (12.0f)), getEmbeddedTypeface (false));
}

// A highlighted row as the look-and-feel paints it: the accent at alpha 0x40 over the menu's
// dark background, its text in the light text colour.
TEST (TavilLookAndFeel, HighlightedMenuRowColours)
{
    TavilLookAndFeel lnf;
    juce::Image image (juce::Image::ARGB, 200, 60, true);
    {
        // Scoping the Graphics finishes its drawing before the pixels are read.
        juce::Graphics g (image);
        lnf.drawPopupMenuBackground (g, 200, 60);
        // Paints one highlighted row, 24 high from y 30, over the whole menu background.
        lnf.drawPopupMenuItem (g, { 0, 30, 200, 24 }, false, true, true, false, false, "Dual Mono", {}, nullptr, nullptr);
    }

    const auto background = juce::Colour (0xff181a1f);
    // Point (100, 5) lies above the row and shows bare background. Point (195, 42) lies inside the
    // row right of the text and shows the accent blended over it, within 1 per channel.
    EXPECT_EQ (image.getPixelAt (100, 5), background);
    EXPECT_TRUE (test::closeTo (image.getPixelAt (195, 42), background.overlaidWith (juce::Colour (0x404fae78)), 1));

    // The brightest pixel of the row is the text, drawn in 0xffe2e4e8.
    juce::Colour brightest = background;
    for (int y = 30; y < 54; ++y)
        for (int x = 0; x < 200; ++x)
            if (image.getPixelAt (x, y).getBrightness() > brightest.getBrightness())
                brightest = image.getPixelAt (x, y);
    EXPECT_EQ (brightest, juce::Colour (0xffe2e4e8));
}

} // namespace
} // namespace vorel
