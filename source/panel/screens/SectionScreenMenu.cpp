// The section screen's menu: items by category, the favourites block, the section's own
// entries, and what a chosen entry does.
#include "panel/screens/SectionScreenDetail.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace sectionscreen
{
namespace
{
// Sections offer search and favourites only where there is enough to search.
constexpr size_t kFavouritesFrom = 13;
// The framework keeps a menu this much shorter than the display area it opens in.
constexpr int kMenuMargin = 24;

// The favourite keys, looked up once per item of a long list.
using Favourites = std::unordered_set<juce::String>;

bool isFavourite (const SectionScreen::Item& item, const Favourites& favs)
{
    return ! favs.empty() && item.favouriteKey.isNotEmpty() && favs.count (item.favouriteKey) != 0;
}

juce::String quoted (const juce::String& name) { return "\"" + name + "\""; }

// One row of a menu level before it is added: a sound (its result id) or a submenu,
// with the first and last sound it holds, which name a group it falls into.
struct Entry
{
    juce::String text, first, last;
    int id = 0;
    juce::PopupMenu sub;
    bool ticked = false;
};

Entry soundEntry (const SectionScreen::Item& item, int id, bool ticked) { return { item.name, item.name, item.name, id, {}, ticked }; }

// Adds entries [begin, end) to the menu, at most `room` rows of it; a longer run becomes
// as few consecutive groups as hold it with at most `limit` rows on every level below.
void addEntries (juce::PopupMenu& menu, std::vector<Entry>& entries, size_t begin, size_t end, size_t room, size_t limit)
{
    const size_t n = end - begin;
    if (n <= room)
    {
        for (size_t i = begin; i < end; ++i)
        {
            auto& e = entries[i];
            if (e.id != 0)
                menu.addItem (e.id, e.text, true, e.ticked);
            else
                menu.addSubMenu (e.text, std::move (e.sub), true, juce::Image(), e.ticked, 0);
        }
        return;
    }
    size_t perGroup = limit;
    while (perGroup * room < n)
        perGroup *= limit;
    const size_t groups = std::max<size_t> (2, (n + perGroup - 1) / perGroup);
    const auto from = [&] (size_t g) { return begin + n * g / groups; };
    std::vector<std::pair<juce::String, juce::String>> ends;
    for (size_t g = 0; g < groups; ++g)
        ends.emplace_back (entries[from (g)].first, entries[from (g + 1) - 1].last);
    const auto names = groupNames (ends);
    for (size_t g = 0; g < groups; ++g)
    {
        const size_t b = from (g), e = from (g + 1);
        bool ticked = false;
        for (size_t i = b; i < e; ++i)
            ticked = ticked || entries[i].ticked;
        const auto& name = names[g];
        juce::PopupMenu group;
        addEntries (group, entries, b, e, limit, limit);
        menu.addSubMenu (name, std::move (group), true, juce::Image(), ticked, 0);
    }
}

void addEntries (juce::PopupMenu& menu, std::vector<Entry>& entries, size_t room, size_t limit)
{
    addEntries (menu, entries, 0, entries.size(), room, limit);
}

// The rows of a menu level, separators included.
size_t rowsOf (const juce::PopupMenu& menu)
{
    size_t rows = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        ++rows;
    return rows;
}
} // namespace

int levelLimitFor (int areaHeight, float scale, int rowHeight, int border)
{
    const float usable = (float) areaHeight / juce::jmax (scale, 0.01f) - (float) (kMenuMargin + 2 * border);
    return juce::jmax (kLeastLevelRows, (int) std::floor (usable / (float) juce::jmax (rowHeight, 1)));
}

int menuLevelLimit (const juce::Component& screen)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (screen.getScreenBounds());
    if (display == nullptr)
        return kLevelRowsWithoutDisplay;
    // A menu with no look of its own draws with the framework's default one.
    auto& look = juce::LookAndFeel::getDefaultLookAndFeel();
    const juce::PopupMenu::Options options;
    int width = 0, rowHeight = 0;
    look.getIdealPopupMenuItemSizeWithOptions ("Grand", false, options.getStandardItemHeight(), width, rowHeight, options);
    const auto area = display->safeAreaInsets.subtractedFrom (display->totalArea);
    return levelLimitFor (area.getHeight(), juce::Component::getApproximateScaleFactorForComponent (&screen), rowHeight,
                          look.getPopupMenuBorderSizeWithOptions (options));
}

