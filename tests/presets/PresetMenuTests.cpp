/*
 * Tests for PresetManager's popup menu. buildMenu lays out one submenu per preset category, an
 * optional User submenu, then the file commands, and it fills menuIdToEntry, which maps item ids
 * to preset indexes. handleMenuResult, or the callback from makeMenuResultCallback, takes a chosen
 * id back and either loads that entry or runs a command. presetItems and describe flatten menus
 * and render them as compact text, so a whole layout can be compared as one string. Each test runs
 * on a fresh PresetFixture. Tests that choose a preset id build the menu first, because the ids
 * come from buildMenu.
 */
#include "PresetTestSupport.h"
#include "support/FailingWrites.h"
#include "support/MenuItems.h"

#include <gtest/gtest.h>

#include <optional>

namespace vorel
{
namespace
{

using test::plainValue;
using test::setPlainValue;

using test::menuItems;
using test::MenuItemView;

/** Every preset item of every submenu, in menu order. */
std::vector<MenuItemView> presetItems (const juce::PopupMenu& menu)
{
    std::vector<MenuItemView> items;

    // Only the direct items of each top-level submenu are collected. Top-level commands,
    // separators and the submenu headers are left out, so the result is the presets alone.
    for (const auto& top : menuItems (menu))
        if (top.subMenu != nullptr)
            for (const auto& item : menuItems (*top.subMenu))
                items.push_back (item);

    return items;
}

juce::String describe (const std::vector<MenuItemView>& items)
{
    juce::StringArray parts;

    // Each item becomes its text, then ">" if it opens a submenu, "#id" for a nonzero id, "(off)"
    // when disabled and "(tick)" when ticked; a separator is "---". For example, a disabled Save
    // item with id 9001 reads "Save#9001(off)".
    for (const auto& item : items)
        parts.add (item.separator ? juce::String ("---")
                                  : item.text + (item.subMenu != nullptr ? ">" : "")
                                        + (item.id != 0 ? "#" + juce::String (item.id) : juce::String())
                                        + (item.enabled ? "" : "(off)") + (item.ticked ? "(tick)" : ""));

    return parts.joinIntoString (" | ");
}

// The top level when there are no user presets and the starting preset is current: eight category
// submenus, a separator, then the commands with ids 9001 to 9005. Save, Rename and Delete are
// disabled.
const juce::String categoriesAndCommands =
    "Vocal> | Drums> | Bass> | Guitar> | Bus> | Master> | FX> | Sidechain> | --- | Save#9001(off) | Save As...#9002 | "
    "Rename...#9003(off) | Delete#9004(off) | --- | Reset to Init#9005";

using PresetMenu = test::PresetFixture;

TEST_F (PresetMenu, WithoutUserPresetsListsTheCategoriesThenTheCommands)
{
    const auto menu = manager->buildMenu (nullptr);

    EXPECT_EQ (describe (menuItems (menu)), categoriesAndCommands);

    const auto items = presetItems (menu);
    // There are 31 factory presets, all under the category submenus. Ids are index + 1, so id 1 is
    // entry 0 and id 31 is entry 30.
    ASSERT_EQ (items.size(), 31u);
    EXPECT_EQ (manager->menuIdToEntry.size(), 31u);

    for (int i = 0; i < 31; ++i)
    {
        EXPECT_EQ (items[(size_t) i].id, i + 1);
        EXPECT_EQ (items[(size_t) i].text, manager->presets[(size_t) i].name);
        EXPECT_TRUE (items[(size_t) i].enabled);
        EXPECT_FALSE (items[(size_t) i].ticked);
        EXPECT_EQ (manager->menuIdToEntry.at (i + 1), i);
    }

    // Index 5 is the Master submenu, the sixth in categoriesAndCommands. Its two presets get ids
    // 23 and 24, which are entries 22 and 23.
    EXPECT_EQ (describe (menuItems (*menuItems (menu)[5].subMenu)), "Master Gentle (Rev H)#23 | Master Transparent (Rev F)#24");
}

TEST_F (PresetMenu, UserPresetsFollowInTheirOwnSubmenu)
{
    // An empty PARAMETERS element is enough for a file to be listed as a user preset.
    writeUserFile ("One.vorelpreset", "<PARAMETERS/>");
    writeUserFile ("Two.vorelpreset", "<PARAMETERS/>");

    // Written after the manager was made: opening the menu reads the folder anew.
    const auto menu = manager->buildMenu (nullptr);
    const auto top = menuItems (menu);

    // Sixteen items: the eight categories, User at index 8, the separator, four commands, another
    // separator and Reset to Init. That is one more than without user presets.
    ASSERT_EQ (top.size(), 16u);
    EXPECT_EQ (top[8].text, "User");
    ASSERT_NE (top[8].subMenu, nullptr);
    // User ids continue right after the factory ids: entries 31 and 32 get ids 32 and 33.
    EXPECT_EQ (describe (menuItems (*top[8].subMenu)), "One#32 | Two#33");
    EXPECT_EQ (manager->menuIdToEntry.at (32), 31);
    EXPECT_EQ (manager->menuIdToEntry.at (33), 32);
    EXPECT_TRUE (top[9].separator);
}

TEST_F (PresetMenu, TicksOnlyTheCurrentFactoryPresetAndDisablesFileCommands)
{
    // A factory preset in the Sidechain submenu is made current. A user file also exists, so the
    // User submenu is present and must stay unticked.
    manager->loadPreset (indexOf ("SC De-Ess (Rev H)"));
    writeUserFile ("Other.vorelpreset", "<PARAMETERS/>");

    const auto menu = manager->buildMenu (nullptr);

    std::vector<MenuItemView> ticked;
    for (const auto& item : presetItems (menu))
        if (item.ticked)
            ticked.push_back (item);

    // Exactly one item is ticked across every submenu.
    ASSERT_EQ (ticked.size(), 1u);
    EXPECT_EQ (ticked[0].text, "SC De-Ess (Rev H)");
    // Index 7 is the Sidechain submenu, whose first item is the current preset.
    EXPECT_EQ (describe (menuItems (*menuItems (menu)[7].subMenu)),
               "SC De-Ess (Rev H)#29(tick) | SC Kick Focus (Rev LN)#30 | SC Presence (Rev LN)#31");

    const auto top = menuItems (menu);
    // The last six top-level items are the commands. With a factory preset current, only Save As
    // and Reset to Init are enabled.
    EXPECT_EQ (describe ({ top.end() - 6, top.end() }),
               "Save#9001(off) | Save As...#9002 | Rename...#9003(off) | Delete#9004(off) | --- | Reset to Init#9005");
}

TEST_F (PresetMenu, CurrentUserPresetIsTickedAndSaveRewritesItWithoutADialog)
{
    // Saving makes the new user preset current. The menu shows it ticked, and Save, Rename and
    // Delete become enabled.
    setPlainValue (tree, "attack", 0.2f);
    ASSERT_EQ (manager->savePreset ("Mine"), PresetFileResult::done);
    int saveAsRequests = 0;
    manager->onSaveAsRequested = [&] { ++saveAsRequests; };

    const auto menu = manager->buildMenu (nullptr);
    const auto top = menuItems (menu);
    EXPECT_EQ (describe (menuItems (*top[8].subMenu)), "Mine#32(tick)");
    EXPECT_EQ (describe ({ top.end() - 6, top.end() }),
               "Save#9001 | Save As...#9002 | Rename...#9003 | Delete#9004 | --- | Reset to Init#9005");

    setPlainValue (tree, "attack", 0.8f);
    // Save on a current user preset overwrites its file with the present attack value of 0.8,
    // without calling onSaveAsRequested.
    manager->handleMenuResult (PresetManager::menuIdSave);

    EXPECT_EQ (saveAsRequests, 0);
    setPlainValue (tree, "attack", 0.5f);
    // Attack is moved to 0.5 and the list reread, so the loaded value must come from the file;
    // getting 0.8 back shows the file was rewritten.
    manager->refreshPresetList();
    manager->loadPreset (indexOf ("Mine"));
    EXPECT_NEAR (plainValue (tree, "attack"), 0.8f, 1e-6);
}

TEST_F (PresetMenu, SaveThatCannotWriteIsReportedAndLeavesTheOldFileWhole)
{
    ASSERT_EQ (manager->savePreset ("Mine"), PresetFileResult::done);
    const auto file = manager->getFileForName ("Mine");
    juce::StringArray reported;
    manager->onSaveFailed = [&] (const juce::String& name) { reported.add (name); };

    // Each cause is tried in turn on the same file with a different attack value (0.7 for the
    // read-only folder, 0.3 for the full disk). A write that got through would therefore change
    // the file's bytes.
    for (const auto* cause : { "read-only folder", "full disk" })
    {
        SCOPED_TRACE (cause);
        reported.clear();
        juce::MemoryBlock before;
        ASSERT_TRUE (file.loadFileAsData (before));
        setPlainValue (tree, "attack", juce::String (cause) == "full disk" ? 0.3f : 0.7f);

        {
            // Only one failing condition is built per pass, and leaving the inner block destroys
            // it before the file is checked.
            std::optional<test::ReadOnlyFolder> readOnly;
            std::optional<test::FullDisk> full;
            if (juce::String (cause) == "full disk")
                full.emplace();
            else
                readOnly.emplace (presetFolder());

            manager->handleMenuResult (PresetManager::menuIdSave);
        }

        // onSaveFailed was called once with the preset's name. The file's bytes, the current name
        // and the folder's single entry are all as they were before the save.
        EXPECT_EQ (reported, juce::StringArray ("Mine"));
        juce::MemoryBlock after;
        ASSERT_TRUE (file.loadFileAsData (after));
        EXPECT_EQ (after, before);
        EXPECT_EQ (manager->currentName, "Mine");
        EXPECT_EQ (presetFolder()
                       .findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no)
                       .size(),
                   1)
            << "nothing half-written is left behind";
    }

