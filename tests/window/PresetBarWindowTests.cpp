#include "VorelEditor.h"
#include "support/Snapshot.h"
#include "window/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vorel
{
namespace
{
using test::findDesktopComponentNamed;
using test::flushMessages;
using test::pumpUntil;

// The header's menus and the preset dialogs on a real desktop: they open, take typed names and
// leave the preset folder holding exactly the files they said they would.

/** A key as the window system delivers it to a focused component: offered to it, then to its
    parents until one takes it. (Sent to the target directly: whether the window manager has
    activated the new window yet does not matter.) */
void press (juce::Component& target, const juce::KeyPress& key)
{
    ASSERT_TRUE (target.isShowing());
    for (auto* c = &target; c != nullptr; c = c->getParentComponent())
        if (c->keyPressed (key))
            return;
}

void type (juce::Component& window, const juce::String& text)
{
    for (auto c : text)
        press (window, juce::KeyPress ((int) c, juce::ModifierKeys(), c));
}

const juce::KeyPress returnKey (juce::KeyPress::returnKey);
const juce::KeyPress escapeKey (juce::KeyPress::escapeKey);
const juce::KeyPress downKey (juce::KeyPress::downKey);

/** The editor in a window, over a preset folder that starts empty. */
struct PresetBarWindow : public ::testing::Test
{
    VorelProcessor processor;
    std::unique_ptr<VorelEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;

    void SetUp() override
    {
        processor.meters.numMainChannels.store (2);
        editor = std::make_unique<VorelEditor> (processor);
        presetFolder = editor->getPresetManager().getPresetFolder();
        ASSERT_NE (presetFolder, juce::File());
        presetFolder.deleteRecursively();

        window = test::showInWindow (*editor);
        ASSERT_TRUE (pumpUntil ([this] { return editor->isShowing(); }));
        ASSERT_TRUE (test::focusWindow (*window, *editor)) << "the window manager never focused the window";
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        EXPECT_TRUE (pumpUntil ([] { return findDesktopComponentNamed ("menu") == nullptr; }));
        window->clearContentComponent();
        editor.reset();
        window.reset();
        folder().deleteRecursively();
    }

    PresetManager& manager() { return editor->getPresetManager(); }
    const juce::File& folder() const { return presetFolder; }
    juce::File presetFolder;

    static juce::String sortedList (juce::StringArray names)
    {
        names.sort (true);
        return names.joinIntoString ("|");
    }

    juce::String presetFileList() { return presetFiles().joinIntoString ("|"); }

    juce::StringArray presetFiles()
    {
        juce::StringArray names;
        for (const auto& f : folder().findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
            names.add (f.getRelativePathFrom (folder()));
        names.sort (true);
        return names;
    }

    /** Waits for the held dialog to show with the title, its text field (if any) focused. */
    juce::Component& waitForDialog (const juce::String& title)
    {
        // The dialog before it is held until its own result has been handled.
        EXPECT_TRUE (pumpUntil (
            [&]
            {
                auto* held = editor->getPresetDialog();
                return held != nullptr && held->isShowing() && held->getName() == title;
            }));
        auto* dialog = editor->getPresetDialog();

        if (dialog == nullptr) // ends the test here, reported as a failure, with the fixture torn down
            throw std::runtime_error ("no dialog \"" + title.toStdString() + "\" showed");

        // The field's own initial-text message arrives asynchronously and would otherwise overwrite
        // what is typed: let everything already posted arrive first.
        EXPECT_TRUE (flushMessages());
        // Keys go where the user's would: into the text field when there is one.
        if (auto* field = dialog->getTextEditor ("name"))
            return *field;
        return *dialog;
    }

    void waitForNoDialog()
    {
        EXPECT_TRUE (pumpUntil ([this] { return editor->getPresetDialog() == nullptr; })) << test::describeKeyboardState();
    }

    /** Opens the name dialog through the preset menu's command, types the name and presses a key. */
    void enterName (int menuCommand, const juce::String& title, const juce::String& name, const juce::KeyPress& key)
    {
        manager().handleMenuResult (menuCommand);
        auto* field = dynamic_cast<juce::TextEditor*> (&waitForDialog (title));
        ASSERT_NE (field, nullptr);
        EXPECT_EQ (field->getText(), manager().currentName);
        press (*field, juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
        type (*field, name);
        EXPECT_EQ (field->getText(), name);
        press (*field, key);
    }

    void setAttack (float value)
    {
        auto* p = processor.valueTreeState.getParameter ("attack");
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }
};

TEST_F (PresetBarWindow, SaveAsTakesTypedNamesAndAsksBeforeReplacing)
{
    const juce::String first ("Mix/Bus ..");
    enterName (PresetManager::menuIdSaveAs, "Save Preset", first, returnKey);
    waitForNoDialog();
    const auto firstFile = manager().getFileForName (first);
    ASSERT_TRUE (firstFile.isAChildOf (folder()));
    EXPECT_EQ (presetFileList(), sortedList ({ firstFile.getFileName() }));
    EXPECT_EQ (editor->getPresetNameButton().getButtonText(), firstFile.getFileNameWithoutExtension());

    // Escape saves nothing.
    enterName (PresetManager::menuIdSaveAs, "Save Preset", "Never", escapeKey);
    waitForNoDialog();
    EXPECT_EQ (presetFiles().size(), 1);

    enterName (PresetManager::menuIdSaveAs, "Save Preset", "Second", returnKey);
    waitForNoDialog();
    EXPECT_EQ (presetFiles().size(), 2);
    EXPECT_EQ (manager().currentName, "Second");

    // Saving as the first name asks; Cancel leaves the first file as it was.
    const auto before = firstFile.loadFileAsString();
    setAttack (0.3f);
    enterName (PresetManager::menuIdSaveAs, "Save Preset", first, returnKey);
    auto& question = waitForDialog ("Replace Preset");
    test::writeSnapshot (test::snapshot (*editor->getPresetDialog()), "window-replace-preset-dialog");
    press (question, escapeKey);
    waitForNoDialog();
    EXPECT_EQ (firstFile.loadFileAsString(), before);
    EXPECT_EQ (manager().currentName, "Second");

    // Confirmed, it is replaced and becomes current.
    enterName (PresetManager::menuIdSaveAs, "Save Preset", first, returnKey);
    press (waitForDialog ("Replace Preset"), returnKey);
    waitForNoDialog();
    EXPECT_NE (firstFile.loadFileAsString(), before);
    EXPECT_EQ (manager().currentName, firstFile.getFileNameWithoutExtension());
    EXPECT_EQ (presetFileList(), sortedList ({ firstFile.getFileName(), "Second.vorelpreset" }));
}

TEST_F (PresetBarWindow, RenameKeepsFilesInTheFolderAndAsksBeforeReplacing)
{
    ASSERT_EQ (manager().savePreset ("Keep"), PresetFileResult::done);
    ASSERT_EQ (manager().savePreset ("Old"), PresetFileResult::done);
    const auto keepText = manager().getFileForName ("Keep").loadFileAsString();

    // The current name unchanged does nothing.
    enterName (PresetManager::menuIdRename, "Rename Preset", "Old", returnKey);
    waitForNoDialog();
    EXPECT_EQ (presetFileList(), sortedList ({ "Keep.vorelpreset", "Old.vorelpreset" }));

    const juce::String escaping ("../..\\Up");
    enterName (PresetManager::menuIdRename, "Rename Preset", escaping, returnKey);
    waitForNoDialog();
    const auto renamed = manager().getFileForName (escaping);
    ASSERT_TRUE (renamed.isAChildOf (folder()));
    EXPECT_EQ (presetFileList(), sortedList ({ "Keep.vorelpreset", renamed.getFileName() }));
    EXPECT_EQ (editor->getPresetNameButton().getButtonText(), renamed.getFileNameWithoutExtension());

    // Onto another preset's name: asked, refused, nothing moves.
    enterName (PresetManager::menuIdRename, "Rename Preset", "Keep", returnKey);
    press (waitForDialog ("Replace Preset"), escapeKey);
    waitForNoDialog();
    EXPECT_EQ (presetFileList(), sortedList ({ "Keep.vorelpreset", renamed.getFileName() }));
    EXPECT_EQ (manager().getFileForName ("Keep").loadFileAsString(), keepText);

    // Confirmed: the renamed preset takes the name.
    enterName (PresetManager::menuIdRename, "Rename Preset", "Keep", returnKey);
    press (waitForDialog ("Replace Preset"), returnKey);
    waitForNoDialog();
    EXPECT_EQ (presetFileList(), sortedList ({ "Keep.vorelpreset" }));
    EXPECT_EQ (manager().currentName, "Keep");
}

TEST_F (PresetBarWindow, DeleteRemovesThePresetNamedWhenTheDialogOpened)
{
    ASSERT_EQ (manager().savePreset ("Stays"), PresetFileResult::done);
    ASSERT_EQ (manager().savePreset ("Goes"), PresetFileResult::done);

    manager().handleMenuResult (PresetManager::menuIdDelete);
    auto& dialog = waitForDialog ("Delete Preset");
    EXPECT_EQ (editor->getPresetDialog()->getDescription(), "Delete \"Goes\"?");
    test::writeSnapshot (test::snapshot (*editor->getPresetDialog()), "window-delete-preset-dialog");

    // Another preset becomes current while the dialog is open; it stays, and stays current.
    manager().setCurrentFromFile (manager().getFileForName ("Stays"));
    press (dialog, returnKey);
    waitForNoDialog();
    EXPECT_EQ (presetFileList(), sortedList ({ "Stays.vorelpreset" }));
    EXPECT_EQ (manager().currentName, "Stays");

    // Escape deletes nothing; Return deletes the current preset and the button says so.
    manager().handleMenuResult (PresetManager::menuIdDelete);
    press (waitForDialog ("Delete Preset"), escapeKey);
    waitForNoDialog();
    EXPECT_EQ (presetFileList(), sortedList ({ "Stays.vorelpreset" }));

    manager().handleMenuResult (PresetManager::menuIdDelete);
    press (waitForDialog ("Delete Preset"), returnKey);
    waitForNoDialog();
    EXPECT_TRUE (presetFiles().isEmpty());
    EXPECT_EQ (editor->getPresetNameButton().getButtonText(), "(no preset)");
}

TEST_F (PresetBarWindow, AReplacedDialogsLateResultLeavesTheNewDialogAlone)
{
    editor->getPresetBar().showSavePresetDialog();
    waitForDialog ("Save Preset");
    test::writeSnapshot (test::snapshot (*editor->getPresetDialog()), "window-save-preset-dialog");

    editor->getPresetBar().showSavePresetDialog();
    auto& second = waitForDialog ("Save Preset");
    auto* held = editor->getPresetDialog();
    ASSERT_TRUE (flushMessages()); // the first dialog's cancelled result arrives meanwhile
    EXPECT_EQ (editor->getPresetDialog(), held);

    press (second, juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
    type (second, "Kept");
    press (second, returnKey);
    waitForNoDialog();
    EXPECT_EQ (presetFileList(), sortedList ({ "Kept.vorelpreset" }));
}

TEST_F (PresetBarWindow, AFailedSaveIsShownAndChangesNothing)
{
    // A plain file where the preset folder should be: nothing can be written there.
    ASSERT_TRUE (folder().getParentDirectory().createDirectory());
    ASSERT_TRUE (folder().replaceWithText ("not a folder"));
    const auto before = manager().currentName;

    enterName (PresetManager::menuIdSaveAs, "Save Preset", "Lost", returnKey);
    auto& notice = waitForDialog ("Preset Not Changed");
    EXPECT_TRUE (editor->getPresetDialog()->getDescription().contains ("\"Lost\" could not be saved"));
    press (notice, returnKey);
    waitForNoDialog();
    EXPECT_EQ (folder().loadFileAsString(), "not a folder");
    EXPECT_EQ (manager().currentName, before);
    folder().deleteFile();
}

//==============================================================================
TEST_F (PresetBarWindow, TheModeMenuOpensFromItsButtonAndAppliesTheChosenMode)
{
    ASSERT_TRUE (editor->isModeButtonShown());
    auto* menu = test::openMenuWhenFocused (*window, *editor, [this] { editor->getModeButton().triggerClick(); });
    ASSERT_NE (menu, nullptr) << "the menu never stayed open";
    test::writeSnapshot (test::snapshot (*menu), "window-channel-mode-menu");

    // Down to the third item, "Dual Mono", and take it: the menu's own opening messages are in.
    for (int i = 0; i < 3; ++i)
        press (*menu, downKey);
    press (*menu, returnKey);
    ASSERT_TRUE (pumpUntil ([this] { return editor->getModeButton().getButtonText() == "Dual Mono"; }));
    EXPECT_EQ (processor.getStereoMode(), StereoMode::dualMono);
}

TEST_F (PresetBarWindow, TheSettingsMenuOpensFromTheKebab)
{
    auto* menu = test::openMenuWhenFocused (*window, *editor, [this] { editor->getSettingsButton().triggerClick(); });
    ASSERT_NE (menu, nullptr) << "the menu never stayed open";
    EXPECT_GT (menu->getHeight(), menu->getWidth() / 2);
    test::writeSnapshot (test::snapshot (*menu), "window-settings-menu");

    press (*menu, escapeKey);
    EXPECT_TRUE (pumpUntil ([] { return findDesktopComponentNamed ("menu") == nullptr; }));
    EXPECT_EQ (processor.options.osMode.load(), 1);
}

} // namespace
} // namespace vorel
