#include "WidgetTestSupport.h"
#include "resources/FilmstripCache.h"
#include "support/Snapshot.h"
#include "widgets/EditorPalette.h"
#include "widgets/VorelButtonBank.h"

#include <gtest/gtest.h>

namespace vorel
{
namespace
{
/** The ratio bank of a strip, bound to the processor's "ratio" choice the way the strip builder
    binds it: every click is one complete gesture. */
struct RatioButtons
{
    explicit RatioButtons (bool labelsOnRight = false, int allValue = -1)
        : choice (dynamic_cast<vorel::ChoiceParameter&> (params.parameter ("ratio"))),
          bank (
              { "ALL", "20", "12", "8", "4" }, { 4, 3, 2, 1, 0 }, [this] { return choice.getIndex(); },
              [this] (int index)
              {
                  ++setterCalls;
                  choice.beginChangeGesture();
                  choice.setValueNotifyingHost (choice.convertTo0to1 ((float) index));
                  choice.endChangeGesture();
              },
              allValue, labelsOnRight)
    {
        bank.setBounds (0, 0, 52, 165);
        bank.setTitle ("RATIO");
    }

    void clickAt (float y, juce::ModifierKeys mods = test::leftButton)
    {
        const juce::Point<float> at (26.0f, y);
        bank.mouseDown (test::mouseAt (bank, at, mods, at));
    }

    test::ProcessorParameters params;
    vorel::ChoiceParameter& choice;
    int setterCalls = 0;
    VorelButtonBank bank;
};

TEST (ButtonBank, GeometryOfTheEditorsBanks)
{
    RatioButtons ratio (false);
    const auto left = ratio.bank.geometry();
    EXPECT_EQ (left.titleHeight, 15);
    EXPECT_EQ (left.rowsHeight, 148);
    EXPECT_FLOAT_EQ (left.rowHeight, 29.6f); // a fraction, not 148 / 5 = 29
    EXPECT_EQ (left.labelWidth, 24);
    EXPECT_EQ (left.slotX, 24);
    EXPECT_EQ (left.slotWidth, 26);
    EXPECT_EQ (left.labelX, 0);
    EXPECT_EQ (left.x0, 0);

    RatioButtons revision (true);
    const auto right = revision.bank.geometry();
    EXPECT_EQ (right.slotX, 2);
    EXPECT_EQ (right.slotWidth, 26);
    EXPECT_EQ (right.labelX, 28);
    EXPECT_EQ (right.x0, 2);
}

struct ClickCase
{
    float y;
    int row;
};

void PrintTo (const ClickCase& c, std::ostream* os)
{
    *os << "y " << c.y;
}

class ButtonBankRows : public testing::TestWithParam<ClickCase>
{
};

TEST_P (ButtonBankRows, AClickPicksTheRowAtItsHeight)
{
    RatioButtons ratio;
    EXPECT_EQ (ratio.bank.rowAt (GetParam().y), GetParam().row);
}

// 132 lies in row 3 (15 + 3 x 29.6 = 103.8 to 133.4); with rows of 29 it would fall in row 4.
INSTANTIATE_TEST_SUITE_P (RatioBank, ButtonBankRows,
                          testing::Values (ClickCase { 16.0f, 0 }, ClickCase { 5.0f, 0 }, ClickCase { 0.0f, 0 },
                                           ClickCase { 60.0f, 1 }, ClickCase { 74.0f, 1 }, ClickCase { 74.3f, 2 },
                                           ClickCase { 132.0f, 3 }, ClickCase { 160.0f, 4 }, ClickCase { 400.0f, 4 },
                                           ClickCase { -30.0f, 0 }));

TEST (ButtonBank, ClickSetsTheRowsValueInOneGesture)
{
    RatioButtons ratio;
    test::GestureRecorder host (ratio.choice);

    ratio.clickAt (60.0f); // "20"
    EXPECT_EQ (ratio.choice.getIndex(), 3);
    EXPECT_EQ (host.calls, (std::vector<juce::String> { "begin", "value", "end" }));

    ratio.clickAt (16.0f); // "ALL"
    EXPECT_EQ (ratio.choice.getIndex(), 4);
    ratio.clickAt (160.0f); // "4"
    EXPECT_EQ (ratio.choice.getIndex(), 0);
    EXPECT_EQ (host.count ("begin"), 3);
    EXPECT_EQ (host.count ("end"), 3);
}

TEST (ButtonBank, RightClickChangesNothing)
{
    RatioButtons ratio;
    ratio.clickAt (60.0f);
    test::GestureRecorder host (ratio.choice);

    ratio.clickAt (160.0f, test::rightButton);
    ratio.clickAt (16.0f, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::ctrlModifier));

