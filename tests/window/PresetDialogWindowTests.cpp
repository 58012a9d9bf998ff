#include "VorelEditor.h"
#include "support/FailingWrites.h"
#include "support/Snapshot.h"
#include "window/WindowTestSupport.h"
#include "window/XCapture.h"
#include "window/XInput.h"

#include <gtest/gtest.h>

#include <optional>

namespace vorel
{
namespace
{
using test::findDesktopComponentNamed;
using test::pumpUntil;

// The preset dialogs opened from the preset bar of an editor in a real window, with keys sent
// through the X server: typing reaches the name field at once, Return and
// Escape confirm and cancel, and a "Save" that cannot write says so and keeps the old file.

/** The editor in a window at a UI scale, over a preset folder that starts empty. */
struct PresetDialogWindow : public ::testing::TestWithParam<int>
{
    VorelProcessor processor;
    std::unique_ptr<VorelEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;
    test::XInput x;
    juce::File folder;

    void SetUp() override
    {
        ASSERT_TRUE (x.isOpen());
        processor.meters.numMainChannels.store (2);
        processor.options.uiScale.store (GetParam());
        editor = std::make_unique<VorelEditor> (processor);
        folder = editor->getPresetManager().getPresetFolder();
        ASSERT_NE (folder, juce::File());
        folder.deleteRecursively();

        window = test::showInWindow (*editor);
        window->toFront (true);
        ASSERT_TRUE (pumpUntil ([this] { return editor->isShowing(); }));
        pumpUntil ([this] { return window->isActiveWindow(); });
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpUntil ([] { return findDesktopComponentNamed ("menu") == nullptr; });
        window->clearContentComponent();
        editor.reset();
        window.reset();
        folder.deleteRecursively();
    }

    PresetManager& manager() { return editor->getPresetManager(); }

    /** Opens the preset menu from its button, leaving the keyboard focus where a click leaves it:
        on the button. (The click itself goes straight to the button: a click sent through the X
        server may land while the window manager is still placing the window.) */
    void openPresetMenu()
    {
        auto& button = editor->getPresetNameButton();
        ASSERT_NE (test::openMenuWhenFocused (*window, *editor,
                                              [&button]
                                              {
                                                  button.grabKeyboardFocus();
                                                  button.triggerClick();
                                              }),
                   nullptr)
            << "the preset menu never stayed open";
    }

    /** Opens the preset menu and walks it with the arrow keys to the n-th enabled item. */
    void chooseFromPresetMenu (int downPresses)
    {
        openPresetMenu();

        // The menu is walked by handing it the keys directly (as the other window tests do):
        // what is under test here is where typing goes once the dialog is open.
        auto* menu = findDesktopComponentNamed ("menu");
        ASSERT_NE (menu, nullptr);
        for (int i = 0; i < downPresses; ++i)
            menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    }

    PresetDialog* waitForDialog (const juce::String& title)
    {
        pumpUntil (
            [&]
            {
                auto* d = editor->getPresetDialog();
                return d != nullptr && d->isShowing() && d->getName() == title;
            });
        auto* d = editor->getPresetDialog();
        return d != nullptr && d->getName() == title ? d : nullptr;
    }

    bool waitForNoDialog()
    {
        return pumpUntil ([this] { return editor->getPresetDialog() == nullptr; });
    }

    /** The open dialog at the editor's scale, as the README shows it. */
    void writeDialogShot (const juce::String& name)
    {
        if (GetParam() != 100)
            return;

        auto* d = editor->getPresetDialog();
        ASSERT_NE (d, nullptr);
        test::writeSnapshot (test::snapshot (*d, editor->getAppliedScale()), name);
    }

