/*
 * Checks the editor's lamps, the power rocker and two small buttons by drawing each widget to an
 * image and testing pixels against expected colours or against a reference drawn separately.
 * lampFrameAlone builds the reference for a lamp frame: it cuts one frame from the strip and
 * scales it into a centred square. paintButtonState calls a button's paintButton directly, so
 * hover and press states can be drawn without a real mouse. The toggle tests call mouseDown and
 * mouseUp directly. One of them wires the toggle to a bypass parameter through an attachment and
 * records the gestures a host would see.
 */
#include "WidgetTestSupport.h"
#include "support/Snapshot.h"
#include "widgets/EditorPalette.h"
#include "widgets/GrLimitLamp.h"
#include "widgets/KebabButton.h"
#include "widgets/ModeButton.h"
#include "widgets/PowerLamp.h"
#include "widgets/PowerToggle.h"

#include <gtest/gtest.h>

namespace vorel
{
namespace
{
// Rows per frame in the lamp strips. Frames are stacked top to bottom, so frame i starts at row i
// × 128; frame 15 starts at row 1920.
constexpr int lampFrameSize = 128;

/** Frame `index` of a lamp strip drawn on its own into the square of side 0.72 x min (w, h)
    centred in a w x h area, snapped outwards as the film strip snaps it. */
juce::Image lampFrameAlone (const juce::String& stripName, int index, int w, int h)
{
    const auto strip = FilmstripCacheImpl::getImage (stripName);
    // One frame is the full-width band of lampFrameSize rows starting at index × lampFrameSize.
    const auto frame = strip.getClippedImage ({ 0, index * lampFrameSize, strip.getWidth(), lampFrameSize });
    // For a 20 × 30 area the side is 0.72 × 20 = 14.4, and centring on (10, 15) gives the square
    // (2.8, 7.8, 14.4, 14.4).
    const auto side = 0.72f * (float) std::min (w, h);
    const auto square = juce::Rectangle<float> (side, side).withCentre ({ (float) w * 0.5f, (float) h * 0.5f });
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    // Fixes the scaling filter of the reference, because the per-pixel comparisons against it
    // allow a difference of only 1.
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // Flooring the origin and taking the ceiling of the side widen (2.8, 7.8, 14.4) to the
    // whole-pixel box (2, 7, 15, 15). For 16 × 16 the side is 11.52 and the box is (2, 2, 12, 12).
    g.drawImageWithin (frame, (int) std::floor (square.getX()), (int) std::floor (square.getY()), (int) std::ceil (side),
                       (int) std::ceil (side), juce::RectanglePlacement::centred | juce::RectanglePlacement::stretchToFit);
    return image;
}

//==============================================================================
TEST (PowerLamp, WithoutAStripItIsACircleBrightOrDark)
{
    // No image of this name exists, so the lamp has no strip and draws its fallback circle in the
    // given colour.
    PowerLamp lamp ("no_such_lamp.png", juce::Colour (0xff4fae78));
    lamp.setBounds (0, 0, 20, 30); // a circle 12 across centred at (10, 15)

    // The lamp starts lit, and the centre pixel must be the lit tint to within 1.
    const auto lit = test::snapshot (lamp);
    EXPECT_TRUE (test::closeTo (lit.getPixelAt (10, 15), juce::Colour (0xff6cbb8e), 1));

    // brightness is written directly and read at the next paint; at 0 the centre must be the dark
    // tint.
    lamp.brightness = 0.0f;
    const auto dark = test::snapshot (lamp);
    EXPECT_TRUE (test::closeTo (dark.getPixelAt (10, 15), juce::Colour (0xff2b5f41), 1));

    // The outline at radius 6 is the translucent dark line; outside it nothing.
    const auto edge = dark.getPixelAt (10, 9);
    // The outline is compared with the dark fill's brightness rather than a fixed colour, because
    // the translucent outline is blended over it.
    EXPECT_LT (edge.getPerceivedBrightness(), juce::Colour (0xff2b5f41).getPerceivedBrightness());
    // (10, 6) is 9 above the centre and (2, 15) is 8 left of it, both beyond radius 6, so both
    // must be fully transparent.
    EXPECT_EQ (dark.getPixelAt (10, 6).getAlpha(), 0);
    EXPECT_EQ (dark.getPixelAt (2, 15).getAlpha(), 0);
}

TEST (PowerLamp, WithItsStripItDrawsTheFrameForTheBrightness)
{
    // A square area and a taller-than-wide one, so the min (w, h) sizing and the vertical centring
    // are both exercised.
    for (auto [name, w, h] : { std::tuple ("dornak_lamp_green.png", 16, 16), std::tuple ("dornak_lamp_red.png", 20, 30) })
    {
        PowerLamp lamp (name, juce::Colour (0xff5ec24f));
        lamp.setBounds (0, 0, w, h);
        // The strip must have loaded with a positive frame height before any frame is compared.
        ASSERT_GT (lamp.filmstrip.frameHeight, 0) << name;

        // Full brightness must pick the last frame, 15, and zero brightness the first, 0.
        for (auto [brightness, frame] : { std::pair (1.0f, 15), std::pair (0.0f, 0) })
        {
            lamp.brightness = brightness;
            const auto drawn = test::snapshot (lamp);
            test::writeSnapshot (drawn, "lamp-" + juce::String (name).upToFirstOccurrenceOf (".", false, false) + "-frame-"
                                            + juce::String (frame));
            // The lamp must match the reference on every pixel to within 1. This holds only if it
            // places, snaps and scales its square exactly as lampFrameAlone does.
            EXPECT_LE (test::maxDifference (drawn, lampFrameAlone (name, frame, w, h), { 0, 0, w, h }), 1)
                << name << " " << frame;
            // cachedIndex records the frame last drawn and must follow the brightness.
            EXPECT_EQ (lamp.filmstrip.cachedIndex, frame);
        }
        // The matches above would prove nothing if frames 15 and 0 looked alike, so the two
        // references must differ clearly on average.
        EXPECT_GT (test::meanDifference (lampFrameAlone (name, 15, w, h), lampFrameAlone (name, 0, w, h), { 0, 0, w, h }), 1.0)
            << "lit and dark frames differ";
    }
}

//==============================================================================
struct GlowCase
{
    // Lamp level set before drawing, from 0 to 1.
    float level;
    // Expected alpha at (10, 6), where only the glow is drawn.
    int glowAlpha; // 0: no glow
    // Expected cachedIndex after the paint.
    int frame;
};

// Names each case by its level in gtest's output.
void PrintTo (const GlowCase& c, std::ostream* os)
{
    *os << "level " << c.level;
}

class GrLimitLampGlow : public testing::TestWithParam<GlowCase>
{
};

// A lamp 20 wide and 40 high: the glow is the ellipse (2.8, 2.8, 14.4, 34.4), the strip's square
// (2.8, 12.8, 14.4, 14.4); at (10, 6) only the glow shows.
TEST_P (GrLimitLampGlow, GlowsAndDrawsTheFrameForItsLevel)
{
    const auto [level, glowAlpha, frame] = GetParam();
    GrLimitLamp lamp;
    // A default GrLimitLamp has no strip, so the orange strip is loaded explicitly with 16 frames.
    FilmstripCacheImpl::loadFilmstrip (lamp.filmstrip, "vorel_lamp_orange.png", 16);
    lamp.setBounds (0, 0, 20, 40);
    lamp.level = level;

    const auto drawn = test::snapshot (lamp);
    test::writeSnapshot (drawn, "gr-limit-lamp-" + juce::String (frame));
    const auto glow = drawn.getPixelAt (10, 6);
    // The glow's alpha is allowed to differ by 1 for rounding.
    EXPECT_NEAR (glow.getAlpha(), glowAlpha, 1);
    if (glowAlpha > 0)
    {
        // The colour is compared at full alpha, so only its hue and shade are tested, to within 4.
        EXPECT_TRUE (test::closeTo (glow.withAlpha ((juce::uint8) 255), juce::Colour (0xffff8a1e), 4));
    }
    EXPECT_EQ (lamp.filmstrip.cachedIndex, frame);
}

// Levels 0, 0.5 and 1 must give glow alphas 0, 43 and 87 and frames 0, 7 and 15; a half level
// lands on frame 7 of 0 to 15.
INSTANTIATE_TEST_SUITE_P (Levels, GrLimitLampGlow,
                          testing::Values (GlowCase { 0.0f, 0, 0 }, GlowCase { 0.5f, 43, 7 }, GlowCase { 1.0f, 87, 15 }));

TEST (GrLimitLamp, WithoutAStripTheCircleIsFadedAndDarkenedBelowHalf)
{
    GrLimitLamp lamp; // no strip loaded
    lamp.setBounds (0, 0, 20, 20);

    // At the default level the fallback circle is a faded, darker form of the colour it shows at
    // level 1.
    EXPECT_TRUE (test::closeTo (test::snapshot (lamp).getPixelAt (10, 10), juce::Colour (0x408d4c10), 2));

    lamp.level = 1.0f;
    // At level 1 the circle is fully opaque and the same colour as the glow in the tests above.
    EXPECT_TRUE (test::closeTo (test::snapshot (lamp).getPixelAt (10, 10), juce::Colour (0xffff8a1e), 1));
}

//==============================================================================
TEST (PowerToggle, RockerSplitsIntoTwoEqualHalves)
{
    // Builds a w × h picture with the top h / 2 rows red and the rest blue, so each half can be
    // told by its colour at an edge.
    const auto rocker = [] (int w, int h)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        image.clear ({ 0, 0, w, h / 2 }, juce::Colours::red);
        image.clear ({ 0, h / 2, w, h - h / 2 }, juce::Colours::blue);
        return image;
    };

