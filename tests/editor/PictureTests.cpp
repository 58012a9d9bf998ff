// The pictures must have the geometry the editor's code relies on: sizes and frame counts,
// transparency, the knob frames' pointer angles, the lamps' brightness order, the bezel's window
// and the faces' printed scale at the needle's angles.

#include "WidgetTestSupport.h"
#include "resources/FilmstripCache.h"
#include "support/Snapshot.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorel
{
namespace
{
struct PictureSize
{
    const char* fileName;
    int width, height;
};

const PictureSize pictureSizes[] = {
    { "vorel_btn_down.png", 130, 148 },
    { "vorel_btn_up.png", 130, 148 },
    { "vorel_slot_bot.png", 150, 30 },
    { "vorel_slot_mid.png", 150, 20 },
    { "vorel_slot_top.png", 150, 30 },
    { "tavil_knob_white.png", 160, 24000 },
    { "vorel_knob_silver.png", 176, 26400 },
    { "dornak_lamp_green.png", 128, 2048 },
    { "dornak_lamp_red.png", 128, 2048 },
    { "dornak_rocker.png", 228, 548 },
    { "dornak_screw_hex.png", 160, 160 },
    { "vorel_lamp_orange.png", 128, 2048 },
    { "vorel_panel_bg_narrow.png", 912, 1056 },
    { "vorel_panel_bg_narrow_reva.png", 912, 1056 },
    { "vorel_panel_bg_narrow_revae.png", 912, 1056 },
    { "vorel_panel_bg_narrow_revf.png", 912, 1056 },
    { "vorel_panel_bg_narrow_revh.png", 912, 1056 },
    { "vorel_panel_bg_wide.png", 1488, 1056 },
    { "vorel_panel_bg_wide_reva.png", 1488, 1056 },
    { "vorel_panel_bg_wide_revae.png", 1488, 1056 },
    { "vorel_panel_bg_wide_revf.png", 1488, 1056 },
    { "vorel_panel_bg_wide_revh.png", 1488, 1056 },
    { "vorel_vu_bezel.png", 550, 550 },
    { "vorel_vu_bezel_real.png", 800, 800 },
    { "vorel_vu_face_off.png", 470, 300 },
    { "vorel_vu_face_on.png", 470, 300 },
    { "vorel_vu_face_real_off.png", 675, 431 },
    { "vorel_vu_face_real_on.png", 675, 431 },
};

void PrintTo (const PictureSize& p, std::ostream* os)
{
    *os << p.fileName;
}

class Pictures : public testing::TestWithParam<PictureSize>
{
};

TEST_P (Pictures, DecodeAtTheirSizeAsRgba)
{
    const auto image = FilmstripCacheImpl::getImage (GetParam().fileName);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), GetParam().width);
    EXPECT_EQ (image.getHeight(), GetParam().height);
    // The property defaults to false, so an image that does not carry it fails just as one whose
    // source had no alpha channel does.
    EXPECT_TRUE ((bool) image.getProperties()->getWithDefault ("originalImageHadAlpha", false));
}

// The cache reads our pictures with a reader of its own; it must give the framework's loader's
// pixels (premultiplied the same way), its format and its flags.
TEST_P (Pictures, DecodeToTheFrameworkLoadersPixels)
{
    // The framework's own decoder reads the same bytes as the reference; a max difference of 0
    // means every channel of every pixel matches exactly.
    const auto bytes = test::resourceFileData (GetParam().fileName);
    ASSERT_GT (bytes.getSize(), 0u);
    const auto expected = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
    const auto image = FilmstripCacheImpl::getImage (GetParam().fileName);
    ASSERT_TRUE (image.isValid());
    ASSERT_EQ (image.getFormat(), expected.getFormat());
    ASSERT_EQ (image.getBounds(), expected.getBounds());
    EXPECT_EQ (test::maxDifference (image, expected, image.getBounds()), 0);
}

// Names each instance after its file name up to the first dot, e.g. "vorel_btn_down", so a failure
// names the picture.
INSTANTIATE_TEST_SUITE_P (Directory, Pictures, testing::ValuesIn (pictureSizes),
                          [] (const auto& info)
                          { return juce::String (info.param.fileName).upToFirstOccurrenceOf (".", false, false).toStdString(); });

// Weighted sum of red, green and blue in 0..1, ignoring alpha: pure green gives 0.59, white gives
// 1.0.
float pictureLuminance (juce::Colour c)
{
    return 0.3f * c.getFloatRed() + 0.59f * c.getFloatGreen() + 0.11f * c.getFloatBlue();
}

