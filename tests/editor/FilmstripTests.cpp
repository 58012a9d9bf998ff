#include "resources/Filmstrip.h"
#include "support/Snapshot.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace vorel
{
namespace
{
juce::Colour frameColour (int index)
{
    return juce::Colour ((juce::uint8) index, (juce::uint8) (255 - index), (juce::uint8) 128);
}

/** A strip of solid frames, each in its own colour, so the colour drawn names the frame. */
Filmstrip solidStrip (int numFrames, int frameSize)
{
    Filmstrip filmstrip;
    filmstrip.strip = juce::Image (juce::Image::ARGB, frameSize, frameSize * numFrames, true);
    juce::Graphics g (filmstrip.strip);
    for (int i = 0; i < numFrames; ++i)
    {
        g.setColour (frameColour (i));
        g.fillRect (0, i * frameSize, frameSize, frameSize);
    }
    filmstrip.numFrames = numFrames;
    filmstrip.frameHeight = frameSize;
    return filmstrip;
}

struct FilmstripFrameCase
{
    int numFrames;
    float value;
    int expectedFrame;
};

void PrintTo (const FilmstripFrameCase& c, std::ostream* os)
{
    *os << c.numFrames << " frames at " << c.value;
}

class FilmstripFrames : public testing::TestWithParam<FilmstripFrameCase>
{
};

TEST_P (FilmstripFrames, ValueSelectsTheFrame)
{
    const auto [numFrames, value, expected] = GetParam();
    auto filmstrip = solidStrip (numFrames, 8);

    juce::Image target (juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g (target);
        filmstrip.draw (g, target.getBounds().toFloat(), value, 1.0f);
    }

    EXPECT_EQ (filmstrip.cachedIndex, expected);
    EXPECT_TRUE (test::closeTo (target.getPixelAt (10, 10), frameColour (expected), 1));
}

INSTANTIATE_TEST_SUITE_P (Strips, FilmstripFrames,
                          testing::Values (FilmstripFrameCase { 150, 0.0f, 0 }, FilmstripFrameCase { 150, 0.5f, 74 },
                                           FilmstripFrameCase { 150, 1.0f, 149 }, FilmstripFrameCase { 150, 1.7f, 149 },
                                           FilmstripFrameCase { 150, -0.3f, 0 }, FilmstripFrameCase { 150, 0.999f, 148 },
                                           FilmstripFrameCase { 150, std::numeric_limits<float>::quiet_NaN(), 0 },
                                           FilmstripFrameCase { 16, 0.0f, 0 }, FilmstripFrameCase { 16, 0.5f, 7 },
                                           FilmstripFrameCase { 16, 1.0f, 15 }, FilmstripFrameCase { 1, 0.7f, 0 }));

TEST (Filmstrip, DrawsIntoTheCentredSquareSnappedOutwards)
{
    // 100 x 40 at scale 0.72: a square of 28.8 centred on the area, drawn into (35, 5, 29, 29).
    auto filmstrip = solidStrip (16, 10);
    juce::Image target (juce::Image::ARGB, 100, 40, true);
    {
        juce::Graphics g (target);
        filmstrip.draw (g, { 0.0f, 0.0f, 100.0f, 40.0f }, 1.0f, 0.72f);
    }

    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ (target.getPixelAt (x, y).getAlpha() > 0, x >= 35 && x < 64 && y >= 5 && y < 34) << x << "," << y;

    EXPECT_TRUE (test::closeTo (target.getPixelAt (49, 19), frameColour (15), 1));
}

TEST (Filmstrip, CutsAFrameOnlyWhenTheIndexChanges)
{
    auto filmstrip = solidStrip (16, 8);
    juce::Image target (juce::Image::ARGB, 16, 16, true);
    juce::Graphics g (target);

    filmstrip.draw (g, target.getBounds().toFloat(), 0.5f, 1.0f);
    const auto* firstCopy = filmstrip.cachedFrame.getPixelData();
    filmstrip.draw (g, target.getBounds().toFloat(), 0.52f, 1.0f); // still frame 7
    EXPECT_EQ (filmstrip.cachedFrame.getPixelData(), firstCopy);

    filmstrip.draw (g, target.getBounds().toFloat(), 1.0f, 1.0f);
    EXPECT_EQ (filmstrip.cachedIndex, 15);
    EXPECT_NE (filmstrip.cachedFrame.getPixelData(), firstCopy);
}

TEST (Filmstrip, FrameOutsideTheStripAndOpacity)
{
    auto filmstrip = solidStrip (4, 8);
    juce::Image target (juce::Image::ARGB, 8, 8, true);
    juce::Graphics g (target);

    filmstrip.drawFrame (g, target.getBounds().toFloat(), 9, 1.0f);
    EXPECT_TRUE (filmstrip.cachedFrame.isNull());
    EXPECT_EQ (target.getPixelAt (4, 4).getAlpha(), 0);

    filmstrip.drawFrame (g, target.getBounds().toFloat(), 2, 0.5f);
    EXPECT_NEAR (target.getPixelAt (4, 4).getAlpha(), 128, 2);
}

TEST (Filmstrip, LoadingSetsFramesAndHeight)
{
    Filmstrip lamp;
    EXPECT_TRUE (FilmstripCacheImpl::loadFilmstrip (lamp, "vorel_lamp_orange.png", 16));
    EXPECT_EQ (lamp.numFrames, 16);
    EXPECT_EQ (lamp.frameHeight, 128);

    for (int count : { 0, 1, -3 })
    {
        EXPECT_TRUE (FilmstripCacheImpl::loadFilmstrip (lamp, "vorel_lamp_orange.png", count));
        EXPECT_EQ (lamp.numFrames, 1);
        EXPECT_EQ (lamp.frameHeight, 2048);
    }
}

TEST (Filmstrip, MissingPictureLeavesNothingToDraw)
{
    Filmstrip lamp;
    EXPECT_FALSE (FilmstripCacheImpl::loadFilmstrip (lamp, "vorel_lamp_blue.png", 16));
    EXPECT_TRUE (lamp.strip.isNull());
    EXPECT_EQ (lamp.frameHeight, 0);
    EXPECT_EQ (lamp.numFrames, 16);

    juce::Image target (juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g (target);
        lamp.draw (g, target.getBounds().toFloat(), 1.0f, 0.72f);
    }
    EXPECT_EQ (test::averageColour (target, target.getBounds()).getAlpha(), 0);
    EXPECT_EQ (lamp.cachedIndex, -1);
}

/** A square view drawing one frame of a film strip, as a knob does. */
struct StripView : juce::Component
{
    Filmstrip filmstrip;
    float value = 0.5f;
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff202124));
        filmstrip.draw (g, getLocalBounds().toFloat(), value, 1.0f);
    }
};

