/*
 * Tests the editor's preset dialogs without a window. The fixture points HOME at a scratch folder
 * for each test and restores it afterwards, and the tests assert that the preset file lies inside
 * that folder. One test opens the save dialog and checks the panel's width, centring and
 * containment as the UI scale and channel count change. Two parameterised suites make the file
 * system refuse a write, then check three things: the notice's title and text, that the bytes or
 * files on disk are unchanged, and that the current preset name is unchanged.
 */
#include "editor/EditorTestSupport.h"
#include "presets/PresetTestSupport.h"
#include "support/FailingWrites.h"
#include "support/MessageLoop.h"

#include <functional>
#include <optional>

namespace vorel::test
{
namespace
{
// The preset dialogs inside the editor, headless: they follow the editor's scale and width while
// open, and a "Save" from the preset menu that cannot write says so and keeps the old file.

struct PresetDialogs : public EditorFixture
{
    // HOME is read here, before the constructor body overwrites it, so the destructor can put the
    // earlier value back.
    PresetDialogs() : previousHome (juce::SystemStats::getEnvironmentVariable ("HOME", {}))
    {
        // The last argument of 1 makes setenv replace any existing value.
        setenv ("HOME", scratch.folder.getFullPathName().toRawUTF8(), 1);
    }

    // Puts HOME back to the value read at construction.
    ~PresetDialogs() override { setenv ("HOME", previousHome.toRawUTF8(), 1); }

    // Returns the dialog panel's bounds in the editor's coordinates, so the width reflects
    // whatever scale the editor applies to the dialog.
    juce::Rectangle<float> panelInEditor()
    {
        // The pointer is used without a check, so callers assert that a dialog is open before
        // calling this.
        auto* dialog = editor->getPresetDialog();
        return editor->getLocalArea (dialog, dialog->getPanelBounds().toFloat());
    }

    ScratchFolder scratch;
    juce::String previousHome;
};

TEST_F (PresetDialogs, FollowTheEditorsScaleAndWidthWhileOpen)
{
    processor().options.uiScale.store (100);
    auto& e = open (2);
    e.getPresetBar().showSavePresetDialog();
    ASSERT_NE (e.getPresetDialog(), nullptr);
    // At a uiScale of 100 the panel is 1.25 times its preferred width; a uiScale of 200 doubles
    // that to 2.5.
    EXPECT_NEAR (panelInEditor().getWidth(), PresetDialog::preferredPanelWidth * 1.25f, 0.01f);
    EXPECT_NEAR (panelInEditor().getCentreX(), (float) e.getWidth() / 2.0f, 1.0f);

    processor().options.uiScale.store (200);
    // Storing the option alone does not resize anything; the editor must be told to reapply the
    // scale while the dialog is open.
    e.applyUiScale();
    EXPECT_NEAR (panelInEditor().getWidth(), PresetDialog::preferredPanelWidth * 2.5f, 0.01f);
    // Even at double scale, the whole panel must still fit inside the editor's bounds.
    EXPECT_TRUE (e.getLocalBounds().toFloat().contains (panelInEditor()));

    // One strip: the editor narrows and the dialog stays centred inside it.
    processor().meters.numMainChannels.store (1);
    e.updateChannelLayout (false);
    ASSERT_EQ (e.getDesignWidth(), VorelEditor::designWidthOneStrip);
    EXPECT_NEAR (panelInEditor().getCentreX(), (float) e.getWidth() / 2.0f, 1.0f);
    EXPECT_TRUE (e.getLocalBounds().toFloat().contains (panelInEditor())) << panelInEditor().toString();
    // Relayout must not drop the dialog's modal state.
    EXPECT_TRUE (e.getPresetDialog()->isCurrentlyModal());
}

/** A cause of failure and the reason the notice gives for it. */
struct FailureCause
{
    // Used as the test-name suffix and when gtest prints the parameter.
    const char* name;
    // Expected as the second line of the notice's message.
    const char* reason;
};

// Lets gtest print the cause's name in failure output instead of the struct's raw bytes.
void PrintTo (const FailureCause& c, std::ostream* out)
{
    *out << c.name;
}

const FailureCause readOnlyFolder { "ReadOnlyFolder", "The preset folder is read-only." };
const FailureCause fullDisk { "FullDisk", "The disk is full." };

struct FailedMenuSave : public PresetDialogs, public ::testing::WithParamInterface<FailureCause>
{
};

TEST_P (FailedMenuSave, IsShownAndKeepsTheOldFileByteForByte)
{
    auto& e = open (2);
    auto& manager = e.getPresetManager();
    // Writes a first version to compare against later.
    ASSERT_EQ (manager.savePreset ("Mine"), PresetFileResult::done);
    const auto file = manager.getFileForName ("Mine");
    ASSERT_TRUE (file.isAChildOf (scratch.folder));
    juce::MemoryBlock before;
    ASSERT_TRUE (file.loadFileAsData (before));
    // Changes a parameter, so a save that succeeds produces different bytes; the final check
    // relies on this.
    parameters.set ("attack", 0.7f);

    {
        // Both failures sit in optionals inside this block, so exactly one is active and it ends
        // before the notice is closed and the preset saved again.
        std::optional<ReadOnlyFolder> readOnly;
        std::optional<FullDisk> full;
        if (juce::String (GetParam().name) == "FullDisk")
            full.emplace();
        else
            readOnly.emplace (manager.getPresetFolder());

        // The menu's Save overwrites the current preset, "Mine", in place.
        manager.handleMenuResult (PresetManager::menuIdSave);
    }

    auto* notice = e.getPresetDialog();
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice->getName(), "Preset Not Changed");
    // The first line names the preset and the second gives the cause's reason.
    EXPECT_EQ (notice->getMessage(), "The preset \"Mine\" could not be saved.\n" + juce::String (GetParam().reason));
    // Joining with "|" shows where the lines split if the count is wrong.
    EXPECT_EQ (notice->getMessageLines().size(), 2) << notice->getMessageLines().joinIntoString ("|");
    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    // The failed save must leave the old file identical byte for byte.
    EXPECT_EQ (after, before);
    EXPECT_EQ (manager.currentName, "Mine");

