/*
 * Draws the whole editor headless and checks the pixels and the shared filmstrip cache it leaves
 * behind. The checks cover panels per revision, which panel and knob and lamp frames get decoded,
 * the bypass veil, the cached scaled panel and the rail labels' typeface. Each test opens an
 * editor through the fixture's open(), renders it with snapshot(), and compares average colours or
 * pixel differences over window rectangles against fixed tolerances. Parameters and the UI scale
 * are set before open(). A later change is followed by tick() or applyUiScale() where the editor
 * needs one to pick it up.
 */
#include "editor/EditorTestSupport.h"

#include "resources/FilmstripCache.h"
#include "support/GlyphRun.h"
#include "support/Snapshot.h"
#include "widgets/EditorFonts.h"
#include "widgets/EditorPalette.h"

namespace vorel::test
{
namespace
{
/** A rectangle in design units as window pixels at the editor's scale. */
juce::Rectangle<int> toWindow (const VorelEditor& e, juce::Rectangle<int> design)
{
    // Scales the float rectangle, then takes the smallest integer rectangle holding it, so
    // fractional edges round outward: at scale 1.25 the header sample {200, 2, 100, 10} becomes
    // {250, 2.5, 125, 12.5} and then {250, 2, 125, 13}.
    return design.toFloat().transformedBy (juce::AffineTransform::scale (e.getAppliedScale())).getSmallestIntegerContainer();
}

float brightness (juce::Colour c)
{
    // Unweighted mean of the three channels in 0..1, alpha ignored: pure red gives 1/3, white
    // gives 1.
    return (c.getFloatRed() + c.getFloatGreen() + c.getFloatBlue()) / 3.0f;
}

//==============================================================================
// The whole editor drawn headless, per revision, with one and two strips: written to the
// snapshot folder for people to look at.
class EditorPanels : public EditorFixture, public ::testing::WithParamInterface<int>
{
};

TEST_P (EditorPanels, EachRevisionDrawsItsPanelAndPlates)
{
    const auto revision = GetParam();
    // Set before open() so the editor opens in this revision rather than switching into it.
    parameters.set ("revision", (float) revision);
    auto& two = open (2);
    const auto image = snapshot (two);
    writeSnapshot (image, "editor-two-strips-rev" + juce::String (revision));

    // At the default scale two strips give 930 by 730 window pixels; the one-strip check below
    // expects 570 wide.
    ASSERT_EQ (image.getWidth(), 930);
    ASSERT_EQ (image.getHeight(), 730);
    EXPECT_TRUE (closeTo (averageColour (image, toWindow (two, { 200, 2, 100, 10 })), EditorPalette::headerBackground, 2))
        << "header band";

    // The plates' outline: dark on Rev A and Rev H, light on the others. Compare the outline's
    // pixels with the panel just inside it.
    const auto plate = two.getPlateBounds (0);
    // The outline row lies 8 design units below the plate's top and the inside row 4 units lower,
    // both over the same 40 columns, so only the outline differs between them.
    const auto outlineRow = toWindow (two, { plate.getX() + 60, plate.getY() + 8, 40, 1 });
    const auto inside = toWindow (two, { plate.getX() + 60, plate.getY() + 12, 40, 1 });
    const auto darker = brightness (averageColour (image, outlineRow)) < brightness (averageColour (image, inside));
    EXPECT_EQ (darker, revision == 0 || revision == 4);

    // Destroys the first editor before the second is built; assigning through open() alone would
    // construct the new one while the old still exists.
    editor.reset();
    auto& one = open (1);
    const auto narrow = snapshot (one);
    writeSnapshot (narrow, "editor-one-strip-rev" + juce::String (revision));
    EXPECT_EQ (narrow.getWidth(), 570);
}

// Range's end is exclusive: revisions 0 to 4.
INSTANTIATE_TEST_SUITE_P (FiveRevisions, EditorPanels, ::testing::Range (0, 5));

//==============================================================================
// The first editor of a process decodes only what it draws: the one panel of its revision and
// width, and of the knob and lamp strips only the frames shown, as large as its scale draws them.
using EditorImages = EditorFixture;

/** Every knob frame the cache holds, by strip: the frames' names ("name@2#74"). */
juce::StringArray heldKnobFrames (const FilmstripCacheImpl& cache)
{
    // Matching by prefix catches both a whole strip held under its file name and its per-frame
    // entries such as "name@2#74".
    auto names = cache.namesStartingWith ("vorel_knob_silver.png");
    names.addArray (cache.namesStartingWith ("tavil_knob_white.png"));
    return names;
}

TEST_F (EditorImages, DecodesOnlyThePanelShownAndTheKnobFramesShownAtTheScaleDrawn)
{
    // The cache is shared by the whole process, so panels decoded by earlier tests may already be
    // held; heldBefore records them and only new entries are judged.
    const auto cache = getSharedFilmstripCache();
    juce::StringArray watched;
    for (auto width : { "narrow", "wide" })
        for (auto suffix : { "", "_reva", "_revae", "_revf", "_revh" })
            watched.add (juce::String ("vorel_panel_bg_") + width + suffix + ".png");

    juce::StringArray heldBefore;
    for (const auto& name : watched)
        if (cache->holds (name))
            heldBefore.add (name);

    // Compares the watched panels held now but not at the start with the expected names minus
    // those already held before. Both lists are sorted and joined into one string, so a failure
    // prints both sets side by side.
    const auto expectNewlyHeld = [&] (juce::StringArray expected)
    {
        for (const auto& name : heldBefore)
            expected.removeString (name);
        expected.sort (false);
        juce::StringArray held;
        for (const auto& name : watched)
            if (cache->holds (name) && ! heldBefore.contains (name))
                held.add (name);
        held.sort (false);
        EXPECT_EQ (held.joinIntoString (" "), expected.joinIntoString (" "));
    };

    parameters.set ("revision", 1.0f); // "Rev AE"
    auto& e = open (2);
    // Opening alone decodes no panel; only painting does.
    expectNewlyHeld ({});

    snapshot (e);
    // Only the wide panel of Rev AE is new: neither the narrow panels nor other revisions are
    // touched.
    expectNewlyHeld ({ "vorel_panel_bg_wide_revae.png" });

    // Knobs at rest share their frames: a handful, each halved once (100 %), never a whole strip.
    const auto frames = heldKnobFrames (*cache);
    // At 100 % every held knob entry carries "@2#", a frame decoded at half size; the upper bound
    // of 24 keeps the count well short of a whole strip.
    EXPECT_GE (frames.size(), 2);
    EXPECT_LE (frames.size(), 24);
    for (const auto& name : frames)
        EXPECT_TRUE (name.contains ("@2#")) << name;

    // The lamps decode only the brightness steps they show.
    EXPECT_LE (cache->namesStartingWith ("dornak_lamp_green.png").size(), 2);
    // The lamp strips must never be held whole, only as separate frame entries.
    EXPECT_FALSE (cache->holds ("dornak_lamp_green.png"));
    EXPECT_FALSE (cache->holds ("vorel_lamp_orange.png"));

    parameters.set ("revision", 3.0f); // "Rev F"
    snapshot (e);
    // The list is cumulative against the start, so the Rev AE panel from the first paint stays in
    // it next to the newly drawn Rev F panel.
    expectNewlyHeld ({ "vorel_panel_bg_wide_revae.png", "vorel_panel_bg_wide_revf.png" });
}

TEST_F (EditorImages, AtTwoHundredPercentKnobsDrawFramesAtThePicturesSize)
{
    // Stored before open() so the editor opens at 200 %.
    processor().options.uiScale.store (200);
    auto& e = open (2);
    snapshot (e);

    const auto cache = getSharedFilmstripCache();
    const auto frames = heldKnobFrames (*cache);
    EXPECT_GE (frames.size(), 2);
    for (const auto& name : frames)
        EXPECT_TRUE (name.contains (".png#")) << name;
}

//==============================================================================
using EditorPower = EditorFixture;

TEST_F (EditorPower, BypassDarkensLampsMetersAndStripsAndPowerReturnsThem)
{
    auto& e = open (2);
    const auto powered = snapshot (e);
    // The strip area in design units, below the 56-unit header band.
    const auto stripArea = toWindow (e, { 12, 68, 576, 504 });

    parameters.set ("bypass", 1.0f);
    // Checked straight after the parameter change with no tick, so the editor must follow bypass
    // at once.
    EXPECT_FALSE (e.isPowered());
    EXPECT_FALSE (e.getPowerToggle().powered);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (e.getRailLamp (i)->brightness, 0.0f);
    EXPECT_FALSE (e.getDisplay()->isPowered());
    EXPECT_FALSE (e.getBarMeters()->isPowered());
    EXPECT_FALSE (e.getStrip (0).vuMeter->lit);
    EXPECT_FALSE (e.getStrip (1).vuMeter->lit);

    const auto bypassed = snapshot (e);
    writeSnapshot (bypassed, "editor-two-strips-bypassed");
    // The bypassed strips must come out below 70 % of their powered brightness.
    EXPECT_LT (brightness (averageColour (bypassed, stripArea)), 0.7f * brightness (averageColour (powered, stripArea)))
        << "the veil lies over the strips";

    // The header is not veiled.
    const auto header = toWindow (e, { 0, 0, 744, 56 });
    EXPECT_TRUE (closeTo (averageColour (bypassed, header), averageColour (powered, header), 2));

    parameters.set ("bypass", 0.0f);
    EXPECT_TRUE (e.isPowered());
    EXPECT_EQ (e.getRailLamp (0)->brightness, 1.0f);
    EXPECT_TRUE (e.getStrip (1).vuMeter->lit);
    EXPECT_TRUE (e.getDisplay()->isPowered());
    // Power returns the picture to within a mean difference of 0.5 of the first snapshot, so
    // nothing of the veil stays behind.
    EXPECT_LT (meanDifference (snapshot (e), powered, powered.getBounds()), 0.5);
}

TEST_F (EditorPower, HalfOrMoreCountsAsBypassed)
{
    auto& e = open (2);
    // 0.5 exactly counts as bypassed; 0.49 does not.
    e.onBypassChanged (0.5f);
    EXPECT_FALSE (e.isPowered());
    e.onBypassChanged (0.49f);
    EXPECT_TRUE (e.isPowered());
}

TEST_F (EditorPower, TheEditorOpensInTheBypassStateItFinds)
{
    parameters.set ("bypass", 1.0f);
    auto& e = open (1);
    EXPECT_FALSE (e.isPowered());
    EXPECT_EQ (e.getRailLamp (2)->brightness, 0.0f);
}

TEST_F (EditorPower, TheRockerTogglesBypassInOneGestureEachClick)
{
    auto& e = open (2);
    auto& bypass = parameters.parameter ("bypass");
    // Records the begin, value and end calls the parameter receives, in order.
    GestureRecorder recorder (bypass);

    e.getPowerToggle().mouseDown (mouseAt (e.getPowerToggle(), { 10.0f, 10.0f }));
    EXPECT_EQ (bypass.getValue(), 1.0f);
    EXPECT_FALSE (e.isPowered());
    e.getPowerToggle().mouseDown (mouseAt (e.getPowerToggle(), { 10.0f, 10.0f }));
    EXPECT_EQ (bypass.getValue(), 0.0f);
    // Two clicks give two complete gestures, one per click, with no gesture left open between
    // them.
    EXPECT_EQ ((std::vector<juce::String> { "begin", "value", "end", "begin", "value", "end" }), recorder.calls);
}

//==============================================================================
using EditorPainting = EditorFixture;

TEST_F (EditorPainting, OffScreenARepaintInsideTheGlassStillDrawsThePanel)
{
    auto& e = open (2);
    // The meter's glass is a separate window layer; a null layer would leave nothing to test,
    // hence ASSERT rather than EXPECT.
    auto* layer = e.getStrip (0).vuMeter->getWindowLayer();
    ASSERT_NE (layer, nullptr);

    // Without a window the meter is not showing, so the panel is drawn: a snapshot never lacks its
    // background. (The window tests check the early exit on a showing window.)
    const auto glass = e.getLocalArea (layer, layer->getLocalBounds());
    // The glass, in editor coordinates, must lie inside the meter's bounds scaled to window
    // pixels.
    EXPECT_TRUE (toWindow (e, e.getStrip (0).vuMeter->getBounds()).contains (glass));

    juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
    {
        juce::Graphics g (image);
        // Clipping to the glass inset by 2 keeps edge pixels from rounding out of the measurement.
        g.reduceClipRegion (glass.reduced (2));
        e.paint (g);
    }
    // The image starts fully transparent, so any alpha inside the clip proves the editor painted
    // there.
    EXPECT_GT (averageColour (image, glass.reduced (2)).getAlpha(), 0) << "not showing: the panel is drawn";
}

TEST_F (EditorPainting, ChannelLettersFollowTheStereoMode)
{
    auto& e = open (2);
    const auto letters = toWindow (e, { 12, 555, 576, 14 });
    const auto stereo = snapshot (e);
    parameters.set ("stereoMode", 1.0f);
    // The letters follow the stereo mode only after a timer tick.
    tick();
    const auto dualMono = snapshot (e);
    // A maximum difference under 3 means the L and R letters look the same in stereo and Dual
    // Mono.
    EXPECT_LT (maxDifference (stereo, dualMono, letters), 3) << "L and R also in Dual Mono";

    parameters.set ("stereoMode", 2.0f);
    tick();
    const auto midSide = snapshot (e);
    writeSnapshot (midSide, "editor-two-strips-mid-side");
    EXPECT_GT (maxDifference (stereo, midSide, letters), 60) << "M and S";
}

TEST_F (EditorPainting, DoubleScaleDrawsTheSamePictureLarger)
{
    processor().options.uiScale.store (200);
    auto& e = open (2);
    const auto large = snapshot (e);
    // 1860 is twice the 930 of 100 %.
    ASSERT_EQ (large.getWidth(), 1860);
    writeSnapshot (large, "editor-two-strips-scale-200");

    processor().options.uiScale.store (100);
    // Storing the scale alone changes nothing; applyUiScale() makes the open editor take it up.
    e.applyUiScale();
    const auto small = snapshot (e);
    const auto rescaled = large.rescaled (small.getWidth(), small.getHeight(), juce::Graphics::highResamplingQuality);
    // The large picture scaled down must match the small one to a mean difference under 12, which
    // leaves room for resampling.
    EXPECT_LT (meanDifference (rescaled, small, small.getBounds()), 12.0);
}

// The panel is drawn scaled at the first paint of a size, resampled once at the next and copied
// at every paint after. The copy is made again when the scale, the revision or the channel layout
// changes, and what every paint paints is what the renderer's scaled draw of the panel paints,
// pixel for pixel.
TEST_F (EditorPainting, PanelIsResampledOncePerScaleAndPaintsWhatTheScaledDrawPaints)
{
    struct Step
    {
        int uiScale, revision, channels;
        const char* panel;
        juce::Rectangle<int> copy; // the copy's window pixels
    };

    // With a null reference the lambda paints the editor's own panel. Otherwise it draws the named
    // picture stretched over the design area from y 56 to 584 with high-quality resampling, under
    // the same scale: the scaled draw every paint is held to.
    const auto paintPanel = [] (VorelEditor& e, const char* reference)
    {
        juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (EditorPalette::editorBackground);
        g.addTransform (juce::AffineTransform::scale (e.getAppliedScale()));
        if (reference == nullptr)
        {
            e.paintPanel (g);
            return image;
        }
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (FilmstripCacheImpl::getImage (reference),
                     juce::Rectangle<float> (0.0f, 56.0f, (float) e.getDesignWidth(), 528.0f),
                     juce::RectanglePlacement::stretchToFit, false);
        return image;
    };

    open (2);
    const void* previousCopy = nullptr;
    // Each row changes the scale, the revision or the channel layout from the row before, so every
    // row must remake the copy. The copy rectangles are the design area {0, 56, width, 528} at the
    // applied scale: at 100 % that is 1.25, giving {0, 70, 930, 660}. At 125 % it is 1.5625,
    // giving 87.5 and 1162.5, which the expected {0, 87, 1162, 825} takes down to whole pixels.
    for (const auto& step : { Step { 100, 4, 2, "vorel_panel_bg_wide_revh.png", { 0, 70, 930, 660 } },
                              Step { 200, 4, 2, "vorel_panel_bg_wide_revh.png", { 0, 140, 1860, 1320 } },
                              Step { 200, 0, 2, "vorel_panel_bg_wide_reva.png", { 0, 140, 1860, 1320 } },
                              Step { 125, 0, 2, "vorel_panel_bg_wide_reva.png", { 0, 87, 1162, 825 } },
                              Step { 100, 2, 1, "vorel_panel_bg_narrow.png", { 0, 70, 570, 660 } } })
    {
        SCOPED_TRACE (juce::String (step.uiScale) + " % " + step.panel);
        parameters.set ("revision", (float) step.revision);
        processor().options.uiScale.store (step.uiScale);
        // A new channel count needs a new editor, which also starts without a copy; otherwise
        // applyUiScale() picks up the stored scale and revision on the same editor.
        if (step.channels != (editor->hasTwoStrips() ? 2 : 1))
            open (step.channels);
        else
            editor->applyUiScale();

        const auto reference = paintPanel (*editor, step.panel);
        const auto first = paintPanel (*editor, nullptr);
        // After the first paint at a size no copy exists yet, and that paint must still match the
        // reference exactly.
        EXPECT_FALSE (editor->getScaledPanel().isValid()) << "the first paint at a size draws scaled";
        EXPECT_EQ (maxDifference (first, reference, first.getBounds()), 0);

        const auto second = paintPanel (*editor, nullptr);
        const auto& copy = editor->getScaledPanel();
        ASSERT_TRUE (copy.isValid());
        EXPECT_EQ (copy.image.getBounds() + copy.origin, step.copy);
        // Compares pixel buffers by address: a new buffer proves the copy was made again.
        EXPECT_NE (copy.image.getPixelData(), previousCopy) << "made again";
        EXPECT_EQ (maxDifference (second, reference, second.getBounds()), 0);

        previousCopy = copy.image.getPixelData();
        const auto third = paintPanel (*editor, nullptr);
        // The same buffer after a third paint proves the copy is reused while nothing changes.
        EXPECT_EQ (editor->getScaledPanel().image.getPixelData(), previousCopy) << "kept while nothing changed";
        EXPECT_EQ (maxDifference (third, reference, third.getBounds()), 0);
    }
}

//==============================================================================
// The power-rail labels are set in the embedded bold sans, not whatever sans the system has.
TEST (RailLabelFace, IsTheEmbeddedBoldSans)
{
    const auto font = makeLabelFont (8.5f);
    ASSERT_NE (font.getTypefacePtr(), nullptr);
    EXPECT_EQ (font.getTypefacePtr()->getName(), "Liberation Sans");
    EXPECT_EQ (font.getTypefacePtr()->getStyle(), "Bold");
    EXPECT_FLOAT_EQ (font.getHeight(), 8.5f);
}

TEST_F (EditorPainting, RailLabelsAreDrawnInTheEmbeddedBoldSans)
{
    processor().options.uiScale.store (200);
    auto& e = open (2);
    const auto picture = snapshot (e);
    const auto s = e.getAppliedScale();
    // The rail labels sit right of x 588 in design units, one row per label 19 units apart. For
    // the -16V row at 200 % (applied scale 2.5), design {597, 518, 29, 14} becomes window {1492,
    // 1295, 73, 35}.
    const auto column = 588;
    const juce::StringArray labels { "+48V", "+16V", "-16V" };

    for (int j = 0; j < labels.size(); ++j)
    {
        const auto region = toWindow (e, { column + 37 - 28, 506 + 19 * j - 7, 29, 14 });
        // The region's top-left pixel is taken as the bare panel colour behind the ink.
        const auto background = picture.getPixelAt (region.getX(), region.getY());
        const auto embedded =
            inkOverlap (picture, region, EditorPalette::text, background, lineOfText (makeLabelFont (8.5f * s), labels[j]));
        const auto regular =
            inkOverlap (picture, region, EditorPalette::text, background, lineOfText (makeFont (8.5f * s, false), labels[j]));
        const auto system = inkOverlap (picture, region, EditorPalette::text, background,
                                        lineOfText (juce::Font (8.5f * s, juce::Font::plain), labels[j]));
        EXPECT_GT (embedded, 0.6) << labels[j];
        // The embedded face must beat the better of the two other faces by more than 0.1, not
        // merely score high, so a similar sans cannot pass.
        EXPECT_GT (embedded - juce::jmax (regular, system), 0.1)
            << labels[j] << ": embedded " << embedded << ", editor's regular " << regular << ", system " << system;
    }
}

} // namespace
} // namespace vorel::test