    // For 548 and for 549 rows both halves are 274 rows high, so with an odd height one row
    // belongs to neither half.
    for (auto h : { 548, 549 })
    {
        const auto [upper, lower] = PowerToggle::splitRocker (rocker (228, h));
        EXPECT_EQ (upper.getBounds(), juce::Rectangle<int> (0, 0, 228, 274));
        EXPECT_EQ (lower.getBounds(), juce::Rectangle<int> (0, 0, 228, 274));
        // The upper half's last row is still red and the lower half's first row is blue, so the
        // cut falls on the colour boundary.
        EXPECT_EQ (upper.getPixelAt (100, 273), juce::Colour (juce::Colours::red));
        EXPECT_EQ (lower.getPixelAt (100, 0), juce::Colour (juce::Colours::blue));
    }

    // A one-row picture cannot be split, and both results are null images.
    const auto [upper, lower] = PowerToggle::splitRocker (rocker (228, 1));
    EXPECT_TRUE (upper.isNull());
    EXPECT_TRUE (lower.isNull());
}

TEST (PowerToggle, ShowsTheLowerHalfWhilePoweredAndTheUpperWhileBypassed)
{
    PowerToggle toggle;
    toggle.setBounds (0, 0, 26, 30);
    ASSERT_TRUE (toggle.poweredImage.isValid());
    const auto rocker = FilmstripCacheImpl::getImage ("dornak_rocker.png");
    // The bypassed picture is the top half of the rocker image: full width, half height.
    EXPECT_EQ (toggle.bypassedImage.getBounds(), juce::Rectangle<int> (0, 0, rocker.getWidth(), rocker.getHeight() / 2));

    // Reference: a half drawn into 26 × 30, centred and keeping its aspect ratio, which is the
    // placement the toggle must use.
    const auto alone = [] (const juce::Image& half)
    {
        juce::Image image (juce::Image::ARGB, 26, 30, true);
        juce::Graphics g (image);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImageWithin (half, 0, 0, 26, 30, juce::RectanglePlacement::centred);
        return image;
    };

    const auto powered = test::snapshot (toggle);
    toggle.powered = false;
    const auto bypassed = test::snapshot (toggle);
    test::writeSnapshot (powered, "rocker-powered");
    test::writeSnapshot (bypassed, "rocker-bypassed");

    const juce::Rectangle<int> all (0, 0, 26, 30);
    EXPECT_LE (test::maxDifference (powered, alone (toggle.poweredImage), all), 1);
    EXPECT_LE (test::maxDifference (bypassed, alone (toggle.bypassedImage), all), 1);
    // Guards against both states drawing the same half.
    EXPECT_GT (test::meanDifference (powered, bypassed, all), 2.0);
}

TEST (PowerToggle, WithoutItsPictureItIsAFlatRoundedSwitch)
{
    PowerToggle toggle;
    // Emptying both pictures forces the flat fallback drawing.
    toggle.poweredImage = {};
    toggle.bypassedImage = {};
    toggle.setBounds (0, 0, 26, 30);

    EXPECT_TRUE (test::closeTo (test::snapshot (toggle).getPixelAt (13, 15), juce::Colour (0xff3a3e45), 1));
    toggle.powered = false;
    EXPECT_TRUE (test::closeTo (test::snapshot (toggle).getPixelAt (13, 15), juce::Colour (0xff17191d), 1));
    // Column 0 lies outside the rounded switch's insets, so it stays transparent.
    EXPECT_EQ (test::snapshot (toggle).getPixelAt (0, 15).getAlpha(), 0);

    toggle.setBounds (0, 0, 3, 3); // smaller than its insets: nothing negative, nothing drawn wrongly
    // Only requires that painting at this size raises no fatal failure.
    EXPECT_NO_FATAL_FAILURE (test::snapshot (toggle));
}

TEST (PowerToggle, OnlyALeftPressClicks)
{
    PowerToggle toggle;
    toggle.setBounds (0, 0, 26, 30);
    const juce::Point<float> middle (13.0f, 15.0f);

    toggle.mouseDown (test::mouseAt (toggle, middle, test::leftButton, middle)); // no onClick: nothing happens

    int clicks = 0;
    toggle.onClick = [&] { ++clicks; };
    // onClick fires on the press; the release after it must add nothing.
    toggle.mouseDown (test::mouseAt (toggle, middle, test::leftButton, middle));
    toggle.mouseUp (test::mouseAt (toggle, middle, test::leftButton, middle));
    EXPECT_EQ (clicks, 1) << "once per press, never on release";

    toggle.mouseDown (test::mouseAt (toggle, middle, test::rightButton, middle));
    // A middle press is made with the middle-button modifier alone.
    toggle.mouseDown (test::mouseAt (toggle, middle, juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier), middle));
    EXPECT_EQ (clicks, 1) << "a right or middle press does not switch";
}