    void setAttack (float value)
    {
        auto* p = processor.valueTreeState.getParameter ("attack");
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }
};

// The top level of the preset menu with no user presets: the eight categories, then (after a
// separator and the disabled "Save") "Save As...". With user presets, "User" and an enabled "Save"
// come first.
constexpr int downsToSaveAsWithoutUserPresets = 9;
constexpr int downsToSaveWithUserPresets = 10;
constexpr int downsToRenameWithUserPresets = 12;

TEST_P (PresetDialogWindow, ADialogOpenedFromTheBarTakesTypedTextAtOnce)
{
    chooseFromPresetMenu (downsToSaveAsWithoutUserPresets);
    auto* save = waitForDialog ("Save Preset");
    ASSERT_NE (save, nullptr);
    auto* field = save->getTextEditor ("name");
    ASSERT_NE (field, nullptr);

    // No click into the field first: the keys go where the focus is.
    x.type (*editor, "Typed Name 2");
    EXPECT_TRUE (pumpUntil ([&] { return field->getText() == "Typed Name 2"; })) << field->getText();
    EXPECT_TRUE (field->hasKeyboardFocus (false));
    writeDialogShot ("save-preset-dialog");

    x.key (*editor, "Return");
    ASSERT_TRUE (waitForNoDialog()) << test::describeKeyboardState();
    EXPECT_TRUE (folder.getChildFile ("Typed Name 2.vorelpreset").existsAsFile());
    EXPECT_EQ (editor->getPresetNameButton().getButtonText(), "Typed Name 2");

    // Escape cancels what was typed into the rename dialog.
    chooseFromPresetMenu (downsToRenameWithUserPresets);
    auto* rename = waitForDialog ("Rename Preset");
    ASSERT_NE (rename, nullptr);
    x.type (*editor, "Other");
    EXPECT_TRUE (pumpUntil ([&] { return rename->getTextEditorContents ("name") == "Other"; }));
    x.key (*editor, "Escape");
    ASSERT_TRUE (waitForNoDialog()) << test::describeKeyboardState();
    EXPECT_EQ (manager().currentName, "Typed Name 2");
    EXPECT_TRUE (folder.getChildFile ("Typed Name 2.vorelpreset").existsAsFile());
}

TEST_P (PresetDialogWindow, AFailedSaveFromTheMenuShowsPresetNotChangedAndKeepsTheFile)
{
    ASSERT_EQ (manager().savePreset ("Mine"), PresetFileResult::done);
    const auto file = folder.getChildFile ("Mine.vorelpreset");
    juce::MemoryBlock before;
    ASSERT_TRUE (file.loadFileAsData (before));
    setAttack (0.3f);

    {
        const test::ReadOnlyFolder readOnly (folder);
        chooseFromPresetMenu (downsToSaveWithUserPresets);
        ASSERT_NE (waitForDialog ("Preset Not Changed"), nullptr);
    }

    EXPECT_EQ (editor->getPresetDialog()->getMessage(),
               "The preset \"Mine\" could not be saved.\nThe preset folder is read-only.");
    writeDialogShot ("preset-not-changed-dialog");
    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_EQ (after, before);
    EXPECT_EQ (manager().currentName, "Mine");

    x.key (*editor, "Return");
    EXPECT_TRUE (waitForNoDialog()) << test::describeKeyboardState();
}

/** Pixels of the ring `width` wide just inside an area of the editor that differ by more than a
    little between what the server shows and a fresh paint of the editor. */
int staleRingPixels (VorelEditor& editor, juce::Rectangle<int> area, int width)
{
    auto onScreen = area;
    const auto shown = test::captureFromServer (editor, onScreen);
    const auto fresh = editor.createComponentSnapshot (onScreen, true, 1.0f);
    if (shown.isNull() || shown.getBounds() != fresh.getBounds())
        return area.getWidth() * area.getHeight();

    int stale = 0;
    for (int y = onScreen.getY(); y < onScreen.getBottom(); ++y)
    {
        for (int x = onScreen.getX(); x < onScreen.getRight(); ++x)
        {
            const auto inRing = ! area.reduced (width).contains (x, y);
            const auto a = shown.getPixelAt (x - onScreen.getX(), y - onScreen.getY());
            const auto b = fresh.getPixelAt (x - onScreen.getX(), y - onScreen.getY()).withAlpha ((juce::uint8) 255);
            if (inRing && ! test::closeTo (a, b, 6))
                ++stale;
        }
    }
    return stale;
}

TEST_P (PresetDialogWindow, TheAreaAClosingMenuUncoversShowsTheFieldAsItIsNow)
{
    chooseFromPresetMenu (downsToSaveAsWithoutUserPresets);
    auto* save = waitForDialog ("Save Preset");
    ASSERT_NE (save, nullptr);
    auto* field = save->getTextEditor ("name");
    ASSERT_NE (field, nullptr);
    ASSERT_TRUE (pumpUntil ([] { return findDesktopComponentNamed ("menu") == nullptr; }));
    EXPECT_TRUE (pumpUntil ([&] { return field->hasKeyboardFocus (false); })) << test::describeKeyboardState();

    // The field's outline as the window shows it, where the menu lay over its right end, must
    // settle to what the editor paints now: focused. The caret inside is left out (it blinks).
    const auto outline = editor->getLocalArea (field, field->getLocalBounds());
    int stale = -1;
    EXPECT_TRUE (pumpUntil ([&] { return (stale = staleRingPixels (*editor, outline, 2)) == 0; }, std::chrono::seconds (3)))
        << stale << " pixels of the outline are stale; " << test::describeKeyboardState();

    if (GetParam() == 100)
    {
        auto dialogArea = editor->getLocalArea (save, save->getLocalBounds());
        test::writeSnapshot (test::captureFromServer (*editor, dialogArea), "save-preset-dialog-on-screen");
    }
}

/** The caret of a text field, or null. */
juce::CaretComponent* findCaret (juce::Component& c)
{
    for (auto* child : c.getChildren())
    {
        if (auto* found = dynamic_cast<juce::CaretComponent*> (child))
            return found;
        if (auto* found = findCaret (*child))
            return found;
    }
    return nullptr;
}

// A dialog that opens while its window is not the focused one (a menu chosen with the mouse
// leaves the focus with the menu's own window, or with the host) gets the keyboard focus only
// when the window gets it back, and the framework then hands it to whatever held it before: the
// preset button the click left it on. The field must take it, showing its outline and caret,
// not only once a key is typed.
TEST_P (PresetDialogWindow, TheFieldTakesTheFocusWhenItsWindowGetsItBack)
{
    auto& button = editor->getPresetNameButton();
    ASSERT_TRUE (test::focusWindow (*window, button)) << test::describeKeyboardState();

    juce::Component elsewhere;
    elsewhere.setSize (200, 100);
    auto other = test::showInWindow (elsewhere);
    ASSERT_TRUE (test::focusWindow (*other, *other)) << test::describeKeyboardState();

    editor->getPresetBar().showSavePresetDialog();
    auto* save = waitForDialog ("Save Preset");
    ASSERT_NE (save, nullptr);
    auto* field = save->getTextEditor ("name");
    ASSERT_NE (field, nullptr);
    auto* caret = findCaret (*field);
    ASSERT_NE (caret, nullptr);

    window->toFront (true);
    ASSERT_TRUE (pumpUntil ([&] { return window->getPeer() != nullptr && window->getPeer()->isFocused(); }))
        << test::describeKeyboardState();

    // Focused, so the look-and-feel draws its outline, and the caret shows (it blinks: seen at
    // some moment before the deadline).
    bool caretShown = false;
    EXPECT_TRUE (pumpUntil (
        [&]
        {
            caretShown = caretShown || caret->isVisible();
            return field->hasKeyboardFocus (false) && caretShown;
        }))
        << "focused: " << field->hasKeyboardFocus (false) << ", caret shown: " << caretShown << "; "
        << test::describeKeyboardState();

    // Typing replaces the offered name.
    x.type (*editor, "Back");
    EXPECT_TRUE (pumpUntil ([&] { return field->getText() == "Back"; })) << field->getText();
    other->clearContentComponent();
}

INSTANTIATE_TEST_SUITE_P (Scales, PresetDialogWindow, ::testing::Values (100, 200),
                          [] (const auto& info) { return "Percent" + std::to_string (info.param); });

} // namespace
} // namespace vorel
