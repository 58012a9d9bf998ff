#include "editor/EditorTestSupport.h"
#include "presets/PresetTestSupport.h"
#include "support/FailingWrites.h"
#include "support/GlyphRun.h"
#include "support/MessageLoop.h"
#include "support/MenuItems.h"
#include "support/Snapshot.h"
#include "widgets/EditorFonts.h"
#include "widgets/EditorPalette.h"
#include "widgets/PresetNameButton.h"

#include <algorithm>
#include <functional>

namespace vorel::test
{
namespace
{
// The preset bar and every preset dialog as painted, headless, at 100 % and 200 %: text in the
// embedded faces (each glyph run compared with the same run drawn by the embedded face and by
// the system's fallback face), colours from the palette, dialogs inside the editor at its scale,
// the warning icon whole and clear of the title; and a failed "Save" from the preset menu shown.

/** The home folder (and with it the preset folder) is a scratch folder while this lives. */
struct ScratchHome
{
    ScratchHome() : previous (juce::SystemStats::getEnvironmentVariable ("HOME", {}))
    {
        setenv ("HOME", scratch.folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScratchHome() { setenv ("HOME", previous.toRawUTF8(), 1); }

    ScratchFolder scratch;
    juce::String previous;
};

/** An editor over a private preset folder, opened at a UI scale. */
struct PresetLookFixture : public EditorFixture
{
    ScratchHome home;

    VorelEditor& openAt (int uiScalePercent)
    {
        processor().options.uiScale.store (uiScalePercent);
        auto& e = open (2);
        EXPECT_TRUE (e.getPresetManager().getPresetFolder().isAChildOf (home.scratch.folder));
        return e;
    }

    float scale() const { return editor->getAppliedScale(); }

    /** A part of a component, in the editor's pixels. */
    juce::Rectangle<int> pixelsOf (const juce::Component& part, juce::Rectangle<float> area) const
    {
        return editor->getLocalArea (&part, area).getSmallestIntegerContainer();
    }

    juce::Rectangle<int> pixelsOf (const juce::Component& part) const { return pixelsOf (part, part.getLocalBounds().toFloat()); }

    /** Runs the message loop until the editor holds a dialog of that title (or the deadline passes). */
    PresetDialog* waitForDialog (const juce::String& title)
    {
        const auto shown = [&]
        {
            auto* d = editor->getPresetDialog();
            return d != nullptr && d->getName() == title ? d : nullptr;
        };
        pumpUntil ([&] { return shown() != nullptr; });
        return shown();
    }
};

/** How closely a glyph run in the picture matches the embedded face, and the fallback face. */
struct FaceMatch
{
    double embedded = 0.0, fallback = 0.0;
};

std::ostream& operator<< (std::ostream& out, const FaceMatch& m)
{
    return out << "embedded " << m.embedded << ", fallback " << m.fallback;
}

FaceMatch matchFaces (const juce::Image& picture, juce::Rectangle<int> region, juce::Colour ink, juce::Colour background,
                      const std::function<juce::GlyphArrangement (const juce::Font&)>& run, float pixelHeight, bool bold)
{
    const auto fallback = juce::Font (pixelHeight, bold ? juce::Font::bold : juce::Font::plain);
    return { inkOverlap (picture, region, ink, background, run (makeFont (pixelHeight, bold))),
             inkOverlap (picture, region, ink, background, run (fallback)) };
}

/** The text is the embedded face's: it matches that face closely and the fallback face clearly less.
    (Measured: the same face overlaps by 0.6 to 0.85 after sub-pixel placement and thresholding,
    the fallback face by 0.15 to 0.45.) */
void expectEmbeddedFace (const FaceMatch& m, const juce::String& what)
{
    EXPECT_GT (m.embedded, 0.55) << what << ": " << m;
    EXPECT_GT (m.embedded - m.fallback, 0.2) << what << ": " << m;
}

std::function<juce::GlyphArrangement (const juce::Font&)> line (const juce::String& text)
{
    return [text] (const juce::Font& font) { return lineOfText (font, text); };
}

//==============================================================================
using PresetBarLook = PresetLookFixture;
struct PresetBarAtScale : public PresetBarLook, public ::testing::WithParamInterface<int>
{
};

TEST_P (PresetBarAtScale, ButtonsAreSetInTheEmbeddedFaceOnThePalettesFill)
{
    auto& e = openAt (GetParam());
    e.getPresetBar().showPresetName ("Vocal Glue Wide");
    const auto picture = snapshot (e);
    writeSnapshot (picture, "preset-bar-" + juce::String (GetParam()));

    auto& name = e.getPresetNameButton();
    const auto textHeight = e.getLookAndFeel().getTextButtonFont (name, name.getHeight()).getHeight();
    const auto inside = pixelsOf (name, name.getLocalBounds().toFloat().reduced (3.0f));
    expectEmbeddedFace (matchFaces (picture, inside, EditorPalette::text, EditorPalette::buttonFill, line ("Vocal Glue Wide"),
                                    textHeight * scale(), false),
                        "preset name");

    for (auto* button : { &e.getPreviousPresetButton(), &name, &e.getNextPresetButton() })
    {
        const auto patch = pixelsOf (*button, { 3.0f, 4.0f, 3.0f, 14.0f });
        EXPECT_TRUE (closeTo (averageColour (picture, patch), EditorPalette::buttonFill, 2))
            << button->getButtonText() << ": " << averageColour (picture, patch).toDisplayString (true);
    }
}

TEST_P (PresetBarAtScale, ALongNameStaysOneLineAtTheTextSizeAndEndsInAnEllipsis)
{
    auto& e = openAt (GetParam());
    auto& name = e.getPresetNameButton();
    const auto inside = pixelsOf (name, name.getLocalBounds().toFloat().reduced (3.0f));

    // The same letters short and long, so both lines have the same ink height when drawn alike.
    const juce::String shortName ("Bass Glue");
    const auto longName = juce::String::repeatedString (shortName + " ", 6).trim();

    e.getPresetBar().showPresetName (shortName);
    const auto shortInk = inkBounds (snapshot (e), inside, EditorPalette::text, EditorPalette::buttonFill);
    e.getPresetBar().showPresetName (longName);
    const auto picture = snapshot (e);
    writeSnapshot (picture.getClippedImage (inside), "preset-bar-long-name-" + juce::String (GetParam()));
    const auto longInk = inkBounds (picture, inside, EditorPalette::text, EditorPalette::buttonFill);
    ASSERT_FALSE (shortInk.isEmpty());
    ASSERT_FALSE (longInk.isEmpty());

    // One line at the size of a short name, no row without ink between two lines.
    EXPECT_NEAR (longInk.getY(), shortInk.getY(), 1) << longInk.toString() << " vs " << shortInk.toString();
    EXPECT_NEAR (longInk.getBottom(), shortInk.getBottom(), 1) << longInk.toString() << " vs " << shortInk.toString();
    for (int y = longInk.getY(); y < longInk.getBottom(); ++y)
        EXPECT_FALSE (
            inkBounds (picture, longInk.withY (y).withHeight (1), EditorPalette::text, EditorPalette::buttonFill).isEmpty())
            << "no ink in row " << y;

    // It fills the button and ends in dots that sit on the baseline.
    const auto textHeight = (float) shortInk.getHeight();
    EXPECT_GT (longInk.getRight(), inside.getRight() - (int) (1.2f * textHeight));
    const auto end = longInk.withLeft (longInk.getRight() - (int) (0.6f * textHeight));
    const auto endInk = inkBounds (picture, end, EditorPalette::text, EditorPalette::buttonFill);
    ASSERT_FALSE (endInk.isEmpty());
    EXPECT_LT (endInk.getHeight(), 0.35f * textHeight) << endInk.toString();
    EXPECT_NEAR (endInk.getBottom(), longInk.getBottom(), 1);

    // The button keeps the whole name, and so does the menu.
    EXPECT_EQ (name.getButtonText(), longName);
    ASSERT_EQ (e.getPresetManager().savePreset (longName), PresetFileResult::done);
    const auto menu = e.getPresetManager().buildMenu (&e.getLookAndFeel());
    const auto* user = subMenuNamed (menu, PresetManager::userCategory);
    ASSERT_NE (user, nullptr);
    bool listed = false;
    for (const auto& item : menuItems (*user))
        listed = listed || item.text == longName;
    EXPECT_TRUE (listed);
}

TEST_P (PresetBarAtScale, ACutNameKeepsNoSpaceBeforeItsDots)
{
    auto& e = openAt (GetParam());
    auto* name = dynamic_cast<PresetNameButton*> (&e.getPresetNameButton());
    ASSERT_NE (name, nullptr);
    const auto font = name->getLookAndFeel().getTextButtonFont (*name, name->getHeight());
    const auto width = (float) name->getTextArea().getWidth();

    // A first word of every length before a long second one: for one of them the cut falls just
    // after the space between the two.
    int cutAtTheSpace = 0;
    for (int letters = 1; letters < 40; ++letters)
    {
        const auto first = juce::String::repeatedString ("Gentle", 8).substring (0, letters);
        e.getPresetBar().showPresetName (first + " " + juce::String::repeatedString ("Glue", 12));
        const auto shown = name->getShownText();
        SCOPED_TRACE (shown.toStdString());

        ASSERT_TRUE (shown.endsWith ("..."));
        const auto kept = shown.dropLastCharacters (3);
        EXPECT_EQ (kept, kept.trimEnd());
        EXPECT_TRUE (name->getButtonText().startsWith (kept));
        EXPECT_LE (font.getStringWidthFloat (shown), width);
        cutAtTheSpace += kept == first ? 1 : 0;
    }
    EXPECT_GT (cutAtTheSpace, 0) << "no name was cut at its space";

    // A name that fits is shown whole.
    e.getPresetBar().showPresetName ("Gentle Glue");
    EXPECT_EQ (name->getShownText(), "Gentle Glue");
}

INSTANTIATE_TEST_SUITE_P (Scales, PresetBarAtScale, ::testing::Values (100, 200),
                          [] (const auto& info) { return "Percent" + std::to_string (info.param); });

//==============================================================================
struct DialogCase
{
    const char* title;
    const char* confirm;
    bool hasField;
    bool warning;
    juce::Colour confirmFill;
    std::function<void (PresetLookFixture&)> open;
};

void openReplaceQuestion (PresetLookFixture& f)
{
    auto& manager = f.editor->getPresetManager();
    ASSERT_EQ (manager.savePreset ("Mine"), PresetFileResult::done);
    ASSERT_EQ (manager.savePreset ("Other"), PresetFileResult::done);
    f.editor->getPresetBar().showSavePresetDialog();
    auto* save = f.waitForDialog ("Save Preset");
    ASSERT_NE (save, nullptr);
    save->getTextEditor ("name")->setText ("Mine");
    save->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
}

void openFailureNotice (PresetLookFixture& f)
{
    auto& manager = f.editor->getPresetManager();
    ASSERT_EQ (manager.savePreset ("Mine"), PresetFileResult::done);
    const ReadOnlyFolder readOnly (manager.getPresetFolder());
    manager.handleMenuResult (PresetManager::menuIdSave);
}

const DialogCase dialogCases[] {
    { "Save Preset", "Save", true, false, EditorPalette::accent,
      [] (PresetLookFixture& f) { f.editor->getPresetBar().showSavePresetDialog(); } },
    { "Rename Preset", "Rename", true, false, EditorPalette::accent,
      [] (PresetLookFixture& f)
      {
          ASSERT_EQ (f.editor->getPresetManager().savePreset ("Mine"), PresetFileResult::done);
          f.editor->getPresetBar().showRenamePresetDialog();
      } },
    { "Delete Preset", "Delete", false, true, EditorPalette::alert,
      [] (PresetLookFixture& f)
      {
          ASSERT_EQ (f.editor->getPresetManager().savePreset ("Mine"), PresetFileResult::done);
          f.editor->getPresetBar().showDeletePresetDialog();
      } },
    { "Replace Preset", "Replace", false, true, EditorPalette::alert, openReplaceQuestion },
    { "Preset Not Changed", "OK", false, true, EditorPalette::accent, openFailureNotice },
};

struct PresetDialogAtScale : public PresetLookFixture, public ::testing::WithParamInterface<std::tuple<DialogCase, int>>
{
    const DialogCase& dialogCase() const { return std::get<0> (GetParam()); }
    int percent() const { return std::get<1> (GetParam()); }
};

TEST_P (PresetDialogAtScale, IsDrawnInTheEditorsFacesAndPaletteAtItsScale)
{
    const auto& c = dialogCase();
    auto& e = openAt (percent());
    const auto before = snapshot (e);

    c.open (*this);
    auto* dialog = waitForDialog (c.title);
    ASSERT_NE (dialog, nullptr);
    ASSERT_EQ (dialog->getParentComponent(), &e.getContent());

    // A name long enough that faces differ visibly in it ("Init" alone hardly does at 100 %).
    if (auto* field = dialog->getTextEditor ("name"))
        field->setText ("Vocal Glue Wide", false);

    const auto picture = snapshot (e);
    writeSnapshot (picture,
                   "dialog-" + juce::String (c.title).replaceCharacter (' ', '-').toLowerCase() + "-" + juce::String (percent()));
    const auto s = scale();

    // At the editor's scale, inside its window.
    const auto panel = pixelsOf (*dialog, dialog->getPanelBounds().toFloat());
    EXPECT_NEAR (panel.getWidth(), PresetDialog::preferredPanelWidth * s, 1.5);
    EXPECT_TRUE (e.getLocalBounds().reduced (8).contains (panel)) << panel.toString();

    // The panel and the rest of the editor dimmed behind it.
    const auto panelPatch =
        pixelsOf (*dialog, dialog->getPanelBounds().toFloat().removeFromBottom (8.0f).removeFromLeft (12.0f).reduced (2.0f));
    EXPECT_TRUE (closeTo (averageColour (picture, panelPatch), EditorPalette::headerBackground, 2))
        << averageColour (picture, panelPatch).toDisplayString (true);

    const juce::Rectangle<int> aside (2, e.getHeight() / 4, (int) (8 * s), e.getHeight() / 2);
    const auto lit = averageColour (before, aside), dimmed = averageColour (picture, aside);
    const auto kept = 1.0f - VorelEditor::dialogScrim.getFloatAlpha();
    EXPECT_NEAR (dimmed.getFloatRed(), lit.getFloatRed() * kept, 0.02f);
    EXPECT_NEAR (dimmed.getFloatGreen(), lit.getFloatGreen() * kept, 0.02f);

    // The dimming reaches into the panel's rounded corners: the pixels there, outside the corner's
    // arc, keep no more of the lit editor than the dimmed rest (the panel's shadow darkens them
    // further). The corners lie over the needle meters' faces, so a pixel left undimmed shows.
    float brightestLit = 0.0f;
    for (const auto corner :
         { panel.getTopLeft(), panel.getTopRight() - juce::Point<int> (1, 0), panel.getBottomLeft() - juce::Point<int> (0, 1),
           panel.getBottomRight() - juce::Point<int> (1, 1) })
    {
        const auto inward = juce::Point<int> (corner.x == panel.getX() ? 1 : -1, corner.y == panel.getY() ? 1 : -1);
        for (const auto p : { corner, corner + juce::Point<int> (inward.x, 0), corner + juce::Point<int> (0, inward.y) })
        {
            const auto litPixel = before.getPixelAt (p.x, p.y), shownPixel = picture.getPixelAt (p.x, p.y);
            brightestLit = std::max (brightestLit, litPixel.getBrightness());
            EXPECT_LE (shownPixel.getBrightness(), litPixel.getBrightness() * kept + 0.03f)
                << "at " << p.toString() << ": lit " << litPixel.toDisplayString (true) << ", shown "
                << shownPixel.toDisplayString (true);
        }
    }
    EXPECT_GT (brightestLit, 0.3f) << "no corner lies over anything bright enough to show a speck";

    // Title, message and buttons in the embedded faces.
    const auto title = pixelsOf (*dialog, dialog->getTitleBounds().expanded (1.0f));
    expectEmbeddedFace (
        matchFaces (picture, title, EditorPalette::text, EditorPalette::headerBackground, line (c.title), 16.0f * s, true),
        "title");

    const auto message = pixelsOf (*dialog, dialog->getMessageBounds().expanded (1.0f));
    const auto messageWidth = dialog->getMessageBounds().getWidth() * s;
    expectEmbeddedFace (matchFaces (
                            picture, message, EditorPalette::text, EditorPalette::headerBackground,
                            [&] (const juce::Font& font) { return wrappedText (font, dialog->getMessage(), messageWidth); },
                            13.5f * s, false),
                        "message");

    auto* confirm = dialog->getButton (0);
    ASSERT_NE (confirm, nullptr);
    EXPECT_EQ (confirm->getButtonText(), c.confirm);
    const auto confirmInside = pixelsOf (*confirm, confirm->getLocalBounds().toFloat().reduced (3.0f));
    expectEmbeddedFace (
        matchFaces (picture, confirmInside, EditorPalette::headerBackground, c.confirmFill, line (c.confirm), 13.5f * s, false),
        "confirm button");
    EXPECT_TRUE (closeTo (averageColour (picture, pixelsOf (*confirm, { 2.0f, 3.0f, 4.0f, 12.0f })), c.confirmFill, 2));

    if (auto* cancel = dialog->getButton (1))
    {
        const auto inside = pixelsOf (*cancel, cancel->getLocalBounds().toFloat().reduced (3.0f));
        expectEmbeddedFace (
            matchFaces (picture, inside, EditorPalette::text, EditorPalette::buttonFill, line ("Cancel"), 13.5f * s, false),
            "cancel button");
        EXPECT_TRUE (
            closeTo (averageColour (picture, pixelsOf (*cancel, { 2.0f, 3.0f, 4.0f, 12.0f })), EditorPalette::buttonFill, 2));
    }

    if (c.hasField)
    {
        auto* field = dialog->getTextEditor ("name");
        ASSERT_NE (field, nullptr);
        const auto inside = pixelsOf (*field, field->getLocalBounds().toFloat().reduced (3.0f));
        expectEmbeddedFace (
            matchFaces (picture, inside, EditorPalette::text, EditorPalette::dark, line (field->getText()), 14.0f * s, false),
            "field");
        EXPECT_TRUE (
            closeTo (averageColour (picture, pixelsOf (*field, { (float) field->getWidth() - 10.0f, 4.0f, 6.0f, 10.0f })),
                     EditorPalette::dark, 2));

        const auto label = pixelsOf (*dialog, dialog->getLabelBounds().expanded (1.0f));
        expectEmbeddedFace (matchFaces (picture, label, EditorPalette::textDim, EditorPalette::headerBackground, line ("Name:"),
                                        12.0f * s, false),
                            "label");
    }
    else
    {
        EXPECT_EQ (dialog->getTextEditor ("name"), nullptr);
    }

    // The warning icon whole, inside the panel, beside the title and not behind it.
    const auto header =
        pixelsOf (*dialog, dialog->getPanelBounds().toFloat().withHeight (dialog->getTitleBounds().getBottom()
                                                                          - (float) dialog->getPanelBounds().getY() + 4.0f));
    const auto icon = boundsOfColour (picture, header, EditorPalette::alert, 6);

    if (c.warning)
    {
        ASSERT_FALSE (icon.isEmpty());
        EXPECT_GT (icon.getWidth(), 0.8 * 26.0 * s) << icon.toString();
        EXPECT_GT (icon.getHeight(), 0.7 * 26.0 * s) << icon.toString();
        EXPECT_TRUE (panel.reduced ((int) (4 * s)).contains (icon)) << icon.toString() << " in " << panel.toString();
        const auto titleInk = inkBounds (picture, title, EditorPalette::text, EditorPalette::headerBackground);
        ASSERT_FALSE (titleInk.isEmpty());
        EXPECT_FALSE (titleInk.intersects (icon)) << titleInk.toString() << " and " << icon.toString();
        EXPECT_LT (icon.getRight(), titleInk.getX());
    }
    else
    {
        EXPECT_TRUE (icon.isEmpty()) << icon.toString();
    }
}

//==============================================================================
struct ReplaceQuestion : public PresetLookFixture, public ::testing::WithParamInterface<std::tuple<const char*, int>>
{
};

TEST_P (ReplaceQuestion, BreaksBetweenSentencesAndLeavesNoWordAlone)
{
    const juce::String existing (std::get<0> (GetParam()));
    auto& e = openAt (std::get<1> (GetParam()));
    auto& manager = e.getPresetManager();
    ASSERT_EQ (manager.savePreset (existing), PresetFileResult::done);
    ASSERT_EQ (manager.savePreset ("Other"), PresetFileResult::done);
    e.getPresetBar().showSavePresetDialog();
    auto* save = waitForDialog ("Save Preset");
    ASSERT_NE (save, nullptr);
    save->getTextEditor ("name")->setText (existing);
    save->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    auto* question = waitForDialog ("Replace Preset");
    ASSERT_NE (question, nullptr);

    const auto lines = question->getMessageLines();
    ASSERT_GE (lines.size(), 2);
    EXPECT_EQ (lines[lines.size() - 1], "Replace it?") << lines.joinIntoString ("|");

    // A line of one word is only ever a whole sentence of its own.
    for (const auto& line : lines)
        EXPECT_TRUE (line.containsChar (' ')) << "\"" << line << "\" stands alone in " << lines.joinIntoString ("|");

    // And the message fits its box: nothing is cut off at the bottom.
    const auto picture = snapshot (e);
    writeSnapshot (picture.getClippedImage (pixelsOf (*question)),
                   "dialog-replace-" + juce::String (existing.length()) + "-" + juce::String (std::get<1> (GetParam())));
    const auto message = pixelsOf (*question, question->getMessageBounds());
    const auto below = message.withBottom (message.getBottom() + (int) (12 * scale()));
    const auto ink = inkBounds (picture, below, EditorPalette::text, EditorPalette::headerBackground);
    EXPECT_TRUE (message.expanded (1).contains (ink)) << ink.toString() << " outside " << message.toString();
}

INSTANTIATE_TEST_SUITE_P (NamesAndScales, ReplaceQuestion,
                          ::testing::Combine (::testing::Values ("Mine", "Vocal Glue Wide", "Drum Bus Parallel Smash Long"),
                                              ::testing::Values (100, 125, 150, 175, 200)),
                          [] (const auto& info)
                          {
                              return juce::String (std::get<0> (info.param)).removeCharacters (" ").toStdString() + "Percent"
                                     + std::to_string (std::get<1> (info.param));
                          });

INSTANTIATE_TEST_SUITE_P (Dialogs, PresetDialogAtScale,
                          ::testing::Combine (::testing::ValuesIn (dialogCases), ::testing::Values (100, 200)),
                          [] (const auto& info)
                          {
                              return juce::String (std::get<0> (info.param).title).removeCharacters (" ").toStdString()
                                     + "Percent" + std::to_string (std::get<1> (info.param));
                          });

} // namespace
} // namespace vorel::test