// Wired as the editor wires it: the click flips bypass as one complete gesture. A right-click
// (the popup-menu click) must leave the plug-in running.
TEST (PowerToggle, RightClickDoesNotBypassThePlugIn)
{
    test::ProcessorParameters params;
    auto& bypass = params.parameter ("bypass");
    PowerToggle toggle;
    toggle.setBounds (0, 0, 26, 30);
    // Maps the parameter onto the toggle: a bypass value below 0.5 means powered.
    juce::ParameterAttachment attachment (bypass, [&] (float v) { toggle.powered = v < 0.5f; });
    // Sets powered from the starting bypass value before any click, so the first click flips from
    // the true state.
    attachment.sendInitialUpdate();
    // While powered a click sets bypass to 1, otherwise to 0, as one begin, value, end gesture.
    toggle.onClick = [&] { attachment.setValueAsCompleteGesture (toggle.powered ? 1.0f : 0.0f); };
    test::GestureRecorder host (bypass);
    const juce::Point<float> middle (13.0f, 15.0f);

    toggle.mouseDown (test::mouseAt (toggle, middle, test::rightButton, middle));
    EXPECT_LT (bypass.getValue(), 0.5f);
    // A right press must change nothing and reach the host not at all.
    EXPECT_TRUE (host.calls.empty());

    toggle.mouseDown (test::mouseAt (toggle, middle, test::leftButton, middle));
    EXPECT_GE (bypass.getValue(), 0.5f);
    EXPECT_FALSE (toggle.powered);
    EXPECT_EQ (host.calls, (std::vector<juce::String> { "begin", "value", "end" }));

    // A second left press returns bypass below 0.5 and the toggle to powered.
    toggle.mouseDown (test::mouseAt (toggle, middle, test::leftButton, middle));
    EXPECT_LT (bypass.getValue(), 0.5f);
    EXPECT_TRUE (toggle.powered);
}