// A reducible record only reads the picture's size when it is set up; its first draw decodes the
// frame it shows as large as it is drawn, a larger draw a sharper one, a smaller draw nothing.
TEST (Filmstrip, ReducibleFrameIsDecodedAtItsFirstDrawAtTheSizeDrawn)
{
    const auto hold = getSharedFilmstripCache();
    StripView view;
    view.filmstrip.framesOnDemand = true;
    view.filmstrip.mayReduce = true;
    const auto decodes = FilmstripCacheImpl::decodesSoFar();

    ASSERT_TRUE (FilmstripCacheImpl::loadFilmstrip (view.filmstrip, "vorel_knob_silver.png", 150));
    EXPECT_EQ (view.filmstrip.frameHeight, 176);
    EXPECT_TRUE (view.filmstrip.strip.isNull());
    EXPECT_TRUE (view.filmstrip.isUsable());
    EXPECT_EQ (FilmstripCacheImpl::decodesSoFar(), decodes);

    struct Step
    {
        int size;
        float scale;
        int halvings, decoded;
    };

    // 59 units at 1.25 is 74 pixels: 88-pixel frames; at 2.5, 148 pixels: the picture's 176;
    // back at 1.25 the sharper strip stays.
    for (const auto& step :
         { Step { 59, 1.25f, 1, 1 }, Step { 59, 1.25f, 1, 1 }, Step { 59, 2.5f, 0, 2 }, Step { 40, 1.0f, 0, 2 } })
    {
        SCOPED_TRACE (juce::String (step.size) + " at " + juce::String (step.scale));
        view.setBounds (0, 0, step.size, step.size);
        const auto image = test::snapshot (view, step.scale);
        EXPECT_EQ (view.filmstrip.stripHalvings, step.halvings);
        EXPECT_TRUE (view.filmstrip.strip.isNull());
        EXPECT_EQ (view.filmstrip.cachedFrame.getHeight(), 176 >> step.halvings);
        EXPECT_EQ (FilmstripCacheImpl::decodesSoFar(), decodes + step.decoded);
        EXPECT_EQ (view.filmstrip.cachedIndex, 74);
        EXPECT_GT (test::averageColour (image, image.getBounds().withSizeKeepingCentre (8, 8)).getBrightness(), 0.3f);
    }
}