juce::PopupMenu buildMenu (const SectionScreen& screen, MenuSnapshot& snapshot, int levelLimit)
{
    const auto& items = screen.items;
    const int n = (int) items.size();
    const int cur = screen.getCurrentIndex ? screen.getCurrentIndex (items) : -1;
    const bool curValid = cur >= 0 && cur < n;
    const int firstId = menuid::firstItem (items.size());
    const size_t limit = (size_t) juce::jmax (2, levelLimit);

    snapshot.items = items;
    snapshot.cur = cur;
    snapshot.firstId = firstId;

    // The section's own entries close the menu, after the sounds.
    juce::PopupMenu extras;
    if (screen.addMenuExtras)
        screen.addMenuExtras (extras);
    const size_t extraRows = screen.addMenuExtras ? 1 + rowsOf (extras) : 0;

    juce::PopupMenu menu;
    if (items.empty())
    {
        menu.addItem (menuid::disabled, screen.emptyText, false, false);
    }
    else
    {
        if (screen.getFavourites && screen.setFavourite && items.size() >= kFavouritesFrom)
        {
            const auto starredKeys = screen.getFavourites();
            const Favourites favs (starredKeys.begin(), starredKeys.end());
            menu.addItem (menuid::search, searchEntryText(), true, false);

            std::vector<Entry> starred;
            for (int i = 0; i < n; ++i)
                if (isFavourite (items[(size_t) i], favs))
                    starred.push_back (soundEntry (items[(size_t) i], firstId + i, i == cur));
            juce::PopupMenu favMenu;
            if (starred.empty())
                favMenu.addItem (menuid::disabled, "None yet: add what's playing, or star sounds in Search", false, false);
            else
                addEntries (favMenu, starred, limit, limit);
            const bool favTicked = ! starred.empty() && curValid && isFavourite (items[(size_t) cur], favs);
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
        // What the sounds may take of the first level, beside its commands.
        const size_t taken = rowsOf (menu) + extraRows;
        const size_t room = taken + 2 <= limit ? limit - taken : 2;

        // Categories in the order they first appear, each with its items' indices.
        juce::StringArray categories;
        std::vector<std::vector<int>> members;
        std::unordered_map<juce::String, int> indexOf;
        for (int i = 0; i < n; ++i)
        {
            const auto& category = items[(size_t) i].category;
            const auto [at, isNew] = indexOf.emplace (category, categories.size());
            if (isNew)
            {
                categories.add (category);
                members.emplace_back();
            }
            members[(size_t) at->second].push_back (i);
        }

        std::vector<Entry> entries;
        if (categories.size() == 1)
        {
            for (int i = 0; i < n; ++i)
                entries.push_back (soundEntry (items[(size_t) i], firstId + i, i == cur));
        }
        else
        {
            for (int k = 0; k < categories.size(); ++k)
            {
                std::vector<Entry> sounds;
                for (int i : members[(size_t) k])
                    sounds.push_back (soundEntry (items[(size_t) i], firstId + i, i == cur));
                Entry category;
                category.text = category.first = category.last = categories[k].isEmpty() ? juce::String ("Other") : categories[k];
                addEntries (category.sub, sounds, limit, limit);
                category.ticked = curValid && items[(size_t) cur].category == categories[k];
                entries.push_back (std::move (category));
            }
        }
        addEntries (menu, entries, room, limit);
    }

    if (screen.addMenuExtras)
    {
        menu.addSeparator();
        for (juce::PopupMenu::MenuItemIterator it (extras); it.next();)
            menu.addItem (it.getItem());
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
