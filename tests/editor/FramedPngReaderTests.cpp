#include "resources/EmbeddedResources.h"
#include "resources/Filmstrip.h"
#include "resources/FramedPngReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace vorel
{
namespace
{
std::vector<unsigned char> bytesOf (const char* identifier)
{
    int numBytes = 0;
    const auto* data = lookupEmbeddedResource (identifier, numBytes);
    return std::vector<unsigned char> (data, data + numBytes);
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.isNull() || b.isNull() || a.getBounds() != b.getBounds())
        return false;

    const juce::Image::BitmapData left (a, juce::Image::BitmapData::readOnly), right (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < left.height; ++y)
        if (std::memcmp (left.getLinePointer (y), right.getLinePointer (y), (size_t) left.width * 4) != 0)
            return false;

    return true;
}

juce::Image frameOf (const juce::Image& strip, int numFrames, int index)
{
    const auto height = strip.getHeight() / numFrames;
    return strip.getClippedImage ({ 0, index * height, strip.getWidth(), height }).createCopy();
}

struct StripCase
{
    const char* identifier;
    const char* fileName;
    int numFrames;
};

void PrintTo (const StripCase& c, std::ostream* os)
{
    *os << c.fileName;
}

class FramedStrips : public testing::TestWithParam<StripCase>
{
};

// Every frame decoded alone is the same frame of the whole picture as the framework decodes it,
// pixel for pixel, and halved it is the same frame of the halved strip.
TEST_P (FramedStrips, EachFrameAloneIsThatFrameOfTheWholePicture)
{
    const auto [identifier, fileName, numFrames] = GetParam();
    const auto hold = getSharedFilmstripCache();
    const auto bytes = bytesOf (identifier);
    const auto whole = FilmstripCacheImpl::getImage (fileName);
    const auto halved = FilmstripCacheImpl::getStripFor (fileName, numFrames, (float) (whole.getHeight() / numFrames / 2));
    ASSERT_TRUE (whole.isValid());
    ASSERT_EQ (halved.halvings, 1);

    for (int index = 0; index < numFrames; ++index)
    {
        SCOPED_TRACE (index);
        ASSERT_TRUE (samePixels (decodeFramedPngFrame (bytes.data(), bytes.size(), numFrames, index, 0),
                                 frameOf (whole, numFrames, index)));

        if (index % 7 == 0 || index == numFrames - 1)
        {
            ASSERT_TRUE (samePixels (decodeFramedPngFrame (bytes.data(), bytes.size(), numFrames, index, 1),
                                     frameOf (halved.image, numFrames, index)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Strips, FramedStrips,
                          testing::Values (StripCase { "vorel_knob_silver_png", "vorel_knob_silver.png", 150 },
                                           StripCase { "tavil_knob_white_png", "tavil_knob_white.png", 150 },
                                           StripCase { "dornak_lamp_green_png", "dornak_lamp_green.png", 16 },
                                           StripCase { "dornak_lamp_red_png", "dornak_lamp_red.png", 16 },
                                           StripCase { "vorel_lamp_orange_png", "vorel_lamp_orange.png", 16 }));

// What is no framed strip, or not the strip asked for, gives nothing, so the cache decodes the
// whole picture instead.
TEST (FramedPngReader, RefusesWhatIsNotTheStripAskedFor)
{
    const auto lamp = bytesOf ("vorel_lamp_orange_png");
    const auto font = bytesOf ("metapro_bold_otf");

    juce::MemoryOutputStream plain;
    juce::Image picture (juce::Image::ARGB, 16, 32, true);
    picture.setPixelAt (3, 20, juce::Colours::orange);
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, plain));

    EXPECT_TRUE (decodeFramedPngFrame (lamp.data(), lamp.size(), 16, 3, 0).isValid());
    EXPECT_TRUE (decodeFramedPngFrame (plain.getData(), plain.getDataSize(), 2, 1, 0).isNull()) << "a PNG without a frame index";
    EXPECT_TRUE (decodeFramedPngFrame (font.data(), font.size(), 1, 0, 0).isNull());
    EXPECT_TRUE (decodeFramedPngFrame (nullptr, 0, 16, 0, 0).isNull());

    for (auto [frames, index, halvings] : { std::tuple (8, 0, 0), std::tuple (16, 16, 0), std::tuple (16, -1, 0),
                                            std::tuple (0, 0, 0), std::tuple (16, 2, 4), std::tuple (16, 2, -1) })
    {
        EXPECT_TRUE (decodeFramedPngFrame (lamp.data(), lamp.size(), frames, index, halvings).isNull())
            << frames << " frames, index " << index << ", " << halvings << " halvings";
    }
}

// The bytes are our own, but a damaged build must not make the editor read outside them: every
// cut, and seeded flips of single bytes, give a null image or a frame of the right size.
TEST (FramedPngReader, DamagedBytesGiveNothingOrAFrameNeverAReadOutside)
{
    const auto lamp = bytesOf ("dornak_lamp_red_png");

    for (size_t length = 0; length < lamp.size(); length += length < 4096 ? 1 : 997)
    {
        const std::vector<unsigned char> cut (lamp.begin(), lamp.begin() + (long) length);
        const auto frame = decodeFramedPngFrame (cut.data(), cut.size(), 16, 15, 0);
        EXPECT_TRUE (frame.isNull() || frame.getBounds() == juce::Rectangle<int> (128, 128)) << length;
    }

    std::mt19937 random (26);
    std::uniform_int_distribution<size_t> position (0, 4096);
    for (int trial = 0; trial < 400; ++trial)
    {
        auto damaged = lamp;
        damaged[position (random)] ^= (unsigned char) (1 + trial % 255);
        const auto frame = decodeFramedPngFrame (damaged.data(), damaged.size(), 16, trial % 16, trial % 3);
        EXPECT_TRUE (frame.isNull() || frame.getWidth() == 128 >> (trial % 3)) << trial;
    }
}

// The other pictures are written the same way, as one frame.
TEST (FramedPngReader, APanelIsOneFrameOfItself)
{
    const auto hold = getSharedFilmstripCache();
    const auto panel = bytesOf ("vorel_panel_bg_wide_revh_png");
    EXPECT_TRUE (samePixels (decodeFramedPngFrame (panel.data(), panel.size(), 1, 0, 0),
                             FilmstripCacheImpl::getImage ("vorel_panel_bg_wide_revh.png")));
}

// A strip written without a frame index still draws frame by frame: its frame is cut out of the
// whole picture, decoded once.
TEST (FramedPngReader, CacheCutsFramesOutOfAStripWithoutAnIndex)
{
    const auto hold = getSharedFilmstripCache();
    const auto rocker = FilmstripCacheImpl::getImage ("dornak_rocker.png");
    const auto lower = FilmstripCacheImpl::getFrameFor ("dornak_rocker.png", 2, 1, std::numeric_limits<float>::max());

    EXPECT_EQ (lower.halvings, 0);
    EXPECT_TRUE (samePixels (lower.image, frameOf (rocker, 2, 1)));
    EXPECT_TRUE (hold->holds ("dornak_rocker.png#1"));
    EXPECT_TRUE (FilmstripCacheImpl::getFrameFor ("dornak_rocker.png", 2, 2, 100.0f).image.isNull());
    EXPECT_TRUE (FilmstripCacheImpl::getFrameFor ("no_such_strip.png", 16, 0, 100.0f).image.isNull());
}

// A second request for a frame shares the first one's pixels and decodes nothing.
TEST (FramedPngReader, CacheDecodesEachFrameOnce)
{
    const auto hold = getSharedFilmstripCache();
    const auto decodes = FilmstripCacheImpl::decodesSoFar();
    const auto first = FilmstripCacheImpl::getFrameFor ("vorel_knob_silver.png", 150, 40, 70.0f);
    const auto second = FilmstripCacheImpl::getFrameFor ("vorel_knob_silver.png", 150, 40, 80.0f);

    EXPECT_EQ (first.halvings, 1);
    EXPECT_EQ (first.image.getPixelData(), second.image.getPixelData());
    EXPECT_EQ (FilmstripCacheImpl::decodesSoFar(), decodes + 1);
    EXPECT_FALSE (hold->holds ("vorel_knob_silver.png@2")) << "the whole strip was decoded for one frame";
}

} // namespace
} // namespace vorel
