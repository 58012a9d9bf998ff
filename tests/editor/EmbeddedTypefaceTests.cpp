#include "editor/EditorTestSupport.h"
#include "resources/LabelFont.h"
#include "support/Snapshot.h"
#include "widgets/EmbeddedTypeface.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>

namespace vorel
{
namespace
{
// Our reader of the embedded faces must set text exactly as the framework's own memory typeface
// did: the same names, metrics, glyph outlines, advances and kerning.
TEST (EmbeddedTypeface, SetsTextExactlyAsTheFrameworksMemoryTypeface)
{
    for (auto name : { "metapro_normal.otf", "metapro_bold.otf", "LiberationSans-Bold.ttf" })
    {
        SCOPED_TRACE (name);
        const auto bytes = test::resourceFileData (name);
        ASSERT_GT (bytes.getSize(), 0u);
        const auto ours = EmbeddedTypeface::create (bytes.getData(), bytes.getSize());
        const auto theirs = juce::Typeface::createSystemTypefaceFor (bytes.getData(), bytes.getSize());
        ASSERT_NE (ours, nullptr);
        ASSERT_NE (theirs, nullptr);

        EXPECT_EQ (ours->getName(), theirs->getName());
        EXPECT_EQ (ours->getStyle(), theirs->getStyle());
        EXPECT_EQ (ours->getAscent(), theirs->getAscent());
        EXPECT_EQ (ours->getDescent(), theirs->getDescent());

        const juce::String text ("AVAST Wavy Tl 1:4.5 -16V +48V \xc2\xb5s dB% GR");
        EXPECT_EQ (ours->getStringWidth (text), theirs->getStringWidth (text));

        juce::Array<int> ourGlyphs, theirGlyphs;
        juce::Array<float> ourOffsets, theirOffsets;
        ours->getGlyphPositions (text, ourGlyphs, ourOffsets);
        theirs->getGlyphPositions (text, theirGlyphs, theirOffsets);
        EXPECT_EQ (ourGlyphs, theirGlyphs);
        EXPECT_EQ (ourOffsets, theirOffsets);

        for (const auto glyph : ourGlyphs)
        {
            juce::Path ourPath, theirPath;
            ours->getOutlineForGlyph (glyph, ourPath);
            theirs->getOutlineForGlyph (glyph, theirPath);
            juce::MemoryOutputStream ourData, theirData;
            ourPath.writePathToStream (ourData);
            theirPath.writePathToStream (theirData);
            EXPECT_TRUE (ourData.getMemoryBlock() == theirData.getMemoryBlock()) << "glyph " << glyph;
        }
    }
}

TEST (EmbeddedTypeface, BytesThatAreNoFontGiveNoFace)
{
    const char notAFont[] = "this is no font";
    EXPECT_EQ (EmbeddedTypeface::create (notAFont, sizeof (notAFont)), nullptr);
    EXPECT_EQ (EmbeddedTypeface::create (nullptr, 100), nullptr);
}

// On Linux the framework opens every font file in every font folder the first time a face is
// made from its list. Opening and painting an editor must never do that: the font folder watched
// here is opened only when something asks the framework for its list afterwards.
using EditorFontScan = test::EditorFixture;

TEST_F (EditorFontScan, OpeningAndPaintingTheEditorReadsNoSystemFontFolder)
{
    const auto folder = juce::File::createTempFile ("fonts");
    ASSERT_TRUE (folder.createDirectory());
    std::size_t numBytes = 0;
    const auto* face = labelFontData (numBytes);
    ASSERT_TRUE (folder.getChildFile ("Watched.ttf").replaceWithData (face, numBytes));
    ::setenv ("JUCE_FONT_PATH", folder.getFullPathName().toRawUTF8(), 1);

    const auto watcher = inotify_init1 (IN_NONBLOCK);
    ASSERT_GE (watcher, 0);
    ASSERT_GE (inotify_add_watch (watcher, folder.getFullPathName().toRawUTF8(), IN_OPEN | IN_ACCESS), 0);
    const auto eventsSoFar = [watcher]
    {
        char buffer[4096];
        ssize_t total = 0;
        for (ssize_t n; (n = ::read (watcher, buffer, sizeof (buffer))) > 0;)
            total += n;
        return total;
    };

    auto& e = open (2);
    test::snapshot (e, 1.25f);
    EXPECT_EQ (eventsSoFar(), 0) << "the editor read the system font folders";

    // The watch works: the framework's list, asked for now, reads the folder.
    EXPECT_TRUE (juce::Font::findAllTypefaceNames().contains ("Liberation Sans"));
    EXPECT_GT (eventsSoFar(), 0);

    ::close (watcher);
    ::unsetenv ("JUCE_FONT_PATH");
    folder.deleteRecursively();
}

} // namespace
} // namespace vorel