// Angles are clockwise from straight up in y-down pixel coordinates: 0 degrees gives (cx, cy - d)
// and 90 gives (cx + d, cy).
juce::Point<float> atAngle (juce::Point<float> centre, float degrees, float distance)
{
    const auto a = juce::degreesToRadians (degrees);
    return { centre.x + distance * std::sin (a), centre.y - distance * std::cos (a) };
}

// One knob strip: the edge of each square frame in pixels and the knob body's radius within that
// frame.
struct KnobCase
{
    const char* fileName;
    int size;
    float bodyRadius;
};

void PrintTo (const KnobCase& k, std::ostream* os)
{
    *os << k.fileName;
}

class KnobStrips : public testing::TestWithParam<KnobCase>
{
};

// Frame i points at -135 + 270 i / 149 degrees; outside the body every frame is transparent.
TEST_P (KnobStrips, FramesPointAtTheirAngleAndAreClearOutsideTheBody)
{
    const auto& knob = GetParam();
    const auto strip = FilmstripCacheImpl::getImage (knob.fileName);
    ASSERT_TRUE (strip.isValid());
    const auto half = (float) knob.size * 0.5f;

    // Samples both ends and the two frames straddling the middle: frame 74 expects -135 + 270 x 74
    // / 149 = -0.91 degrees, frame 75 expects +0.91.
    for (int frame : { 0, 30, 74, 75, 120, 149 })
    {
        SCOPED_TRACE (frame);
        // The frames are stacked vertically, so frame i occupies rows i x size up to (i + 1) x
        // size.
        const auto image = strip.getClippedImage ({ 0, frame * knob.size, knob.size, knob.size });
        const auto expected = -135.0f + 270.0f * (float) frame / 149.0f;

        // The pointer is the dark band on a circle around the centre; its middle is the angle.
        float sum = 0.0f;
        int count = 0;
        // Scans a full circle in quarter-degree steps at 0.45 of the body radius and averages the
        // angles of the dark samples. The scan wraps at +-180, but the expected angles stay within
        // +-135, so the band is not split.
        for (float degrees = -180.0f; degrees < 180.0f; degrees += 0.25f)
        {
            const auto p = atAngle ({ half, half }, degrees, 0.45f * knob.bodyRadius);
            if (pictureLuminance (image.getPixelAt ((int) std::floor (p.x), (int) std::floor (p.y))) < 0.25f)
                sum += degrees, ++count;
        }
        ASSERT_GT (count, 0);
        // With count > 0 asserted first, the mean dark angle must lie within 1.5 degrees of the
        // frame's expected angle.
        EXPECT_NEAR (sum / (float) count, expected, 1.5f);

        // Twenty-four points, 2.5 px beyond the body's radius, must all be fully transparent, so
        // nothing is drawn outside the body.
        for (float degrees = 0.0f; degrees < 360.0f; degrees += 15.0f)
        {
            const auto p = atAngle ({ half, half }, degrees, knob.bodyRadius + 2.5f);
            EXPECT_EQ (image.getPixelAt ((int) std::round (p.x), (int) std::round (p.y)).getAlpha(), 0) << degrees;
        }
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
        // The frame's corner must be clear and its centre must be opaque.
        EXPECT_EQ (image.getPixelAt ((int) half, (int) half).getAlpha(), 255);
    }
}

// The strip knob's body fills r of its 2.2 r square; the trim knob's square is drawn 1.15 times
// larger again, so its body is smaller in the frame.
INSTANTIATE_TEST_SUITE_P (Knobs, KnobStrips,
                          testing::Values (KnobCase { "vorel_knob_silver.png", 176, 80.0f },
                                           KnobCase { "tavil_knob_white.png", 160, 80.0f / (1.1f * 1.15f) }),
                          [] (const auto& info) { return info.index == 0 ? std::string ("Silver") : std::string ("White"); });