    // Writable again: saved, and nothing reported.
    reported.clear();
    // The last pass left attack at 0.3. This save succeeds, so after attack is moved to 0.5,
    // loading Mine gives 0.3 back.
    manager->handleMenuResult (PresetManager::menuIdSave);
    EXPECT_TRUE (reported.isEmpty());
    setPlainValue (tree, "attack", 0.5f);
    manager->loadPreset (indexOf ("Mine"));
    EXPECT_NEAR (plainValue (tree, "attack"), 0.3f, 1e-6);
}

TEST_F (PresetMenu, CommandsAskTheEditorOnlyWhereTheyApply)
{
    std::map<juce::String, int> requests;
    manager->onSaveAsRequested = [&] { ++requests["saveAs"]; };
    manager->onRenameRequested = [&] { ++requests["rename"]; };
    manager->onDeleteRequested = [&] { ++requests["delete"]; };

    // With a factory preset current, Save ends up as a Save As request and Rename and Delete ask
    // for nothing, hence saveAs is counted twice.
    manager->loadPreset (2); // a factory preset
    for (const auto id :
         { PresetManager::menuIdSave, PresetManager::menuIdSaveAs, PresetManager::menuIdRename, PresetManager::menuIdDelete })
        manager->handleMenuResult (id);

    EXPECT_EQ (requests, (std::map<juce::String, int> { { "saveAs", 2 } }));

    // With a user preset current, each of the three commands reaches its own callback once.
    ASSERT_EQ (manager->savePreset ("User One"), PresetFileResult::done);
    requests.clear();
    for (const auto id : { PresetManager::menuIdSaveAs, PresetManager::menuIdRename, PresetManager::menuIdDelete })
        manager->handleMenuResult (id);

    EXPECT_EQ (requests, (std::map<juce::String, int> { { "saveAs", 1 }, { "rename", 1 }, { "delete", 1 } }));
    EXPECT_TRUE (presetFolder().getChildFile ("User One.vorelpreset").existsAsFile()); // the dialog deletes, not the menu

    // Without callbacks the commands are silent.
    manager->onSaveAsRequested = nullptr;
    manager->onRenameRequested = nullptr;
    manager->onDeleteRequested = nullptr;
    // With the callbacks cleared, Rename and Delete change nothing; the name stays "User One".
    manager->handleMenuResult (PresetManager::menuIdRename);
    manager->handleMenuResult (PresetManager::menuIdDelete);
    EXPECT_EQ (manager->currentName, "User One");
}

TEST_F (PresetMenu, DismissedOrUnknownResultsDoNothing)
{
    // The menu is built so the id map exists, yet none of the chosen ids is in it. 0 and -1 are
    // out of range, 32 has no user preset behind it, and 5000, 9000 and 9006 belong to nothing.
    manager->buildMenu (nullptr);
    setPlainValue (tree, "mix", 30.0f);
    const auto before = test::parameterValues (processor);

    for (const auto id : { 0, -1, 32, 5000, 9000, 9006 })
        manager->handleMenuResult (id);

    EXPECT_EQ (test::parameterValues (processor), before);
    // The name stays "Init" and onPresetNameChanged was never called.
    EXPECT_EQ (manager->currentName, "Init");
    EXPECT_TRUE (announcedNames.isEmpty());
}

TEST_F (PresetMenu, PresetItemLoadsItsEntry)
{
    manager->buildMenu (nullptr);
    // Id 12 maps to entry 11, whose preset sets mixB to 40.
    manager->handleMenuResult (12);

    EXPECT_EQ (manager->currentName, "Parallel Punch (Rev A)");
    EXPECT_EQ (manager->currentIndex, 11);
    EXPECT_NEAR (plainValue (tree, "mixB"), 40.0f, 1e-4);
}

TEST_F (PresetMenu, ResetToInitMakesTheFirstEntryCurrentUntilTheNextRefresh)
{
    // The current preset is moved away from Init, and bypass is set, so the reset has something to
    // change.
    manager->loadPreset (indexOf ("Lo-Fi Crush (Rev AE)"));
    setPlainValue (tree, "bypass", 1.0f);
    announcedNames.clear();

    // The reset makes entry 0 current, announces "Init" once, writes the name property and zeroes
    // saturation and input, but it leaves bypass at 1.
    manager->handleMenuResult (PresetManager::menuIdResetToInit);

    EXPECT_EQ (manager->currentIndex, 0);
    EXPECT_EQ (manager->currentName, "Init");
    EXPECT_EQ (announcedNames, juce::StringArray ("Init"));
    EXPECT_EQ (tree.state.getProperty ("olvanPresetName").toString(), "Init");
    EXPECT_EQ (plainValue (tree, "saturation"), 0.0f);
    EXPECT_EQ (plainValue (tree, "input"), 0.0f);
    EXPECT_EQ (plainValue (tree, "bypass"), 1.0f);

    // The preset bar's ">" loads the entry after the current one.
    manager->loadPreset (manager->currentIndex + 1);
    EXPECT_EQ (manager->currentName, "Vocal Smooth (Rev H)");

    manager->handleMenuResult (PresetManager::menuIdResetToInit);
    // Rebuilding the menu rereads the list, after which the reset state no longer counts as entry
    // 0 and currentIndex is -1.
    manager->buildMenu (nullptr);
    EXPECT_EQ (manager->currentIndex, -1);
}

TEST_F (PresetMenu, ResultArrivingAfterTheManagerIsGoneDoesNothing)
{
    manager->buildMenu (nullptr);
    manager->loadPreset (4);
    // The callback is made while the manager lives and is kept after the manager is destroyed.
    const auto callback = manager->makeMenuResultCallback();
    const auto before = test::parameterValues (processor);
    manager.reset();

    // Neither a command id nor a preset id changes anything. The name property still holds what
    // loadPreset (4) wrote.
    callback (PresetManager::menuIdResetToInit);
    callback (1);

    EXPECT_EQ (test::parameterValues (processor), before);
    EXPECT_EQ (tree.state.getProperty ("olvanPresetName").toString(), "Modern Vocal (Rev F)");
}

TEST_F (PresetMenu, ResultWhileTheManagerLivesReachesIt)
{
    manager->buildMenu (nullptr);
    // Id 31 is the last factory entry, index 30.
    manager->makeMenuResultCallback() (31);
    EXPECT_EQ (manager->currentName, "SC Presence (Rev LN)");
}

TEST_F (PresetMenu, PresetItemIdsStepOverTheCommandIds)
{
    // Ids are index + 1 up to 9000. From index 9000 on they step over the five command ids 9001 to
    // 9005, so index 9000 gets 9006.
    EXPECT_EQ (PresetManager::presetMenuItemId (0), 1);
    EXPECT_EQ (PresetManager::presetMenuItemId (8999), 9000);
    EXPECT_EQ (PresetManager::presetMenuItemId (9000), 9006);

    // A folder with thousands of presets: enough entries to reach the command ids.
    const int numUser = 9010 - numFactoryPresets;
    ASSERT_TRUE (presetFolder().createDirectory().wasOk());
    for (int i = 0; i < numUser; ++i)
        ASSERT_TRUE (presetFolder().getChildFile ("P" + juce::String (i).paddedLeft ('0', 5) + ".vorelpreset").create().wasOk());

    const auto menu = manager->buildMenu (nullptr);

    // Every entry gets an id, and none of those ids is a command id.
    ASSERT_EQ (manager->menuIdToEntry.size(), 9010u);
    for (int id = PresetManager::menuIdSave; id <= PresetManager::menuIdResetToInit; ++id)
        EXPECT_EQ (manager->menuIdToEntry.count (id), 0u) << id;

    const auto userItems = menuItems (*menuItems (menu)[8].subMenu);
    ASSERT_EQ (userItems.size(), (size_t) numUser);
    // The last index, 9009, becomes 9009 + 1 + 5 = 9015.
    EXPECT_EQ (userItems.back().id, 9015);
    EXPECT_EQ (manager->menuIdToEntry.at (9006), 9000);

    // Choosing 9006 loads entry 9000.
    manager->handleMenuResult (9006);
    EXPECT_EQ (manager->currentIndex, 9000);
    EXPECT_EQ (manager->currentName, manager->presets[9000].name);

    // The Save As id still runs the command rather than loading a preset, so currentIndex does not
    // move.
    manager->handleMenuResult (PresetManager::menuIdSaveAs); // still the command
    EXPECT_EQ (manager->currentIndex, 9000);
}

} // namespace
} // namespace vorel