    // Return closes it; a "Save" that can write then shows nothing and writes.
    notice->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The notice closes asynchronously, so the message loop is pumped until the dialog is gone.
    pumpUntil ([&] { return e.getPresetDialog() == nullptr; });
    EXPECT_EQ (e.getPresetDialog(), nullptr);

    manager.handleMenuResult (PresetManager::menuIdSave);
    EXPECT_EQ (e.getPresetDialog(), nullptr);
    ASSERT_TRUE (file.loadFileAsData (after));
    // With writes possible again, the changed attack value reaches the file.
    EXPECT_NE (after, before);
}

// Names each instance after its cause, so FullDisk and ReadOnlyFolder appear as separate tests.
INSTANTIATE_TEST_SUITE_P (Causes, FailedMenuSave, ::testing::Values (readOnlyFolder, fullDisk),
                          [] (const auto& info) { return std::string (info.param.name); });

/** A dialog's operation that the file system refuses, and the notice it must give. */
struct RefusedOperation
{
    const char* name;
    // Shows the dialog under test.
    std::function<void (VorelEditor&)> open;
    // Types into the dialog before it is confirmed; the Delete case types nothing.
    std::function<void (PresetDialog&)> fill;
    const char* message;
};

void PrintTo (const RefusedOperation& o, std::ostream* out)
{
    *out << o.name;
}

const RefusedOperation refusedOperations[] {
    { "SaveAs", [] (VorelEditor& e) { e.getPresetBar().showSavePresetDialog(); },
      [] (PresetDialog& d) { d.getTextEditor ("name")->setText ("Fresh"); },
      "The preset \"Fresh\" could not be saved.\nThe preset folder is read-only." },
    { "Rename", [] (VorelEditor& e) { e.getPresetBar().showRenamePresetDialog(); },
      [] (PresetDialog& d) { d.getTextEditor ("name")->setText ("Renamed"); },
      "The preset could not be renamed to \"Renamed\".\nThe preset folder is read-only." },
    { "Delete", [] (VorelEditor& e) { e.getPresetBar().showDeletePresetDialog(); }, [] (PresetDialog&) {},
      "The preset \"Mine\" could not be deleted.\nThe preset folder is read-only." },
};

struct ReadOnlyPresetFolder : public PresetDialogs, public ::testing::WithParamInterface<RefusedOperation>
{
};

TEST_P (ReadOnlyPresetFolder, TheNoticeSaysWhyAndTheFilesStay)
{
    auto& e = open (2);
    auto& manager = e.getPresetManager();
    // "Mine" is saved before the folder is made read-only, so the Rename and Delete cases have a
    // file to act on.
    ASSERT_EQ (manager.savePreset ("Mine"), PresetFileResult::done);
    const auto folder = manager.getPresetFolder();

    GetParam().open (e);
    auto* dialog = e.getPresetDialog();
    ASSERT_NE (dialog, nullptr);
    GetParam().fill (*dialog);

    {
        // The folder is read-only only for the Return press and the wait, so the listing below
        // runs with normal permissions.
        const ReadOnlyFolder readOnly (folder);
        dialog->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        // Waits until the notice has replaced the original dialog; after this the earlier dialog
        // pointer is not used again.
        pumpUntil ([&] { return e.getPresetDialog() != nullptr && e.getPresetDialog()->getName() == "Preset Not Changed"; });
    }

    auto* notice = e.getPresetDialog();
    ASSERT_NE (notice, nullptr);
    ASSERT_EQ (notice->getName(), "Preset Not Changed");
    EXPECT_EQ (notice->getMessage(), GetParam().message);
    EXPECT_EQ (manager.currentName, "Mine");
    juce::StringArray names;
    // Lists only files, not recursively, so any file the refused operation left behind would show
    // up.
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
        names.add (f.getFileName());
    // Only the original file may remain: no "Fresh" file, no renamed file, and no deletion.
    EXPECT_EQ (names, juce::StringArray ("Mine.vorelpreset"));
}

INSTANTIATE_TEST_SUITE_P (Operations, ReadOnlyPresetFolder, ::testing::ValuesIn (refusedOperations),
                          [] (const auto& info) { return std::string (info.param.name); });

} // namespace
} // namespace vorel::test