// Each lamp strip holds 16 frames of 128 rows, as the height check below requires.
TEST (LampStrips, FrameZeroDarkFrameFifteenFullyLit)
{
    for (auto name : { "dornak_lamp_green.png", "dornak_lamp_red.png", "vorel_lamp_orange.png" })
    {
        SCOPED_TRACE (name);
        const auto strip = FilmstripCacheImpl::getImage (name);
        ASSERT_EQ (strip.getHeight(), 16 * 128);
        // Starting at -1 makes the first frame's check pass for any luminance; each later frame
        // must then be strictly brighter than the one before.
        float previous = -1.0f;

        for (int frame = 0; frame < 16; ++frame)
        {
            // The lens is a 40 x 40 patch whose centre lies at (64, 70) within the frame, near the
            // middle of the 128-pixel square.
            const auto lens = test::averageColour (strip, { 44, frame * 128 + 50, 40, 40 });
            EXPECT_GT (pictureLuminance (lens), previous) << frame;
            previous = pictureLuminance (lens);
            // A pixel near each frame's top-left corner must be transparent.
            EXPECT_EQ (strip.getPixelAt (2, frame * 128 + 2).getAlpha(), 0);
        }

        // Besides rising in brightness, frame 0 must be dark (below 0.25) and frame 15 bright
        // (above 0.6).
        EXPECT_LT (pictureLuminance (test::averageColour (strip, { 44, 50, 40, 40 })), 0.25f);
        EXPECT_GT (pictureLuminance (test::averageColour (strip, { 44, 15 * 128 + 50, 40, 40 })), 0.6f);
    }
}

TEST (Rocker, UpperHalfBypassedLowerHalfPoweredWithItsLitLegend)
{
    const auto rocker = FilmstripCacheImpl::getImage ("dornak_rocker.png");
    ASSERT_EQ (rocker.getHeight(), 548);

    // Counts fully opaque, strongly red pixels in a 274-row half of the two-state picture, whose
    // height is 548.
    auto litRedPixels = [&] (int top)
    {
        int count = 0;
        for (int y = top; y < top + 274; ++y)
            for (int x = 0; x < rocker.getWidth(); ++x)
                if (const auto c = rocker.getPixelAt (x, y); c.getRed() > 200 && c.getGreen() < 130 && c.getAlpha() == 255)
                    ++count;
        return count;
    };

    EXPECT_EQ (litRedPixels (0), 0);
    EXPECT_GT (litRedPixels (274), 100);
}

// The bezel must be clear over the meter's window and solid elsewhere, with the window given in a
// 110-unit square.
TEST (VuBezel, TransparentOverTheWindowOpaqueElsewhere)
{
    for (int size : { 800, 550 })
    {
        SCOPED_TRACE (size);
        const auto bezel = FilmstripCacheImpl::getImage (size == 800 ? "vorel_vu_bezel_real.png" : "vorel_vu_bezel.png");
        const auto s = (float) size;
        // For the 800-pixel bezel the window is about (58.2, 152.7) and 683.6 x 436.4 px.
        const juce::Rectangle<float> window (8.0f / 110 * s, 21.0f / 110 * s, 94.0f / 110 * s, 60.0f / 110 * s);
        // The corner radius is 5 of 158 units: about 25.3 px at 800 and 17.4 px at 550.
        const auto corner = 5.0f * s / 158.0f;

        // Checks every 7th pixel in each direction.
        for (int y = 0; y < size; y += 7)
        {
            for (int x = 0; x < size; x += 7)
            {
                const auto centre = juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f);
                const auto alpha = bezel.getPixelAt (x, y).getAlpha();

                // These three shrunk rectangles together cover the window without its rounded
                // corners. Pixels inside them must be clear, pixels more than 1.5 px outside the
                // window must be opaque, and the band of edge and corners between is left
                // unchecked.
                if (window.reduced (corner).contains (centre) || window.reduced (corner, 1.0f).contains (centre)
                    || window.reduced (1.0f, corner).contains (centre))
                {
                    ASSERT_EQ (alpha, 0) << x << "," << y;
                }
                else if (! window.expanded (1.5f).contains (centre))
                {
                    ASSERT_EQ (alpha, 255) << x << "," << y;
                }
            }
        }
    }
}

