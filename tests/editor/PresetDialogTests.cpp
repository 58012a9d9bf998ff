#include "editor/EditorTestSupport.h"
#include "presets/PresetTestSupport.h"
#include "support/FailingWrites.h"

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
    PresetDialogs() : previousHome (juce::SystemStats::getEnvironmentVariable ("HOME", {}))
    {
        setenv ("HOME", scratch.folder.getFullPathName().toRawUTF8(), 1);
    }

    ~PresetDialogs() override { setenv ("HOME", previousHome.toRawUTF8(), 1); }

    void pumpUntil (const std::function<bool()>& condition)
    {
        for (int i = 0; i < 200 && ! condition(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    juce::Rectangle<float> panelInEditor()
    {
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
    e.showSavePresetDialog();
    ASSERT_NE (e.getPresetDialog(), nullptr);
    EXPECT_NEAR (panelInEditor().getWidth(), PresetDialog::preferredPanelWidth * 1.25f, 0.01f);
    EXPECT_NEAR (panelInEditor().getCentreX(), (float) e.getWidth() / 2.0f, 1.0f);

    processor().options.uiScale.store (200);
    e.applyUiScale();
    EXPECT_NEAR (panelInEditor().getWidth(), PresetDialog::preferredPanelWidth * 2.5f, 0.01f);
    EXPECT_TRUE (e.getLocalBounds().toFloat().contains (panelInEditor()));

    // One strip: the editor narrows and the dialog stays centred inside it.
    processor().meters.numMainChannels.store (1);
    e.updateChannelLayout (false);
    ASSERT_EQ (e.getDesignWidth(), VorelEditor::designWidthOneStrip);
    EXPECT_NEAR (panelInEditor().getCentreX(), (float) e.getWidth() / 2.0f, 1.0f);
    EXPECT_TRUE (e.getLocalBounds().toFloat().contains (panelInEditor())) << panelInEditor().toString();
    EXPECT_TRUE (e.getPresetDialog()->isCurrentlyModal());
}

struct FailedMenuSave : public PresetDialogs, public ::testing::WithParamInterface<const char*> {};

TEST_P (FailedMenuSave, IsShownAndKeepsTheOldFileByteForByte)
{
    auto& e = open (2);
    auto& manager = e.getPresetManager();
    ASSERT_EQ (manager.savePreset ("Mine"), PresetFileResult::done);
    const auto file = manager.getFileForName ("Mine");
    ASSERT_TRUE (file.isAChildOf (scratch.folder));
    juce::MemoryBlock before;
    ASSERT_TRUE (file.loadFileAsData (before));
    parameters.set ("attack", 0.7f);

    {
        std::optional<ReadOnlyFolder> readOnly;
        std::optional<FullDisk> full;
        if (juce::String (GetParam()) == "FullDisk")
            full.emplace();
        else
            readOnly.emplace (manager.getPresetFolder());

        manager.handleMenuResult (PresetManager::menuIdSave);
    }

    auto* notice = e.getPresetDialog();
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice->getName(), "Preset Not Changed");
    EXPECT_EQ (notice->getMessage(), "The preset \"Mine\" could not be saved.");
    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_EQ (after, before);
    EXPECT_EQ (manager.currentName, "Mine");

    // Return closes it; a "Save" that can write then shows nothing and writes.
    notice->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpUntil ([&] { return e.getPresetDialog() == nullptr; });
    EXPECT_EQ (e.getPresetDialog(), nullptr);

    manager.handleMenuResult (PresetManager::menuIdSave);
    EXPECT_EQ (e.getPresetDialog(), nullptr);
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_NE (after, before);
}

INSTANTIATE_TEST_SUITE_P (Causes, FailedMenuSave, ::testing::Values ("ReadOnlyFolder", "FullDisk"),
                          [] (const auto& info) { return std::string (info.param); });

} // namespace
} // namespace vorel::test
