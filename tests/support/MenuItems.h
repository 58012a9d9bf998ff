#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vorel::test
{

/** One entry of a popup menu as a user sees it. */
struct MenuItemView
{
    int id = 0;
    juce::String text;
    bool enabled = false;
    bool ticked = false;
    bool separator = false;
    const juce::PopupMenu* subMenu = nullptr;
};

/** The menu's own entries, in order; submenus stay behind their entry. */
inline std::vector<MenuItemView> menuItems (const juce::PopupMenu& menu)
{
    std::vector<MenuItemView> items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked, item.isSeparator, item.subMenu.get() });
    }

    return items;
}

/** The submenu behind the first entry with that text, or null. */
inline const juce::PopupMenu* subMenuNamed (const juce::PopupMenu& menu, const juce::String& text)
{
    for (const auto& item : menuItems (menu))
        if (item.text == text)
            return item.subMenu;

    return nullptr;
}

} // namespace vorel::test