// The faces print the scale where the meter's needle points: pivot 1.22 face heights below the
// top, needle (1.22 - 0.21) x 0.77 face heights long, -20 dB at -48 degrees, +3 dB at +48.
TEST (VuFaces, OpaqueWithTheScaleAtTheNeedleAngles)
{
    // Maps dB to needle degrees through linear amplitude: -20 dB gives 0.1, so -48 degrees; +3 dB
    // gives about 1.4125, so +48 degrees; 0 dB gives about 17.8 degrees; -10 dB gives about -32.2
    // degrees.
    const auto dbToDegrees = [] (float db) { return ((std::pow (10.0f, db / 20.0f) - 0.1f) / 1.312538f) * 96.0f - 48.0f; };

    for (auto name :
         { "vorel_vu_face_real_on.png", "vorel_vu_face_real_off.png", "vorel_vu_face_on.png", "vorel_vu_face_off.png" })
    {
        SCOPED_TRACE (name);
        const auto face = FilmstripCacheImpl::getImage (name);
        const auto w = (float) face.getWidth(), h = (float) face.getHeight();
        // Divides the face height by 60/110 of 158, about 86.2: 431 px gives a unit of about 5.0
        // px, 300 px about 3.5 px.
        const auto unit = h / (60.0f / 110.0f * 158.0f);
        // The pivot lies below the picture, at 1.22 face heights, so only the tip of the needle's
        // arc crosses the face.
        const juce::Point<float> pivot (w * 0.5f, 1.22f * h);
        // A radius of 1.01 x 0.77 = 0.7777 face heights: about 335 px for the 431-pixel face.
        const auto radius = (1.22f - 0.21f) * h * 0.77f;

        // Checks every 5th pixel; every one sampled must be fully opaque.
        for (int y = 0; y < face.getHeight(); y += 5)
            for (int x = 0; x < face.getWidth(); x += 5)
                ASSERT_EQ (face.getPixelAt (x, y).getAlpha(), 255);

        // A pixel near the top centre stands for the bare card, to compare marks against.
        const auto paper = face.getPixelAt ((int) (w * 0.5f), 2);
        auto at = [&] (float degrees, float distance)
        {
            const auto p = atAngle (pivot, degrees, distance);
            return face.getPixelAt ((int) p.x, (int) p.y);
        };

        // The red zone runs from 0 dB to +3 dB just outside the needle's reach.
        const auto red = at ((dbToDegrees (0.0f) + 48.0f) * 0.5f, radius + 1.0f * unit);
        EXPECT_GT (red.getRed() - red.getGreen(), 50);
        // At -30 degrees, well away from the red zone, the red channel must be within 40 of the
        // card's.
        EXPECT_LT (std::abs (at (-30.0f, radius + 1.5f * unit).getRed() - paper.getRed()), 40);

        // Marks at -20, -10 and 0 dB sit at their angles, and not a few degrees aside (on the
        // side away from the red zone and the minor marks).
        for (auto [db, aside] : { std::pair (-20.0f, 2.5f), std::pair (-10.0f, 2.5f), std::pair (0.0f, -2.5f) })
        {
            // A mark must be darker than 0.6 of the card's luminance 2.5 units out, and 2.5
            // degrees aside must be lighter than 0.8 of it.
            const auto degrees = dbToDegrees (db);
            EXPECT_LT (pictureLuminance (at (degrees, radius + 2.5f * unit)), pictureLuminance (paper) * 0.6f) << db;
            EXPECT_GT (pictureLuminance (at (degrees + aside, radius + 2.5f * unit)), pictureLuminance (paper) * 0.8f) << db;
        }
    }

    // The unlit face is the same card, darker.
    EXPECT_LT (
        pictureLuminance (test::averageColour (FilmstripCacheImpl::getImage ("vorel_vu_face_real_off.png"), { 0, 0, 675, 431 })),
        0.7f
            * pictureLuminance (
                test::averageColour (FilmstripCacheImpl::getImage ("vorel_vu_face_real_on.png"), { 0, 0, 675, 431 })));
}

TEST (Panels, OpaqueEverywhere)
{
    for (auto width : { "narrow", "wide" })
    {
        for (auto suffix : { "", "_reva", "_revae", "_revf", "_revh" })
        {
            // Builds all ten names, narrow and wide with each suffix, matching the panel entries
            // in the size table.
            const auto name = juce::String ("vorel_panel_bg_") + width + suffix + ".png";
            const auto panel = FilmstripCacheImpl::getImage (name);
            ASSERT_TRUE (panel.isValid()) << name;

            // Checks every 9th pixel in each direction; each one sampled must be fully opaque.
            for (int y = 0; y < panel.getHeight(); y += 9)
                for (int x = 0; x < panel.getWidth(); x += 9)
                    ASSERT_EQ (panel.getPixelAt (x, y).getAlpha(), 255) << name << " " << x << "," << y;
        }
    }
}

// The middle slice of a slot is stretched to any height: every row of it must be the same.
TEST (BankSlot, MiddleSliceIsUniformFromTopToBottom)
{
    const auto mid = FilmstripCacheImpl::getImage ("vorel_slot_mid.png");
    ASSERT_TRUE (mid.isValid());

    // Each pixel in every row below the first must equal row 0's pixel in the same column, all
    // four channels included.
    for (int y = 1; y < mid.getHeight(); ++y)
        for (int x = 0; x < mid.getWidth(); ++x)
            ASSERT_EQ (mid.getPixelAt (x, y).getARGB(), mid.getPixelAt (x, 0).getARGB()) << x << "," << y;
}

} // namespace
} // namespace vorel