//==============================================================================
juce::Image paintButtonState (juce::Button& button, bool highlighted, bool down)
{
    // A transparent canvas of the button's size. A button that is neither kind is returned blank.
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    if (auto* kebab = dynamic_cast<KebabButton*> (&button))
        kebab->paintButton (g, highlighted, down);
    else if (auto* mode = dynamic_cast<ModeButton*> (&button))
        mode->paintButton (g, highlighted, down);
    return image;
}

TEST (KebabButton, ThreeDotsAndAFillOnHoverAndPress)
{
    KebabButton kebab;
    kebab.setBounds (0, 0, 24, 24);

    struct State
    {
        // Hover and press flags passed to paintButton, with the fill alpha expected at (4, 4).
        bool highlighted, down;
        int fillAlpha;
    };
    // Idle has no fill, hover gives 46, and any press gives 76 whether hovered or not, so the
    // press fill wins over hover.
    for (const auto& [highlighted, down, fillAlpha] :
         { State { false, false, 0 }, State { true, false, 46 }, State { false, true, 76 }, State { true, true, 76 } })
    {
        const auto image = paintButtonState (kebab, highlighted, down);
        const auto fill = image.getPixelAt (4, 4);
        EXPECT_EQ (fill.getAlpha(), fillAlpha) << highlighted << down;
        if (fillAlpha > 0)
        {
            EXPECT_TRUE (test::closeTo (fill.withAlpha ((juce::uint8) 255), EditorPalette::accent, 3));
        }

        for (auto dotY : { 12.0f - 5.2f, 12.0f, 12.0f + 5.2f }) // dot centres 5.2 apart
            EXPECT_TRUE (test::closeTo (image.getPixelAt (12, (int) dotY), EditorPalette::text, 40)) << dotY;
        // A point below the third dot must not be in the text colour.
        EXPECT_FALSE (test::closeTo (image.getPixelAt (12, 21), EditorPalette::text, 40)) << "no fourth dot";
    }
}

