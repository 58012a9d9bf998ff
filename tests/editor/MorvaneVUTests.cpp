// The needle meter: the value-to-angle mapping at the scale's marks, the needle drawn where the
// mapping says, the feed's ballistics, the device-resolution caches and the drawn scale.

#include "MeterTestSupport.h"
#include "meters/MorvaneVU.h"
#include "support/Snapshot.h"
#include "widgets/EditorFonts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorel
{
namespace
{
float degrees (float radians)
{
    return juce::radiansToDegrees (radians);
}

// Weighted brightness of a colour, from 0 to 1, used to compare sampled regions of snapshots.
float luminance (juce::Colour c)
{
    return 0.3f * c.getFloatRed() + 0.59f * c.getFloatGreen() + 0.11f * c.getFloatBlue();
}

struct AngleCase
{
    const char* name;
    // Degrees either side of vertical that the needle can swing.
    float halfSweep;
    // levelMode reads the value as a level in dB, otherwise as gain reduction; linear selects the
    // linear scale.
    bool levelMode, linear;
    // Angles are measured from vertical, negative to the left.
    float value, expectedDegrees;
};

void PrintTo (const AngleCase& c, std::ostream* os)
{
    *os << c.name;
}

class NeedleAngles : public testing::TestWithParam<AngleCase>
{
};

TEST_P (NeedleAngles, FollowTheScale)
{
    const auto& c = GetParam();
    MorvaneVU meter;
    meter.style.halfSweepDegrees = c.halfSweep;
    meter.style.linearScale = c.linear;
    meter.levelMode = c.levelMode;

    // The mapped angle must match to within 0.01 degree.
    EXPECT_NEAR (degrees (meter.valueToAngle (c.value)), c.expectedDegrees, 0.01f);
}

// In level mode −20 dB and below pins at −halfSweep and +3 dB and above at +halfSweep. 0 dB sits
// at about 0.371 of the half sweep: 17.83 of 48 and 19.31 of 52. As reduction, 0 is the 0 dB mark,
// 10 is −32.18, 23 and more pin left, and negative or NaN values read as none. On the linear scale
// 10 sits at the centre, and values out of range pin at the ends.
const AngleCase angleCases[] = {
    { "level0dBAt48", 48.0f, true, false, 0.0f, 17.83f },
    { "levelMinus20At48", 48.0f, true, false, -20.0f, -48.0f },
    { "levelBelowScale", 48.0f, true, false, -45.0f, -48.0f },
    { "levelPlus3At48", 48.0f, true, false, 3.0f, 48.0f },
    { "levelAboveScale", 48.0f, true, false, 9.0f, 48.0f },
    { "level0dBAt52", 52.0f, true, false, 0.0f, 19.31f },
    { "levelMinus20At52", 52.0f, true, false, -20.0f, -52.0f },
    { "noReduction", 48.0f, false, false, 0.0f, 17.83f },
    { "tenDbReduction", 48.0f, false, false, 10.0f, -32.18f },
    { "twentyThreeDbReduction", 48.0f, false, false, 23.0f, -48.0f },
    { "thirtyDbReduction", 48.0f, false, false, 30.0f, -48.0f },
    { "negativeReductionIsNone", 48.0f, false, false, -4.0f, 17.83f },
    { "notANumberRests", 48.0f, false, false, std::numeric_limits<float>::quiet_NaN(), 17.83f },
    { "linearHalf", 48.0f, false, true, 10.0f, 0.0f },
    { "linearOver", 48.0f, false, true, 25.0f, 48.0f },
    { "linearUnder", 48.0f, false, true, -3.0f, -48.0f },
};

// Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P (Marks, NeedleAngles, testing::ValuesIn (angleCases),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
std::unique_ptr<MorvaneVU> makeEditorMeter (int size = 160)
{
    auto meter = std::make_unique<MorvaneVU>();
    // The editor style is copied in and then applied; applying it is what sets up the window layer
    // checked below.
    meter->style = MorvaneVU::editorStyle();
    meter->applyStyle();
    meter->setSize (size, size);
    return meter;
}

TEST (MorvaneVU, EditorStyleGeometry)
{
    auto meter = makeEditorMeter (110);
    const auto window = meter->getWindowArea();

    EXPECT_NEAR (window.getX(), 8.855f, 0.001f);
    EXPECT_NEAR (window.getY(), 21.618f, 0.001f);
    EXPECT_NEAR (window.getWidth(), 92.291f, 0.001f);
    EXPECT_NEAR (window.getHeight(), 58.909f, 0.001f);

    ASSERT_NE (meter->getWindowLayer(), nullptr);
    // The layer is the window area grown to whole pixels: x 8.855 becomes 8 and the right edge
    // 101.146 becomes 102, giving width 94. y 21.618 becomes 21 and the bottom 80.527 becomes 81,
    // giving height 60.
    EXPECT_EQ (meter->getWindowLayer()->getBounds(), juce::Rectangle<int> (8, 21, 94, 60));
    bool clicks = true, childClicks = true;
    meter->getWindowLayer()->getInterceptsMouseClicks (clicks, childClicks);
    // The layer must not take clicks, so they pass through to the meter.
    EXPECT_FALSE (clicks);
}

// The needle is drawn along the mapped angle: at each mark the pixels on that ray darken compared
// with the same meter showing another value.
TEST (MorvaneVU, NeedleIsDrawnAtTheMappedAngle)
{
    // Drawing at 3× makes the 3 × 3 sample regions small compared with the needle's width.
    constexpr float scale = 3.0f;
    const float reductions[] = { 0.0f, 3.0f, 10.0f, 20.0f };

    auto meter = makeEditorMeter();
    const auto window = meter->getWindowArea();
    // The test's model of the needle: the pivot is at the window's centre x, 1.22 window heights
    // below its top, and the needle reaches 0.77 × 1.01 window heights.
    const juce::Point<float> pivot { window.getCentreX(), window.getY() + 1.22f * window.getHeight() };
    const auto length = (1.22f - 0.21f) * window.getHeight() * 0.77f;

    std::vector<juce::Image> images;

    for (const auto gr : reductions)
    {
        meter->displayedValue = gr;
        images.push_back (test::snapshot (*meter, scale));
        test::writeSnapshot (images.back(), "vu_editor_gr_" + juce::String ((int) gr));
    }

    for (size_t i = 0; i < std::size (reductions); ++i)
    {
        const auto angle = meter->valueToAngle (reductions[i]);
        // Each image is compared with the one two places on (0 with 10, 3 with 20), whose needle
        // points well away from these sample points.
        const auto other = images[(i + 2) % images.size()];
        auto darker = 0;

        // Samples at 55, 65 and 75 percent of the reach. All three must be at least 0.2 darker
        // than the other image at the same spot.
        for (const auto along : { 0.55f, 0.65f, 0.75f })
        {
            const auto p =
                juce::Point<float> (pivot.x + along * length * std::sin (angle), pivot.y - along * length * std::cos (angle))
                * scale;
            const auto region = juce::Rectangle<int> (3, 3).withCentre (p.roundToInt());
            const auto here = luminance (test::averageColour (images[i], region));
            const auto elsewhere = luminance (test::averageColour (other, region));

            if (here < elsewhere - 0.2f)
                ++darker;
        }

        EXPECT_EQ (darker, 3) << "reduction " << reductions[i];
    }
}

//==============================================================================
TEST (MorvaneVU, FeedEasesTowardsTheTargetAndSnapsOnceSettled)
{
    MorvaneVU meter;
    // With smoothing 0.11 each feed moves the needle 11 percent of the remaining way, so the first
    // feed from 0 towards 10 gives 1.1.
    meter.smoothing = 0.11f;

    meter.feed (10.0f);
    EXPECT_NEAR (meter.displayedValue, 1.1f, 1e-5f);

    for (int i = 1; i < 10; ++i)
        meter.feed (10.0f);

    // After ten feeds the needle is at 10 × (1 − 0.89^10), about 6.88.
    EXPECT_NEAR (meter.displayedValue, 10.0f * (1.0f - std::pow (0.89f, 10.0f)), 1e-3f);

    int ticks = 10;

    // Feeds on until the needle reads exactly 10, with a limit of 500 ticks.
    while (meter.displayedValue != 10.0f && ticks < 500)
    {
        const auto before = meter.valueToAngle (meter.displayedValue);
        meter.feed (10.0f);
        ++ticks;

        if (meter.displayedValue == 10.0f)
        {
            // The snap comes on the second tick in a row within 2^-11 rad of the target.
            EXPECT_LT (std::abs (before - meter.valueToAngle (10.0f)), 1.0f / 1024.0f);
            // settleCount must read 2 at the moment of the snap.
            EXPECT_EQ (meter.settleCount, 2);
        }
    }

    EXPECT_EQ (meter.displayedValue, 10.0f);
    // The snap must come in fewer than 200 ticks.
    EXPECT_LT (ticks, 200);

    // A target that is not a number leaves the needle where it was going.
    meter.feed (std::numeric_limits<float>::quiet_NaN());
    // A NaN feed keeps the old target and leaves the needle in place.
    EXPECT_EQ (meter.targetValue, 10.0f);
    EXPECT_EQ (meter.displayedValue, 10.0f);
}

TEST (MorvaneVU, FeedRepaintsOnlyWhenTheDrawnNeedleChanges)
{
    auto meter = makeEditorMeter();
    meter->smoothing = 0.11f;
    // With repaintOnlyOnMove set, feed returns whether the drawn state changed.
    meter->repaintOnlyOnMove = true;

    EXPECT_TRUE (meter->feed (5.0f));

    // 300 feeds, more than the earlier test needed to settle, bring the needle to rest.
    for (int i = 0; i < 300; ++i)
        meter->feed (5.0f);

    EXPECT_FALSE (meter->feed (5.0f)) << "a needle at rest costs no repaint";

    // lit is written directly, and the next feed still counts it as a change; the feed after that
    // does not.
    meter->lit = false;
    EXPECT_TRUE (meter->feed (5.0f)) << "the lamp changes the drawn state";
    EXPECT_FALSE (meter->feed (5.0f));

    // Applying a style counts as a change to the drawn state.
    meter->applyStyle();
    EXPECT_TRUE (meter->feed (5.0f)) << "a new style is drawn";

    meter->repaintOnlyOnMove = false;
    // With repaintOnlyOnMove off, every feed asks for a repaint.
    EXPECT_TRUE (meter->feed (5.0f));
}

//==============================================================================
TEST (MorvaneVU, WindowCachesFollowScaleLampAndStyle)
{
    auto meter = makeEditorMeter();
    auto* layer = meter->getWindowLayer();
    ASSERT_NE (layer, nullptr);

    test::snapshot (*meter, 1.0f);
    // The first paint at scale 1 builds the caches once, at the layer's own size.
    EXPECT_EQ (layer->getCacheBuilds(), 1);
    EXPECT_EQ (layer->getFaceCache().getWidth(), layer->getWidth());

    meter->displayedValue = 7.0f;
    test::snapshot (*meter, 1.0f);
    EXPECT_EQ (layer->getCacheBuilds(), 1) << "a needle move draws from the caches";

    // Painting at 2× rebuilds the caches at device resolution, twice the layer's size in each
    // direction.
    test::snapshot (*meter, 2.0f);
    EXPECT_EQ (layer->getCacheBuilds(), 2);
    EXPECT_EQ (layer->getFaceCache().getWidth(), 2 * layer->getWidth());
    EXPECT_EQ (layer->getBezelCache().getHeight(), 2 * layer->getHeight());

    // A second paint at the same scale reuses the caches.
    const auto litShot = test::snapshot (*meter, 2.0f);
    EXPECT_EQ (layer->getCacheBuilds(), 2);

    meter->setLit (false);
    const auto unlitShot = test::snapshot (*meter, 2.0f);
    test::snapshot (*meter, 2.0f);
    // setLit rebuilds once, and a further paint at the same scale does not rebuild again.
    EXPECT_EQ (layer->getCacheBuilds(), 3) << "switching the lamp rebuilds once";

    // The window area at 2×, shrunk by 20 pixels on each side to stay on the face; the lit face
    // must be at least 0.05 brighter.
    const auto face = (meter->getWindowArea() * 2.0f).reduced (20.0f).toNearestInt();
    EXPECT_GT (luminance (test::averageColour (litShot, face)), luminance (test::averageColour (unlitShot, face)) + 0.05f);
    test::writeSnapshot (unlitShot, "vu_editor_unlit");

    meter->applyStyle();
    test::snapshot (*meter, 2.0f);
    // applyStyle invalidates the caches, so the next paint rebuilds them.
    EXPECT_EQ (layer->getCacheBuilds(), 4) << "a new style invalidates the caches";
}

TEST (MorvaneVU, ShadowIsDrawnOnlyWhileLitAndMadeAtDeviceResolution)
{
    auto meter = makeEditorMeter();
    meter->lit = false;
    test::snapshot (*meter, 1.0f);
    // An unlit meter makes no shadow image.
    EXPECT_FALSE (meter->getShadowImage().isValid());

    meter->lit = true;
    test::snapshot (*meter, 1.0f);
    ASSERT_TRUE (meter->getShadowImage().isValid());
    const auto width1 = meter->getShadowImage().getWidth();

    test::snapshot (*meter, 2.0f);
    const auto width2 = meter->getShadowImage().getWidth();
    // At 2× the shadow is rebuilt about twice as wide, to within 0.05 of the ratio.
    EXPECT_NEAR ((float) width2 / (float) width1, 2.0f, 0.05f);

    // Along its middle row the strip is strongest near the pivot and fades out towards the tip.
    const auto& shadow = meter->getShadowImage();
    // Reads the alpha on the shadow's middle row at a fraction of its width, 0 at the left edge
    // and 1 at the right.
    const auto alphaAt = [&] (float along)
    { return (int) shadow.getPixelAt ((int) (along * (float) (shadow.getWidth() - 1)), shadow.getHeight() / 2).getAlpha(); };
    EXPECT_GT (alphaAt (0.1f), 200);
    EXPECT_GT (alphaAt (0.25f), alphaAt (0.5f));
    EXPECT_GT (alphaAt (0.5f), alphaAt (0.75f));
    EXPECT_EQ (alphaAt (1.0f), 0);
    EXPECT_EQ (shadow.getPixelAt (shadow.getWidth() / 4, 0).getAlpha(), 0) << "clear beside the strip";
}

TEST (MorvaneVU, StyleWithoutPicturesHasNoWindowLayer)
{
    MorvaneVU meter;
    meter.setSize (160, 160);
    // The default style makes no window layer.
    EXPECT_EQ (meter.getWindowLayer(), nullptr);

    meter.style = MorvaneVU::editorStyle();
    meter.applyStyle();
    ASSERT_NE (meter.getWindowLayer(), nullptr);

    meter.style.windowTop = 0.1f;
    meter.applyStyle();
    // After the window top changes and the style is reapplied, the layer's bounds must follow the
    // new area.
    EXPECT_EQ (meter.getWindowLayer()->getBounds(), meter.getWindowArea().getSmallestIntegerContainer())
        << "the layer follows a window the new style moved";

    meter.style.useWindowLayer = false;
    meter.applyStyle();
    // Turning useWindowLayer off and reapplying removes the layer.
    EXPECT_EQ (meter.getWindowLayer(), nullptr);
}

//==============================================================================
// The drawn scale sets every text in the embedded bold face: marks, legends, caption.
TEST (MorvaneVU, DrawnScaleSetsItsLegendsInTheEmbeddedFace)
{
    MorvaneVU meter;
    meter.setSize (200, 130);
    meter.displayedValue = 6.0f;

    juce::Image image (juce::Image::ARGB, 400, 260, true);
    // Renders through GlyphRecorder, which records the typeface of every glyph drawn.
    test::GlyphRecorder recorder (image);
    {
        // The Graphics is scoped so drawing is finished before the image and the recorded faces
        // are read.
        juce::Graphics g (recorder);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        meter.paintEntireComponent (g, false);
    }

    const auto bold = getEmbeddedTypeface (true);
    ASSERT_NE (bold, nullptr);
    // The bold face must exist and differ from the regular one, otherwise the check below could
    // pass on the wrong face.
    ASSERT_NE (bold.get(), getEmbeddedTypeface (false).get());

    // 12 numbers (15 digits), "-", "+", "GR", "VU", "OLVAN AUDIO" (10 letters and a space).
    EXPECT_GE (recorder.faces.size(), (size_t) 30);
    // Every recorded glyph must use the bold face.
    EXPECT_TRUE (std::all_of (recorder.faces.begin(), recorder.faces.end(), [&] (auto* f) { return f == bold.get(); }));

    test::writeSnapshot (image, "vu_drawn_scale");
}

// The standard scale's red zone starts at the 0 dB mark: left of it the arc is the thin arc
// colour, right of it the thick red.
TEST (MorvaneVU, DrawnScaleRedZoneStartsAtZeroDb)
{
    MorvaneVU meter;
    meter.style.caption = {};
    // Blue arc, pure red zone and green needle, so each part can be told apart by a single colour
    // channel.
    meter.style.arcColour = juce::Colours::blue;
    meter.style.redColour = juce::Colour (0xffff0000);
    meter.style.needleColour = juce::Colours::green;
    meter.displayedValue = 25.0f; // needle far left, off the zone
    meter.setSize (200, 130);

    // Drawn at 4× so the 3 × 3 samples fall on the thick and thin arcs.
    constexpr float scale = 4.0f;
    const auto image = test::snapshot (meter, scale);
    test::writeSnapshot (image, "vu_drawn_scale_zones");

    // The housing puts the face at (8, 8, W - 14, H - 14).
    const juce::Rectangle<float> face { 8.0f, 8.0f, 198.0f - 14.0f, 128.0f - 14.0f };
    // The arc is taken to be centred 1.22 face heights below the face's top, with radius 1.01 face
    // heights.
    const juce::Point<float> pivot { face.getCentreX(), face.getY() + 1.22f * face.getHeight() };
    const auto radius = (1.22f - 0.21f) * face.getHeight();

    // Averages a 3 × 3 region on the arc at an angle from vertical, positive to the right.
    const auto colourAt = [&] (float degreesFromUp)
    {
        const auto a = juce::degreesToRadians (degreesFromUp);
        const auto p = juce::Point<float> (pivot.x + radius * std::sin (a), pivot.y - radius * std::cos (a)) * scale;
        return test::averageColour (image, juce::Rectangle<int> (3, 3).withCentre (p.roundToInt()));
    };

    // 35° from vertical must lie in the red zone and 8° on the blue arc left of it.
    EXPECT_GT (colourAt (35.0f).getFloatRed(), 0.8f);
    EXPECT_LT (colourAt (35.0f).getFloatBlue(), 0.3f);
    EXPECT_GT (colourAt (8.0f).getFloatBlue(), 0.5f);
    EXPECT_LT (colourAt (8.0f).getFloatRed(), 0.5f);
}

} // namespace
} // namespace vorel