    EXPECT_EQ (ratio.choice.getIndex(), 3);
    EXPECT_EQ (ratio.setterCalls, 1);
    EXPECT_TRUE (host.calls.empty());
}

TEST (ButtonBank, CtrlClickSelectsTheAllValueOnlyWhenThereIsOne)
{
    RatioButtons withoutAll;
    withoutAll.clickAt (100.0f, test::ctrlLeft); // row 2, "12"
    EXPECT_EQ (withoutAll.choice.getIndex(), 2);

    RatioButtons withAll (false, 4);
    withAll.clickAt (160.0f, test::ctrlLeft);
    EXPECT_EQ (withAll.choice.getIndex(), 4);
}

TEST (ButtonBank, NoSetterNoRoomNoClick)
{
    VorelButtonBank noSetter ({ "A", "B" }, { 0, 1 }, {}, {}, -1, true);
    noSetter.setBounds (0, 0, 52, 165);
    const juce::Point<float> at (20.0f, 80.0f);
    EXPECT_NO_FATAL_FAILURE (noSetter.mouseDown (test::mouseAt (noSetter, at, test::leftButton, at)));

    // With its title the bank 16 high has 14 - 14 = 0 units for rows: clicks pick nothing and
    // nothing divides by zero.
    for (auto height : { 0, 1, 2, 16 })
    {
        RatioButtons ratio;
        ratio.bank.setBounds (0, 0, 52, height);
        EXPECT_EQ (ratio.bank.rowAt (1.0f), -1) << height;
        ratio.clickAt (1.0f);
        ratio.clickAt (0.0f);
        EXPECT_EQ (ratio.setterCalls, 0) << height;
        EXPECT_NO_FATAL_FAILURE (test::snapshot (ratio.bank)) << height;
    }
}

//==============================================================================
/** Mean colour of the middle of row i's button (the slot column starts at 24 with the labels on
    the left, at 2 with them on the right). */
juce::Colour buttonColour (const juce::Image& image, int row, int slotX = 24)
{
    const auto top = 15.0f + 29.6f * (float) row;
    return test::averageColour (image, { slotX + 6, juce::roundToInt (top + 8.0f), 16, 12 });
}

TEST (ButtonBank, LightsTheRowOfTheCurrentValueAtEveryPaint)
{
    RatioButtons ratio;
    ratio.params.set ("ratio", 2.0f); // "12", row 2
    const auto first = test::snapshot (ratio.bank);
    test::writeSnapshot (first, "bank-ratio-12");

    const auto released = buttonColour (first, 0);
    const auto pressed = buttonColour (first, 2);
    EXPECT_FALSE (test::closeTo (pressed, released, 40)) << "the pressed picture lights the row";
    for (int row : { 1, 3, 4 })
        EXPECT_TRUE (test::closeTo (buttonColour (first, row), released, 6)) << row;

    // A change made elsewhere (automation, a preset) shows at the next paint: no listener needed.
    ratio.params.set ("ratio", 0.0f);
    const auto next = test::snapshot (ratio.bank);
    EXPECT_TRUE (test::closeTo (buttonColour (next, 2), released, 6));
    EXPECT_TRUE (test::closeTo (buttonColour (next, 4), pressed, 6));
}

TEST (ButtonBank, AValueNoRowHoldsLightsNoRow)
{
    VorelButtonBank bank (
        { "A", "AE", "LN", "F", "H" }, { 0, 1, 2, 3, 4 }, [] { return 7; }, {}, -1, true);
    bank.setBounds (0, 0, 52, 165);
    bank.setTitle ("REVISION");
    const auto image = test::snapshot (bank);
    for (int row = 1; row < 5; ++row)
        EXPECT_TRUE (test::closeTo (buttonColour (image, row, 2), buttonColour (image, 0, 2), 6)) << row;
    VorelButtonBank firstLit (
        { "A", "AE", "LN", "F", "H" }, { 0, 1, 2, 3, 4 }, [] { return 0; }, {}, -1, true);
    firstLit.setBounds (0, 0, 52, 165);
    firstLit.setTitle ("REVISION");
    EXPECT_FALSE (test::closeTo (buttonColour (test::snapshot (firstLit), 0, 2), buttonColour (image, 0, 2), 40))
        << "and all of them are unlit";

    // The all value lights every row.
    VorelButtonBank allLit (
        { "A", "B", "C" }, { 0, 1, 2 }, [] { return 9; }, {}, 9, false);
    VorelButtonBank noneLit (
        { "A", "B", "C" }, { 0, 1, 2 }, [] { return 5; }, {}, 9, false);
    allLit.setBounds (0, 0, 52, 165);
    noneLit.setBounds (0, 0, 52, 165);
    const auto lit = test::snapshot (allLit);
    const auto unlit = test::snapshot (noneLit);
    for (auto y : { 30, 80, 130 })
        EXPECT_FALSE (
            test::closeTo (test::averageColour (lit, { 30, y, 16, 12 }), test::averageColour (unlit, { 30, y, 16, 12 }), 40))
            << y;
}

TEST (ButtonBank, SetLabelsNeedsOneLabelPerRow)
{
    RatioButtons ratio;
    ratio.bank.setLabels ({ "ALL", "20", "8", "4", "2" });
    EXPECT_EQ (ratio.bank.getLabels(), juce::StringArray ({ "ALL", "20", "8", "4", "2" }));

    ratio.bank.setLabels ({ "A", "B", "C", "D" });
    EXPECT_EQ (ratio.bank.getLabels(), juce::StringArray ({ "ALL", "20", "8", "4", "2" }));
}

TEST (ButtonBank, PressedPictureIs15PercentDarkerWithHalvesToEven)
{
    juce::Image source (juce::Image::ARGB, 2, 1, true);
    source.setPixelAt (0, 0, juce::Colour ((juce::uint8) 10, (juce::uint8) 30, (juce::uint8) 255, (juce::uint8) 255));
    source.setPixelAt (1, 0, juce::Colour ((juce::uint8) 0, (juce::uint8) 1, (juce::uint8) 100, (juce::uint8) 255));

    const auto darker = VorelButtonBank::darkenedCopy (source);
    EXPECT_EQ (darker.getPixelAt (0, 0), juce::Colour ((juce::uint8) 8, (juce::uint8) 26, (juce::uint8) 217, (juce::uint8) 255));
    EXPECT_EQ (darker.getPixelAt (1, 0), juce::Colour ((juce::uint8) 0, (juce::uint8) 1, (juce::uint8) 85, (juce::uint8) 255));
    EXPECT_EQ (source.getPixelAt (0, 0).getRed(), 10) << "the source stays untouched";

    // The bank darkens its own copy; the cached picture every bank shares is not touched.
    RatioButtons ratio;
    ratio.bank.loadImages();
    const auto cached = FilmstripCacheImpl::getImage ("vorel_btn_down.png");
    const auto& pressed = ratio.bank.getPressedButtonImage();
    ASSERT_TRUE (pressed.isValid());
    EXPECT_NE (pressed.getPixelData(), cached.getPixelData());
    const auto expected = VorelButtonBank::darkenedCopy (cached);
    EXPECT_EQ (test::maxDifference (pressed, expected, pressed.getBounds()), 0);
    EXPECT_GT (test::meanDifference (pressed, cached, pressed.getBounds()), 1.0);
}

TEST (ButtonBank, SlotPictureIsComposedAtFiveTimesTheResolution)
{
    RatioButtons ratio;
    test::snapshot (ratio.bank);
    EXPECT_EQ (ratio.bank.getSlotBackground().getBounds(), juce::Rectangle<int> (0, 0, 150, 760));

    // Rows 8 high: 5 x 8 + 20 = 60 is not enough for the three slices; the slot is filled flat.
    ratio.bank.setBounds (0, 0, 52, 25);
    const auto small = test::snapshot (ratio.bank);
    EXPECT_TRUE (ratio.bank.getSlotBackground().isNull());
    EXPECT_EQ (ratio.bank.geometry().rowsHeight, 8);
    EXPECT_TRUE (test::closeTo (small.getPixelAt (23, 14), juce::Colour (0xff050506), 1));
}

/** The slot as the renderer composes it: each slice drawn over the last, the middle one stretched
    by a resampling draw. */
juce::Image slotDrawnByTheRenderer (const juce::Image& top, const juce::Image& middle, const juce::Image& bottom, int rowsHeight)
{
    juce::Image slot (juce::Image::ARGB, top.getWidth(), 5 * rowsHeight + 20, true);
    juce::Graphics g (slot);
    g.drawImageAt (top, 0, 0);
    g.drawImage (middle, 0, 30, top.getWidth(), 5 * rowsHeight - 40, 0, 0, middle.getWidth(), middle.getHeight());
    g.drawImageAt (bottom, 0, 5 * rowsHeight - 10);
    return slot;
}

// Each bank draws the slot of the height its rows have now: after a resize, the slot of the new
// height, pixel for pixel what the renderer composes from the three slices. Banks with rows of one
// height share one slot picture.
TEST (ButtonBank, SlotAfterAResizeIsTheRenderersCompositionForTheNewHeight)
{
    const auto cache = getSharedFilmstripCache(); // as an open editor holds it
    const auto top = FilmstripCacheImpl::getImage ("vorel_slot_top.png");
    const auto middle = FilmstripCacheImpl::getImage ("vorel_slot_mid.png");
    const auto bottom = FilmstripCacheImpl::getImage ("vorel_slot_bot.png");
    RatioButtons ratio;

    for (auto height : { 165, 30, 400, 166, 165 })
    {
        SCOPED_TRACE (height);
        ratio.bank.setBounds (0, 0, 52, height);
        test::snapshot (ratio.bank);
        const auto rows = ratio.bank.geometry().rowsHeight;
        const auto& slot = ratio.bank.getSlotBackground();
        ASSERT_EQ (slot.getHeight(), 5 * rows + 20);
        EXPECT_EQ (test::maxDifference (slot, slotDrawnByTheRenderer (top, middle, bottom, rows), slot.getBounds()), 0);
    }

    RatioButtons other (true);
    test::snapshot (other.bank);
    EXPECT_EQ (other.bank.getSlotBackground().getPixelData(), ratio.bank.getSlotBackground().getPixelData());
    other.bank.setBounds (0, 0, 52, 200);
    test::snapshot (other.bank);
    EXPECT_NE (other.bank.getSlotBackground().getPixelData(), ratio.bank.getSlotBackground().getPixelData());
}

// Slices laid over each other in drawing order: a top slice taller than its 30 rows lies under
// the middle one, the bottom slice over it; partly transparent pixels show what lies beneath, and
// a middle slice whose rows differ is resampled as the renderer resamples it.
TEST (ButtonBank, SlotSlicesOverlapInDrawingOrder)
{
    const auto piece = [] (int height, juce::uint32 seed)
    {
        juce::Image image (juce::Image::ARGB, 12, height, true);
        juce::Random random ((juce::int64) seed);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 12; ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()).withAlpha ((juce::uint8) (40 + 18 * x)));
        return image;
    };
    const auto top = piece (41, 1), middle = piece (6, 2), bottom = piece (37, 3);

    const auto slot = VorelButtonBank::composeSlot (top, middle, bottom, 20);
    ASSERT_EQ (slot.getBounds(), juce::Rectangle<int> (0, 0, 12, 120));
    EXPECT_EQ (test::maxDifference (slot, slotDrawnByTheRenderer (top, middle, bottom, 20), slot.getBounds()), 0);
    EXPECT_TRUE (VorelButtonBank::composeSlot (top, {}, bottom, 20).isNull());
}

TEST (ButtonBank, ViewedAtTwiceTheSize)
{
    RatioButtons ratio (false);
    ratio.params.set ("ratio", 3.0f);
    test::writeSnapshot (test::snapshot (ratio.bank, 2.0f), "bank-ratio-20-scale-2");

    VorelButtonBank revision (
        { "A", "AE", "LN", "F", "H" }, { 0, 1, 2, 3, 4 }, [] { return 2; }, {}, -1, true);
    revision.setBounds (0, 0, 52, 165);
    revision.setTitle ("REVISION");
    const auto image = test::snapshot (revision, 2.0f);
    test::writeSnapshot (image, "bank-revision-LN-scale-2");
    EXPECT_EQ (image.getWidth(), 104);

    // The title in the bank's text colour sits in (2, 0, 50, 15).
    int titlePixels = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 104; ++x)
            titlePixels += test::closeTo (image.getPixelAt (x, y), EditorPalette::text, 8) ? 1 : 0;
    EXPECT_GT (titlePixels, 10);
}

} // namespace
} // namespace vorel
