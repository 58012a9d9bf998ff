// The preset menu of PresetManager: built from the list, answered through a weak reference.

#include "PresetManager.h"

namespace vorel
{

// Item numbers map to ids from 1 upwards, and only ids from menuIdSave on are shifted past the
// five command ids. For example, item 8999 gets 9000 and keeps it, while item 9000 would get 9001
// and becomes 9006. Starting at 1 matters because a JUCE menu reports 0 when it is dismissed.
int PresetManager::presetMenuItemId (int itemNumber) noexcept
{
    const auto id = itemNumber + 1;
    return id < menuIdSave ? id : id + (menuIdResetToInit - menuIdSave + 1);
}

// The list is refreshed first, so files added or removed since the last opening show up. The item
// number runs across every submenu, so each id is unique over the whole menu and menuIdToEntry can
// use it as a key.
juce::PopupMenu PresetManager::buildMenu (juce::LookAndFeel* lookAndFeel)
{
    refreshPresetList();

    // Every submenu is made here too, so they all share the look and feel; a null pointer keeps
    // the default one.
    const auto makeMenu = [lookAndFeel]
    {
        juce::PopupMenu menu;

        if (lookAndFeel != nullptr)
            menu.setLookAndFeel (lookAndFeel);

        return menu;
    };

    menuIdToEntry.clear();
    int itemNumber = 0;

    // Walks the presets in list order and adds only those that belong. It ticks the entry at
    // currentIndex and records which index in presets each id stands for.
    const auto addEntries = [&] (juce::PopupMenu& menu, auto&& belongs)
    {
        for (size_t i = 0; i < presets.size(); ++i)
        {
            if (! belongs (presets[i]))
                continue;

            const auto id = presetMenuItemId (itemNumber++);
            menu.addItem (id, presets[i].name, true, (int) i == currentIndex);
            menuIdToEntry[id] = (int) i;
        }
    };

    // Factory categories are kept in the order they first appear, compared case-sensitively. A
    // category whose presets are not adjacent in the list still gets only one submenu.
    juce::StringArray categories;
    bool hasUserEntries = false;

    for (const auto& entry : presets)
    {
        if (entry.isUser)
            hasUserEntries = true;
        else
            categories.addIfNotAlreadyThere (entry.category, false);
    }

    auto menu = makeMenu();

    for (const auto& category : categories)
    {
        auto submenu = makeMenu();
        addEntries (submenu, [&category] (const PresetEntry& e) { return ! e.isUser && e.category == category; });
        menu.addSubMenu (category, submenu, true);
    }

    if (hasUserEntries)
    {
        auto submenu = makeMenu();
        addEntries (submenu, [] (const PresetEntry& e) { return e.isUser; });
        menu.addSubMenu (userCategory, submenu, true);
    }

    // Save, Rename and Delete are only enabled while a user preset is current. Save As and Reset
    // to Init are always enabled.
    const auto userPreset = isUserPreset();

    menu.addSeparator();
    menu.addItem (menuIdSave, "Save", userPreset, false);
    menu.addItem (menuIdSaveAs, "Save As...", true, false);
    menu.addItem (menuIdRename, "Rename...", userPreset, false);
    menu.addItem (menuIdDelete, "Delete", userPreset, false);
    menu.addSeparator();
    menu.addItem (menuIdResetToInit, "Reset to Init", true, false);
    return menu;
}

void PresetManager::showMenu (juce::Component* target, juce::LookAndFeel* lookAndFeel)
{
    buildMenu (lookAndFeel).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (target), makeMenuResultCallback());
}

std::function<void (int)> PresetManager::makeMenuResultCallback()
{
    // The menu answers after showMenu has returned, possibly after the editor and this manager are
    // gone. The weak reference turns such a late answer into nothing.
    return [manager = juce::WeakReference<PresetManager> (this)] (int chosenId)
    {
        if (auto* live = manager.get())
            live->handleMenuResult (chosenId);
    };
}

void PresetManager::handleMenuResult (int chosenId)
{
    // Dismissing the menu gives 0; negative ids are ignored as well.
    if (chosenId < 1)
        return;

    switch (chosenId)
    {
        case menuIdSave:
            // The current user preset's own file, under its listed name. A failure leaves the
            // old file as it was, and the user must hear of it: they think their work is kept.
            if (isUserPreset())
            {
                if (writeUserPreset (currentUserPresetFile(), true) == PresetFileResult::failed && onSaveFailed)
                    onSaveFailed (currentName);
            }
            else if (onSaveAsRequested)
                onSaveAsRequested();
            return;

        case menuIdSaveAs:
            if (onSaveAsRequested)
                onSaveAsRequested();
            return;

        case menuIdRename:
            if (isUserPreset() && onRenameRequested)
                onRenameRequested();
            return;

        case menuIdDelete:
            if (isUserPreset() && onDeleteRequested)
                onDeleteRequested();
            return;

        case menuIdResetToInit:
            resetToInit();
            // Reset does not load entry 0. It sets the parameters through resetToInit, then marks
            // the first list entry and the Init name as current before storing the name.
            currentIndex = 0;
            currentName = initName;
            storeCurrentName();
            return;

        default: break;
    }

    // Only preset item ids reach this point. An id that is not in the map does nothing.
    if (const auto found = menuIdToEntry.find (chosenId); found != menuIdToEntry.end())
        loadPreset (found->second);
}

} // namespace vorel
