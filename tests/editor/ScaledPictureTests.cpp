#include "WidgetTestSupport.h"
#include "resources/FilmstripCache.h"
#include "resources/ScaledPicture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorel
{
namespace
{
/** A background no blend leaves alone: every pixel differs from its neighbours. */
juce::Image noisyBackground (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, false);
    juce::Random random (7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));
    return image;
}

/** A small picture with every kind of pixel: opaque, clear and partly covered, in no pattern. */
juce::Image mottledPicture()
{
    juce::Image image (juce::Image::ARGB, 37, 23, true);
    juce::Random random (11);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto alpha = (juce::uint8) (x % 5 == 0 ? 255 : (y % 7 == 0 ? 0 : random.nextInt (256)));
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()).withAlpha (alpha));
        }
    return image;
}

/** What the renderer draws for the picture over the background, and what a copy of the picture
    rendered once draws there: their largest difference in any channel. */
int differenceFromTheRenderer (const juce::Image& picture, const juce::AffineTransform& transform, juce::Point<int> size)
{
    const auto background = noisyBackground (size.x, size.y);

    auto expected = background.createCopy();
    {
        juce::Graphics g (expected);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImageTransformed (picture, transform, false);
    }

    const auto scaled = ScaledPicture::render (picture, transform, background.getBounds());
    EXPECT_TRUE (scaled.isValid());
    auto actual = background.createCopy();
    {
        juce::Graphics g (actual);
        scaled.drawUnscaled (g);
    }

    EXPECT_GT (test::maxDifference (expected, background, expected.getBounds()), 0) << "the picture was drawn";
    return test::maxDifference (expected, actual, expected.getBounds());
}

struct PanelCase
{
    const char* name;
    int uiScale;
};

class ScaledPanels : public testing::TestWithParam<PanelCase>
{
};

// The editor's panels at each window scale, placed as the editor places them: 56 units down,
// 528 high, drawn at 1.25 x uiScale / 100 window pixels a unit, in a window of the editor's size.
// The panel ends on the window's last column (which the renderer covers only 255/256), and at 125
// and 175 % its edges fall on half pixels, so the partly covered rows and column count too.
TEST_P (ScaledPanels, CopyOfTheOnceResampledPanelIsTheRenderersDrawExactly)
{
    const auto panel = FilmstripCacheImpl::getImage (GetParam().name);
    ASSERT_TRUE (panel.isValid());
    const auto scale = 1.25f * (float) GetParam().uiScale / 100.0f;
    const auto design = juce::Rectangle<float> (0.0f, 56.0f, (float) panel.getWidth() / 2.0f, 528.0f);
    const auto transform = juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                               .getTransformToFit (panel.getBounds().toFloat(), design)
                               .followedBy (juce::AffineTransform::scale (scale));
    const juce::Point<int> window ((int) std::nearbyint (design.getWidth() * scale), (int) std::nearbyint (584.0f * scale));

    EXPECT_EQ (differenceFromTheRenderer (panel, transform, window), 0);
}

INSTANTIATE_TEST_SUITE_P (
    Scales, ScaledPanels,
    testing::Values (PanelCase { "vorel_panel_bg_wide.png", 100 }, PanelCase { "vorel_panel_bg_wide.png", 125 },
                     PanelCase { "vorel_panel_bg_wide_reva.png", 150 }, PanelCase { "vorel_panel_bg_wide.png", 175 },
                     PanelCase { "vorel_panel_bg_wide.png", 200 }, PanelCase { "vorel_panel_bg_narrow_revh.png", 100 },
                     PanelCase { "vorel_panel_bg_narrow.png", 125 }, PanelCase { "vorel_panel_bg_narrow_revf.png", 200 }),
    [] (const testing::TestParamInfo<PanelCase>& info)
    {
        return juce::String (info.param.name).upToFirstOccurrenceOf (".", false, false).toStdString() + "_"
               + std::to_string (info.param.uiScale);
    });