TEST (Filmstrip, ReducibleRecordOfAMissingPictureIsNotUsable)
{
    for (auto name : { "vorel_knob_blue.png", "metapro_bold.otf" })
    {
        Filmstrip knob;
        knob.framesOnDemand = true;
        knob.mayReduce = true;
        EXPECT_FALSE (FilmstripCacheImpl::loadFilmstrip (knob, name, 150)) << name;
        EXPECT_FALSE (knob.isUsable()) << name;
        EXPECT_EQ (knob.frameHeight, 0) << name;
    }
}

// At 100 % the knob is drawn from a strip halved once instead of from the full one. From the
// full strip, the 176-pixel frame was sampled at 74 points across (bilinear, so most source
// pixels were skipped); the halved frame averages each 2 x 2 block first. Both are compared with
// the exact picture: the frame drawn four times larger and averaged back over 4 x 4 pixels. The
// halved strip must be at least as close to it, look the same as before, and keep nearly all of
// the edge contrast (what it loses is the aliasing of the skipped pixels).
TEST (Filmstrip, KnobAtOneHundredPercentIsAsSharpFromTheHalvedStrip)
{
    const auto hold = getSharedFilmstripCache();
    StripView full, halved;
    ASSERT_TRUE (FilmstripCacheImpl::loadFilmstrip (full.filmstrip, "vorel_knob_silver.png", 150));
    halved.filmstrip.framesOnDemand = true;
    halved.filmstrip.mayReduce = true;
    ASSERT_TRUE (FilmstripCacheImpl::loadFilmstrip (halved.filmstrip, "vorel_knob_silver.png", 150));
    full.setBounds (0, 0, 59, 59);
    halved.setBounds (0, 0, 59, 59);
    const juce::Rectangle<int> region (0, 0, 72, 72);

    const auto edgeContrast = [&] (const juce::Image& image)
    {
        double sum = 0;
        for (int y = 0; y < region.getHeight(); ++y)
            for (int x = 0; x < region.getWidth(); ++x)
            {
                const auto here = image.getPixelAt (x, y).getPerceivedBrightness();
                sum += std::abs (here - image.getPixelAt (x + 1, y).getPerceivedBrightness())
                       + std::abs (here - image.getPixelAt (x, y + 1).getPerceivedBrightness());
            }
        return sum / (double) region.getWidth() / (double) region.getHeight();
    };

    const auto exactPicture = [&]
    {
        const auto large = test::snapshot (full, 5.0f);
        juce::Image exact (juce::Image::ARGB, 74, 74, true);
        for (int y = 0; y < region.getHeight(); ++y)
            for (int x = 0; x < region.getWidth(); ++x)
                exact.setPixelAt (x, y, test::averageColour (large, { 4 * x, 4 * y, 4, 4 }));
        return exact;
    };

    for (float value : { 0.0f, 0.5f, 0.77f, 1.0f })
    {
        SCOPED_TRACE (value);
        full.value = halved.value = value;
        const auto before = test::snapshot (full, 1.25f);
        const auto after = test::snapshot (halved, 1.25f);
        const auto exact = exactPicture();
        ASSERT_EQ (halved.filmstrip.stripHalvings, 1);
        ASSERT_EQ (full.filmstrip.stripHalvings, 0);

        const auto errorBefore = test::meanDifference (before, exact, region);
        const auto errorAfter = test::meanDifference (after, exact, region);

        EXPECT_LE (errorAfter, errorBefore);
        EXPECT_LT (test::meanDifference (before, after, region), 2.0);
        EXPECT_GT (edgeContrast (after), 0.85 * edgeContrast (before));
    }
}

// The real knob at both ends of the editor's scales (100 % and 200 %): the same frame, crisp.
TEST (Filmstrip, KnobFrameSnapshotsAtBothScales)
{
    struct KnobView : juce::Component
    {
        Filmstrip filmstrip;
        float value = 0.5f;
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colour (0xff202124));
            filmstrip.draw (g, getLocalBounds().toFloat(), value, 1.0f);
        }
    } view;

    ASSERT_TRUE (FilmstripCacheImpl::loadFilmstrip (view.filmstrip, "vorel_knob_silver.png", 150));
    view.setBounds (0, 0, 60, 60);

    for (float scale : { 1.25f, 2.5f })
    {
        const auto image = test::snapshot (view, scale);
        test::writeSnapshot (image, "knob-silver-" + juce::String (juce::roundToInt (scale * 100)));
        EXPECT_EQ (image.getWidth(), juce::roundToInt (60 * scale));
        // The metal body covers the middle; the corners show the background.
        EXPECT_GT (test::averageColour (image, image.getBounds().withSizeKeepingCentre (8, 8)).getBrightness(), 0.3f);
        EXPECT_EQ (image.getPixelAt (1, 1), juce::Colour (0xff202124));
    }
}

} // namespace
} // namespace vorel
