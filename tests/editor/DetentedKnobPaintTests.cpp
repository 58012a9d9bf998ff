/*
 * Tests how DetentedKnob paints by comparing snapshots with reference images drawn separately,
 * region by region, through meanDifference or maxDifference. The KnobPaint fixture builds an 80 x
 * 90 knob on "attack" and sets its position through the processor's parameter, so each paint reads
 * its value from that parameter. silverFrameAlone and textAlone draw one expected piece, a strip
 * frame or a line of text, into an image of the knob's size under the same scale transform, so the
 * two images line up at 1x and 2x. pixelAt and scaled turn angles and unscaled rectangles into the
 * pixels the comparisons read.
 */
#include "WidgetTestSupport.h"
#include "support/Snapshot.h"
#include "widgets/DetentedKnob.h"
#include "widgets/EditorFonts.h"
#include "widgets/EditorPalette.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorel
{
namespace
{
// Height of one frame in the full-size silver strip; each halving of the strip halves it, so 176
// >> 1 = 88 at 1x.
constexpr int silverFrameSize = 176;

/** A strip knob as the editor builds it: 80 x 90, three tick labels, a tick ring of 11 with the
    ends left out, a label row 14 high. Its radius is 40 - 17 = 23. */
class KnobPaint : public testing::Test
{
protected:
    // Each call replaces the previous knob, so a test may build several in turn, as the fallback
    // test does for each body colour.
    DetentedKnob& makeKnob (juce::StringArray tickLabels = { "-24", "0", "+24" }, bool withFilmstrip = true,
                            juce::Colour body = EditorPalette::knobBody)
    {
        // The 270 degree sweep puts the ends of the scale at -135 and +135 degrees, the angles the
        // ring and label tests probe.
        knob = std::make_unique<DetentedKnob> (params.parameter ("attack"), 0, juce::StringArray(), body, 270.0f,
                                               std::move (tickLabels), EditorPalette::text);
        knob->setBounds (0, 0, 80, 90);
        knob->label = "ATTACK";
        knob->labelHeight = 14.0f;
        knob->labelColour = EditorPalette::text;
        knob->showTicks = true;
        knob->tickLabelHeight = 8.0f;
        // Without the strip the knob has no frames to draw and paints its fallback disc and
        // pointer instead.
        if (withFilmstrip)
            FilmstripCacheImpl::loadFilmstrip (knob->filmstrip, "vorel_knob_silver.png", 150);
        return *knob;
    }

    // "attack" runs from 0 to 1, so the value set here is also the knob's position.
    void setPosition (float p) { params.set ("attack", p); }

    test::ProcessorParameters params;
    std::unique_ptr<DetentedKnob> knob;
};

/** One frame of the silver strip drawn on its own into the knob's square: side 2.2 r = 50.6
    centred on (40, 45), snapped outwards to (14, 19, 51, 51). The strip is the one a knob drawn
    51 x scale pixels across draws from: halved once at 1x (88-pixel frames), whole at 2x. */
juce::Image silverFrameAlone (int index, float scale)
{
    // Picks the strip version meant for a knob drawn 51 x scale pixels across; halvings says how
    // often it was halved.
    const auto strip = FilmstripCacheImpl::getStripFor ("vorel_knob_silver.png", 150, 51.0f * scale);
    const auto size = silverFrameSize >> strip.halvings;
    // Frames are stacked vertically, so frame i starts i frame heights down.
    const auto frame = strip.image.getClippedImage ({ 0, index * size, strip.image.getWidth(), size });
    juce::Image image (juce::Image::ARGB, juce::roundToInt (80 * scale), juce::roundToInt (90 * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // Stretched into the knob's square (14, 19, 51, 51) with high-quality resampling, as the knob
    // is expected to draw it.
    g.drawImageWithin (frame, 14, 19, 51, 51, juce::RectanglePlacement::centred | juce::RectanglePlacement::stretchToFit);
    return image;
}

/** Text drawn on its own, as the knob should draw it, in an image of the knob's size. */
juce::Image textAlone (const juce::String& text, const juce::Font& font, juce::Colour colour, juce::Rectangle<float> box,
                       float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (80 * scale), juce::roundToInt (90 * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.setColour (colour);
    g.setFont (font);
    g.drawText (text, box, juce::Justification::centred, false);
    return image;
}

juce::Rectangle<int> scaled (juce::Rectangle<int> r, float scale)
{
    // Scales a region given in knob units and rounds outwards, e.g. (23, 28, 34, 34) at 2x becomes
    // (46, 56, 68, 68).
    return (r.toFloat() * scale).getSmallestIntegerContainer();
}

juce::Point<int> pixelAt (float degrees, float distance)
{
    const auto a = juce::degreesToRadians (degrees);
    // Angles run clockwise from straight up around the centre (40, 45); e.g. -135 degrees at 29
    // gives (19.49, 65.51), floored to (19, 65).
    return { (int) std::floor (40.0f + distance * std::sin (a)), (int) std::floor (45.0f - distance * std::cos (a)) };
}

// One position, the strip frame it should show, and the scale to paint at.
struct FrameCase
{
    float position;
    int frame;
    float scale;
};

void PrintTo (const FrameCase& c, std::ostream* os)
{
    *os << "position " << c.position << " at " << c.scale << "x";
}

class KnobFrames : public KnobPaint, public testing::WithParamInterface<FrameCase>
{
};

// Inside the circle the tick ring and labels do not reach, the knob is exactly its strip's frame.
TEST_P (KnobFrames, BodyIsTheStripFrameForThePosition)
{
    // Frames 0, 74 and 149 are the first, middle and last of the 150 loaded.
    const auto [position, frame, scale] = GetParam();
    auto& k = makeKnob();
    setPosition (position);

    const auto drawn = test::snapshot (k, scale);
    test::writeSnapshot (drawn,
                         "knob-at-" + juce::String (juce::roundToInt (position * 100)) + "-scale-" + juce::String ((int) scale));
    // A square of side 34 on the centre: inside the radius-23 body and well clear of the tick ring
    // at 29 and the labels.
    const auto inner = scaled ({ 23, 28, 34, 34 }, scale);

    // Drawn over nothing else, the body must match the expected frame almost exactly.
    EXPECT_LT (test::meanDifference (drawn, silverFrameAlone (frame, scale), inner), 0.5) << "frame " << frame;
    // Each other case frame must differ clearly, so the match above cannot come from frames that
    // look alike.
    for (auto other : { 0, 74, 149 })
    {
        if (other != frame)
        {
            EXPECT_GT (test::meanDifference (drawn, silverFrameAlone (other, scale), inner), 2.0) << "frame " << other;
        }
    }
    // The frame index the knob remembers from this paint must be the expected one too.
    EXPECT_EQ (k.filmstrip.cachedIndex, frame);
}

INSTANTIATE_TEST_SUITE_P (Positions, KnobFrames,
                          testing::Values (FrameCase { 0.0f, 0, 1.0f }, FrameCase { 0.5f, 74, 1.0f },
                                           FrameCase { 1.0f, 149, 1.0f }, FrameCase { 0.0f, 0, 2.0f },
                                           FrameCase { 0.5f, 74, 2.0f }, FrameCase { 1.0f, 149, 2.0f }));

class KnobScale : public KnobPaint, public testing::WithParamInterface<float>
{
};

TEST_P (KnobScale, WithoutAStripTheBodyIsADiscWithAContrastingPointer)
{
    // Each body colour gets a fresh knob at the same scale.
    const auto scale = GetParam();
    for (auto body : { EditorPalette::knobBody, EditorPalette::trimKnobBody })
    {
        auto& k = makeKnob ({ "-24", "0", "+24" }, false, body);
        setPosition (0.5f); // the pointer points straight up

        const auto drawn = test::snapshot (k, scale);
        test::writeSnapshot (drawn, "knob-fallback-" + body.toDisplayString (false) + "-scale-" + juce::String ((int) scale));
        // Reads the snapshot at a point given in unscaled knob units.
        const auto at = [&] (int x, int y)
        { return drawn.getPixelAt (juce::roundToInt (x * scale), juce::roundToInt (y * scale)); };

        // 12 below and 10 left of the centre lie inside the radius of 23 and away from the
        // pointer.
        EXPECT_TRUE (test::closeTo (at (40, 57), body, 1)) << "the disc below the centre";
        EXPECT_TRUE (test::closeTo (at (30, 45), body, 1)) << "the disc left of the centre";
        // 10 above the centre, on the pointer that points straight up at position 0.5.
        const auto pointer = at (39, 35);
        if (body.getPerceivedBrightness() < 0.5f)
        {
            EXPECT_GT (pointer.getPerceivedBrightness(), 0.5f) << "a dark body gets a light pointer";
        }
        else
        {
            EXPECT_LT (pointer.getPerceivedBrightness(), 0.5f) << "a light body gets a dark pointer";
        }
        // 25 right of the centre is outside the radius of 23.
        EXPECT_FALSE (test::closeTo (at (65, 45), body, 8)) << "nothing of the body outside the radius";
    }
}

INSTANTIATE_TEST_SUITE_P (Scales, KnobScale, testing::Values (1.0f, 2.0f));

TEST_F (KnobPaint, NineDotsOfTheTickRingLieAtDistance29)
{
    // With the label cleared too, only the tick ring is drawn.
    auto& k = makeKnob ({ "", "", "" }, false); // empty labels keep the geometry and draw nothing
    k.label = {};
    setPosition (0.0f);
    const auto drawn = test::snapshot (k);
    test::writeSnapshot (drawn, "knob-tick-ring");

    for (int i = 1; i <= 9; ++i)
    {
        // Eleven ticks over 270 degrees are 27 degrees apart; i from 1 to 9 are the nine inner
        // ones, from -108 to +108.
        const auto p = pixelAt (-135.0f + 27.0f * (float) i, 29.0f);
        const auto c = drawn.getPixelAt (p.x, p.y);
        EXPECT_GT (c.getAlpha(), 100) << "dot " << i;
        EXPECT_GT (c.getPerceivedBrightness(), 0.9f) << "dot " << i;
    }
    // -121.5 lies halfway between the left end and the first dot, 13.5 between the dots at 0 and
    // 27.
    for (auto degrees : { -135.0f, 135.0f, -121.5f, 13.5f }) // the ends are left out; nothing between dots
        EXPECT_EQ (drawn.getPixelAt (pixelAt (degrees, 29.0f).x, pixelAt (degrees, 29.0f).y).getAlpha(), 0) << degrees;
}

TEST_P (KnobScale, TickLabelsAndTheLabelRowAreSetInTheEmbeddedFace)
{
    const auto scale = GetParam();
    auto& k = makeKnob ({ "-24", "0", "+24" }, false);
    const auto drawn = test::snapshot (k, scale);

    // "-24" centred at distance 37 at -135 degrees: (13.84, 71.16), box 28 x 14.
    const auto a = juce::degreesToRadians (-135.0f);
    // Box centred at distance 37 along -135 degrees.
    const auto startBox =
        juce::Rectangle<float> (28.0f, 14.0f).withCentre ({ 40.0f + 37.0f * std::sin (a), 45.0f - 37.0f * std::cos (a) });
    // Tick labels are drawn a quarter brighter than the text colour.
    const auto embedded = textAlone ("-24", makeFont (8.0f, false), EditorPalette::text.brighter (0.25f), startBox, scale);
    const auto fallback = textAlone ("-24", juce::Font (8.0f), EditorPalette::text.brighter (0.25f), startBox, scale);
    // This region holds the left label; a 2 tolerance matches the embedded face, and a gap above
    // 40 to the default font proves the two faces really differ.
    const auto region = scaled ({ 0, 64, 22, 14 }, scale);
    EXPECT_LE (test::maxDifference (drawn, embedded, region), 2);
    EXPECT_GT (test::maxDifference (drawn, fallback, region), 40);

    // The label row starts at 45 + 23 + 5 = 73; its font is 14 - 6 = 8 high.
    const juce::Rectangle<float> row (0.0f, 73.0f, 80.0f, 14.0f);
    const auto name = textAlone ("ATTACK", makeFont (8.0f, false), EditorPalette::text, row, scale);
    // The middle of the row, where "ATTACK" lies.
    EXPECT_LE (test::maxDifference (drawn, name, scaled ({ 28, 73, 24, 14 }, scale)), 2);
}

TEST_F (KnobPaint, LabelRowShowsTheValueTextFadingOutThenTheNameFadingIn)
{
    auto& k = makeKnob ({ "", "", "" }, false);
    // Turns the position 0.52 into "52 %".
    k.textFromValue = [] (float v) { return juce::String (juce::roundToInt (v * 100.0f)) + " %"; };
    setPosition (0.5f);
    const auto rowRegion = juce::Rectangle<int> (0, 73, 80, 14);
    const juce::Rectangle<float> row (0.0f, 73.0f, 80.0f, 14.0f);
    const auto font = makeFont (8.0f, false);

    juce::MouseWheelDetails notch {};
    notch.deltaY = 1.0f;
    // One notch adds 0.02 and shows the value in the label row.
    k.mouseWheelMove (test::mouseAt (k, { 40.0f, 45.0f }, {}), notch); // 0.52: the value text at full opacity
    EXPECT_LE (test::maxDifference (test::snapshot (k), textAlone ("52 %", font, EditorPalette::text, row, 1.0f), rowRegion), 2);

    // 54 ticks of hold, then 5 of the 10 fade ticks leave half opacity, alpha 128.
    for (int tick = 0; tick < 54 + 5; ++tick) // hold, then half the fade
        k.timerCallback();
    const auto halfValue = EditorPalette::text.withAlpha ((juce::uint8) 128);
    EXPECT_LE (test::maxDifference (test::snapshot (k), textAlone ("52 %", font, halfValue, row, 1.0f), rowRegion), 2);

    // 5 ticks end the fade, then 3 of 10 rising ticks give the name 0.3 x 255 = 76.5, alpha 77.
    for (int tick = 0; tick < 5 + 3; ++tick) // the rest of the fade, then three steps of the name
        k.timerCallback();
    const auto risingName = EditorPalette::text.withAlpha ((juce::uint8) 77);
    EXPECT_LE (test::maxDifference (test::snapshot (k), textAlone ("ATTACK", font, risingName, row, 1.0f), rowRegion), 2);
}

// The trim knob: seven scale lines 45 degrees apart in the tick-label colour, no ring.
TEST_F (KnobPaint, TrimKnobDrawsSevenScaleLines)
{
    // No text colour is given; the scale lines take tickLabelColour, set below.
    DetentedKnob trim (params.parameter ("inputTrim"), 0, {}, EditorPalette::trimKnobBody, 270.0f, { "-18", "0", "+18" },
                       juce::Colour());
    // The centre is (31, 42), which strongest uses.
    trim.setBounds (0, 0, 62, 84); // r = 31 - 17 = 14; lines from 17 to 21
    trim.label = "IN";
    trim.labelHeight = 12.0f;
    trim.showCentreLabel = true;
    trim.showScaleTicks = true;
    // Set after construction, so the lines must take the colour at paint time.
    trim.tickLabelColour = juce::Colour (0xff20c0f0);
    const auto drawn = test::snapshot (trim);
    test::writeSnapshot (drawn, "knob-trim-fallback");

    // Takes the strongest pixel in the 3 x 3 around a point, so thin anti-aliased lines are found
    // however their position rounds.
    const auto strongest = [&] (float degrees, float distance)
    {
        const auto a = juce::degreesToRadians (degrees);
        const auto x = 31.0f + distance * std::sin (a), y = 42.0f - distance * std::cos (a);
        juce::Colour best;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (auto c = drawn.getPixelAt ((int) x + dx, (int) y + dy); c.getAlpha() > best.getAlpha())
                    best = c;
        return best;
    };

    for (int i = 0; i <= 6; ++i)
    {
        // Seven lines at -135 + 45 i, read at 19, midway between 17 and 21.
        const auto line = strongest (-135.0f + 45.0f * (float) i, 19.0f);
        EXPECT_GT (line.getAlpha(), 150) << "line " << i;
        EXPECT_TRUE (test::closeTo (line.withAlpha ((juce::uint8) 255), trim.tickLabelColour, 12)) << "line " << i;
    }
    // -112.5 lies halfway between the first two lines.
    EXPECT_EQ (strongest (-112.5f, 19.0f).getAlpha(), 0) << "nothing between the lines";
}

} // namespace
} // namespace vorel