// Transparent and partly covered pixels, fractional edges on every side, stretched one way and
// squeezed the other, and the edge rules outside the picture's last sample.
TEST (ScaledPicture, CopyIsTheRenderersDrawForAnyScaleAndOffset)
{
    const auto picture = mottledPicture();

    for (const auto& transform : { juce::AffineTransform::scale (0.625f).translated (0.0f, 70.0f),
                                   juce::AffineTransform::scale (3.0f).translated (0.5f, 0.25f),
                                   juce::AffineTransform::scale (0.37f, 1.9f).translated (3.3f, 2.75f),
                                   juce::AffineTransform::scale (1.0f).translated (4.4f, 1.6f),
                                   juce::AffineTransform::scale (2.1875f).translated (-5.5f, -3.0f) })
    {
        SCOPED_TRACE (juce::String (transform.mat00) + " " + juce::String (transform.mat11) + " " + juce::String (transform.mat02)
                      + " " + juce::String (transform.mat12));
        EXPECT_EQ (differenceFromTheRenderer (picture, transform, { 130, 80 }), 0);
    }
}

TEST (ScaledPicture, KnowsWhatItWasRenderedFor)
{
    const auto picture = mottledPicture();
    const auto transform = juce::AffineTransform::scale (1.5f);
    const juce::Rectangle<int> window (0, 0, 200, 100);
    const auto scaled = ScaledPicture::render (picture, transform, window);

    ASSERT_TRUE (scaled.isValid());
    EXPECT_EQ (scaled.image.getBounds(), juce::Rectangle<int> (0, 0, 56, 35)); // 55.5 x 34.5, rounded out
    EXPECT_EQ (scaled.origin, juce::Point<int> (0, 0));
    EXPECT_TRUE (scaled.isFor (picture, transform, window));
    EXPECT_FALSE (scaled.isFor (picture, juce::AffineTransform::scale (1.25f), window));
    EXPECT_FALSE (scaled.isFor (picture, transform, window.withWidth (50))) << "another window";
    EXPECT_FALSE (scaled.isFor (picture.createCopy(), transform, window)) << "another picture, however alike";

    // A window of any size costs only what the picture covers.
    const auto inHugeWindow = ScaledPicture::render (picture, transform, { -(1 << 24), -(1 << 24), 1 << 25, 1 << 25 });
    EXPECT_EQ (inHugeWindow.image.getBounds(), scaled.image.getBounds());
    EXPECT_EQ (test::maxDifference (inHugeWindow.image, scaled.image, scaled.image.getBounds()), 0);

    // Only what lies inside the window is kept.
    const auto clipped = ScaledPicture::render (picture, transform.translated (-10.0f, 90.0f), window);
    EXPECT_EQ (clipped.origin, juce::Point<int> (0, 90));
    EXPECT_EQ (clipped.image.getBounds(), juce::Rectangle<int> (0, 0, 46, 10));
}

TEST (ScaledPicture, RefusesWhatItCannotCopyAsTheRendererDraws)
{
    const auto picture = mottledPicture();
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const juce::Rectangle<int> window (0, 0, 200, 100);

    EXPECT_TRUE (ScaledPicture::render (picture, juce::AffineTransform::scale (2.0f), window).isValid());
    EXPECT_FALSE (ScaledPicture::render ({}, juce::AffineTransform::scale (2.0f), window).isValid());
    EXPECT_FALSE (ScaledPicture::render (picture.convertedToFormat (juce::Image::RGB), {}, window).isValid());
    EXPECT_FALSE (ScaledPicture::render (picture, juce::AffineTransform::rotation (0.3f), window).isValid());
    EXPECT_FALSE (ScaledPicture::render (picture, juce::AffineTransform::scale (0.0f, 1.0f), window).isValid());
    EXPECT_FALSE (ScaledPicture::render (picture, juce::AffineTransform::scale (nan), window).isValid());
    EXPECT_FALSE (ScaledPicture::render (picture, juce::AffineTransform::scale (1.0e6f), window).isValid()) << "too large";
    EXPECT_FALSE (ScaledPicture::render (picture, juce::AffineTransform::translation (300.0f, 0.0f), window).isValid())
        << "outside the window";

    // Drawing an empty one draws nothing.
    auto image = noisyBackground (8, 8);
    const auto before = image.createCopy();
    juce::Graphics g (image);
    ScaledPicture().drawUnscaled (g);
    EXPECT_EQ (test::maxDifference (image, before, image.getBounds()), 0);
}

} // namespace
} // namespace vorel