TEST (ModeButton, CornerAndTextFollowTheHeight)
{
    // The corner is 0.15 × 20 but 0.18 × 12, so it is not a fixed fraction of the height.
    EXPECT_FLOAT_EQ (ModeButton::cornerFor (20.0f), 3.0f);
    EXPECT_FLOAT_EQ (ModeButton::cornerFor (12.0f), 2.16f);
    // The font height grows with the button's height but less than proportionally: 10 of 20, 11.04
    // of 24, 13 of 40.
    EXPECT_FLOAT_EQ (ModeButton::fontHeightFor (20.0f), 10.0f);
    EXPECT_FLOAT_EQ (ModeButton::fontHeightFor (24.0f), 11.04f);
    EXPECT_FLOAT_EQ (ModeButton::fontHeightFor (40.0f), 13.0f);
}

TEST (ModeButton, TextColourFollowsHoverAndEnablement)
{
    ModeButton mode;
    mode.setBounds (0, 0, 120, 24);
    mode.setButtonText ("Stereo");

    // Glyph stems are wide enough for some pixels to be wholly in the text's colour.
    const auto pixelsNear = [] (const juce::Image& image, juce::Colour colour)
    {
        // Counts pixels within 6 of the colour over all 24 rows and columns 10 to 101, the text's
        // area left of the chevron.
        int count = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 10; x < 102; ++x)
                count += test::closeTo (image.getPixelAt (x, y), colour, 6) ? 1 : 0;
        return count;
    };

    const auto idle = paintButtonState (mode, false, false);
    const auto hover = paintButtonState (mode, true, false);
    test::writeSnapshot (idle, "mode-button-idle");
    test::writeSnapshot (hover, "mode-button-hover");
    // Idle text is in the text colour with no accent pixels; on hover it is the reverse.
    EXPECT_GT (pixelsNear (idle, EditorPalette::text), 5);
    EXPECT_EQ (pixelsNear (idle, EditorPalette::accent), 0);
    EXPECT_GT (pixelsNear (hover, EditorPalette::accent), 5);
    EXPECT_EQ (pixelsNear (hover, EditorPalette::text), 0);

    mode.setEnabled (false);
    // Drawn highlighted while disabled, so the dim colour must override the hover accent.
    const auto disabled = paintButtonState (mode, true, false);
    EXPECT_GT (pixelsNear (disabled, EditorPalette::textDim), 5);
    EXPECT_EQ (pixelsNear (disabled, EditorPalette::accent), 0) << "disabled wins over hover";

    // The chevron's middle point at (w - 12, h/2 + 2.5).
    EXPECT_TRUE (test::closeTo (idle.getPixelAt (108, 14), EditorPalette::textDim, 40));
}

TEST (ModeButton, ALongNameEndsBeforeTheChevron)
{
    ModeButton mode;
    // A 60-wide button with far more text than fits, so the text has to stop short of the chevron.
    mode.setBounds (0, 0, 60, 24);
    mode.setButtonText ("Summed S/C with a very long name");
    const auto image = paintButtonState (mode, false, false);
    test::writeSnapshot (image, "mode-button-long");

    // Nothing bright between the text's box (ending at x 42) and the chevron (from x 44).
    for (int y = 2; y < 22; ++y)
        EXPECT_LT (image.getPixelAt (43, y).getPerceivedBrightness(), 0.45f) << y;
}

} // namespace
} // namespace vorel
