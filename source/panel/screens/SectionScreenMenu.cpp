// The section screen's menu: items by category, the favourites block, the section's own
// entries, and what a chosen entry does.
#include "panel/screens/SectionScreenDetail.h"

namespace sectionscreen
{
namespace
{
// Sections offer search and favourites only where there is enough to search.
constexpr size_t kFavouritesFrom = 13;

bool isFavourite (const SectionScreen::Item& item, const juce::StringArray& favs)
{
    return item.favouriteKey.isNotEmpty() && favs.contains (item.favouriteKey);
}

juce::String quoted (const juce::String& name) { return "\"" + name + "\""; }
} // namespace

juce::PopupMenu buildMenu (const SectionScreen& screen, MenuSnapshot& snapshot)
{
    const auto& items = screen.items;
    const int n = (int) items.size();
    const int cur = screen.getCurrentIndex ? screen.getCurrentIndex (items) : -1;
    const bool curValid = cur >= 0 && cur < n;
    const int firstId = menuid::firstItem (items.size());

    snapshot.items = items;
    snapshot.cur = cur;
    snapshot.firstId = firstId;

    juce::PopupMenu menu;
    if (items.empty())
    {
        menu.addItem (menuid::disabled, screen.emptyText, false, false);
    }
    else
    {
        if (screen.getFavourites && screen.setFavourite && items.size() >= kFavouritesFrom)
        {
            const auto favs = screen.getFavourites();
            menu.addItem (menuid::search, searchEntryText(), true, false);

            juce::PopupMenu favMenu;
            bool any = false;
            for (int i = 0; i < n; ++i)
            {
                if (isFavourite (items[(size_t) i], favs))
                {
                    favMenu.addItem (firstId + i, items[(size_t) i].name, true, i == cur);
                    any = true;
                }
            }
            if (! any)
                favMenu.addItem (menuid::disabled, "None yet: add what's playing, or star sounds in Search", false, false);
            const bool favTicked = any && curValid && isFavourite (items[(size_t) cur], favs);
            menu.addSubMenu (favouritesText(), favMenu, true, juce::Image(), favTicked, 0);

            if (curValid && items[(size_t) cur].favouriteKey.isNotEmpty())
            {
                const auto& name = items[(size_t) cur].name;
                menu.addItem (menuid::favourite,
                              isFavourite (items[(size_t) cur], favs) ? "Remove " + quoted (name) + " from Favourites"
                                                                      : "Add " + quoted (name) + " to Favourites",
                              true, false);
            }
            menu.addSeparator();
        }

        // Categories in the order they first appear, each with its items' indices.
        juce::StringArray categories;
        std::vector<std::vector<int>> members;
        for (int i = 0; i < n; ++i)
        {
            const auto& category = items[(size_t) i].category;
            int k = categories.indexOf (category);
            if (k < 0)
            {
                categories.add (category);
                members.emplace_back();
                k = categories.size() - 1;
            }
            members[(size_t) k].push_back (i);
        }

        if (categories.size() == 1)
        {
            for (int i = 0; i < n; ++i)
                menu.addItem (firstId + i, items[(size_t) i].name, true, i == cur);
        }
        else
        {
            for (int k = 0; k < categories.size(); ++k)
            {
                juce::PopupMenu sub;
                for (int i : members[(size_t) k])
                    sub.addItem (firstId + i, items[(size_t) i].name, true, i == cur);
                const bool ticked = curValid && items[(size_t) cur].category == categories[k];
                menu.addSubMenu (categories[k].isEmpty() ? juce::String ("Other") : categories[k], sub, true,
                                 juce::Image(), ticked, 0);
            }
        }
    }

    if (screen.addMenuExtras)
    {
        menu.addSeparator();
        screen.addMenuExtras (menu);
    }
    return menu;
}

void handleMenuResult (juce::Component::SafePointer<SectionScreen> screen, int r, const MenuSnapshot& snapshot)
{
    if (screen == nullptr || r == 0)
        return;

    const auto& items = snapshot.items;
    const int n = (int) items.size();
    if (r == menuid::favourite)
    {
        // The entry named the item current when the menu was built: that item's key.
        if (snapshot.cur >= 0 && snapshot.cur < n && screen->getFavourites && screen->setFavourite)
        {
            const auto key = items[(size_t) snapshot.cur].favouriteKey;
            const bool on = ! screen->getFavourites().contains (key);
            screen->setFavourite (key, on);
        }
    }
    else if (r == menuid::search)
    {
        screen->showBrowser();
        return;
    }
    else if (r >= snapshot.firstId && r < snapshot.firstId + n)
    {
        if (auto action = items[(size_t) (r - snapshot.firstId)].action)
            action();
    }
    else if (r >= menuid::firstExtra && r <= menuid::lastExtra)
    {
        if (screen->onMenuExtra)
            screen->onMenuExtra (r);
    }
    // What ran may have taken the screen with it.
    if (screen != nullptr)
        screen->repaint();
}
} // namespace sectionscreen
