// The section screen's menu as a text tree, and what each result does.
#include "ScreenTestTools.h"
#include "panel/screens/SectionScreenDetail.h"
#include "support/MenuText.h"

#include <gtest/gtest.h>

#include <set>

using screentest::capture;
using screentest::ItemSet;
using screentest::Popups;

namespace
{
// Expected menu texts are written with {search} and {favs} for the two entries whose
// texts are not plain ASCII.
juce::String expected (const char* text)
{
    return juce::String (text).replace ("{search}", sectionscreen::searchEntryText())
                              .replace ("{favs}", sectionscreen::favouritesText());
}

struct Hooks
{
    bool current = true, favourites = true, extras = false;
};

struct MenuRig
{
    MenuRig (ItemSet itemSet, int current, Hooks hooks = {}, juce::StringArray favs = {})
        : set (std::move (itemSet)), cur (current), favourites (std::move (favs))
    {
        screen.setSize (200, 60);
        capture (screen, popups);
        screen.getItems = [this] { return set.items; };
        if (hooks.current)
            screen.getCurrentIndex = [this] (const std::vector<SectionScreen::Item>&) { return cur; };
        if (hooks.favourites)
        {
            screen.getFavourites = [this] { return favourites; };
            screen.setFavourite = [this] (const juce::String& key, bool on) { starred.add (key + (on ? " on" : " off")); };
        }
        if (hooks.extras)
        {
            screen.addMenuExtras = [] (juce::PopupMenu& m) { m.addItem (10001, "Load Piano File..."); };
            screen.onMenuExtra = [this] (int id) { extras.add (id); };
        }
    }

    juce::String open()
    {
        screen.showMenu();
        return testsupport::menuText (popups.lastMenu);
    }
    void choose (int id) { popups.lastCallback (id); }

    ItemSet set;
    int cur;
    juce::StringArray favourites;
    juce::StringArray starred;
    juce::Array<int> extras;
    SectionScreen screen { juce::Colours::orange };
    Popups popups;
};

ItemSet namedItems (std::initializer_list<std::pair<const char*, const char*>> namesAndCategories)
{
    ItemSet set (0);
    for (const auto& [name, category] : namesAndCategories)
    {
        SectionScreen::Item item;
        item.name = name;
        item.category = category;
        item.favouriteKey = "piano:" + item.name;
        set.runs->push_back (0);
        item.action = [r = set.runs, i = set.runs->size() - 1] { ++(*r)[i]; };
        set.items.push_back (item);
    }
    return set;
}
} // namespace

TEST (ScreenMenu, TreesForItemListsAndHooks)
{
    struct Case
    {
        const char* what;
        std::function<MenuRig*()> make;
        const char* tree;
    };
    std::vector<std::unique_ptr<MenuRig>> rigs;
    auto keep = [&rigs] (MenuRig* r) { rigs.emplace_back (r); return r; };

    const Case cases[] = {
        { "empty list", [&] { return keep (new MenuRig (ItemSet (0), -1)); },
          "-1 Nothing found (off)\n" },
        { "empty list with the section's entries", [&] { return keep (new MenuRig (ItemSet (0), -1, { true, true, true })); },
          "-1 Nothing found (off)\n---\n10001 Load Piano File...\n" },
        { "one category: a flat list", [&] { return keep (new MenuRig (ItemSet (3, { "Grand" }), 1)); },
          "1 Item 1\n2 Item 2 [x]\n3 Item 3\n" },
        { "no categories at all: a flat list, no Other", [&] { return keep (new MenuRig (ItemSet (3), -1)); },
          "1 Item 1\n2 Item 2\n3 Item 3\n" },
        { "empty, Grand, empty, Upright", [&] { return keep (new MenuRig (namedItems ({ { "a", "" }, { "b", "Grand" }, { "c", "" }, { "d", "Upright" } }), 2)); },
          "> Other [x]\n  1 a\n  3 c [x]\n> Grand\n  2 b\n> Upright\n  4 d\n" },
        { "twelve items: no favourites block", [&] { return keep (new MenuRig (ItemSet (12, { "G" }), 0)); },
          "1 Item 1 [x]\n2 Item 2\n3 Item 3\n4 Item 4\n5 Item 5\n6 Item 6\n7 Item 7\n8 Item 8\n9 Item 9\n10 Item 10\n11 Item 11\n12 Item 12\n" },
        { "thirteen items, none starred", [&] { return keep (new MenuRig (ItemSet (13, { "Grand", "Upright" }), 2)); },
          "9001 {search}\n> {favs}\n  -1 None yet: add what's playing, or star sounds in Search (off)\n"
          "9002 Add \"Item 3\" to Favourites\n---\n"
          "> Grand [x]\n  1 Item 1\n  3 Item 3 [x]\n  5 Item 5\n  7 Item 7\n  9 Item 9\n  11 Item 11\n  13 Item 13\n"
          "> Upright\n  2 Item 2\n  4 Item 4\n  6 Item 6\n  8 Item 8\n  10 Item 10\n  12 Item 12\n" },
        { "thirteen items, the current one starred", [&] { return keep (new MenuRig (ItemSet (13, { "G" }), 3, {}, { "piano:Item 4", "piano:Item 12", "gone" })); },
          "9001 {search}\n> {favs} [x]\n  4 Item 4 [x]\n  12 Item 12\n"
          "9002 Remove \"Item 4\" from Favourites\n---\n"
          "1 Item 1\n2 Item 2\n3 Item 3\n4 Item 4 [x]\n5 Item 5\n6 Item 6\n7 Item 7\n8 Item 8\n9 Item 9\n10 Item 10\n11 Item 11\n12 Item 12\n13 Item 13\n" },
        { "favourites held but another current: submenu not ticked", [&] { return keep (new MenuRig (ItemSet (13, { "G" }), 0, {}, { "piano:Item 4" })); },
          "9001 {search}\n> {favs}\n  4 Item 4\n9002 Add \"Item 1\" to Favourites\n---\n"
          "1 Item 1 [x]\n2 Item 2\n3 Item 3\n4 Item 4\n5 Item 5\n6 Item 6\n7 Item 7\n8 Item 8\n9 Item 9\n10 Item 10\n11 Item 11\n12 Item 12\n13 Item 13\n" },
        { "current item without a key: no add entry", [&] { return keep (new MenuRig (ItemSet (13, { "G" }, false), 0)); },
          "9001 {search}\n> {favs}\n  -1 None yet: add what's playing, or star sounds in Search (off)\n---\n"
          "1 Item 1 [x]\n2 Item 2\n3 Item 3\n4 Item 4\n5 Item 5\n6 Item 6\n7 Item 7\n8 Item 8\n9 Item 9\n10 Item 10\n11 Item 11\n12 Item 12\n13 Item 13\n" },
        { "no current hook: nothing ticked, no add entry", [&] { return keep (new MenuRig (ItemSet (13, { "G" }), 0, { false, true, false }, { "piano:Item 2" })); },
          "9001 {search}\n> {favs}\n  2 Item 2\n---\n"
          "1 Item 1\n2 Item 2\n3 Item 3\n4 Item 4\n5 Item 5\n6 Item 6\n7 Item 7\n8 Item 8\n9 Item 9\n10 Item 10\n11 Item 11\n12 Item 12\n13 Item 13\n" },
        { "no favourites hooks: no block", [&] { return keep (new MenuRig (ItemSet (13, { "G" }), 0, { true, false, true })); },
          "1 Item 1 [x]\n2 Item 2\n3 Item 3\n4 Item 4\n5 Item 5\n6 Item 6\n7 Item 7\n8 Item 8\n9 Item 9\n10 Item 10\n11 Item 11\n12 Item 12\n13 Item 13\n"
          "---\n10001 Load Piano File...\n" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.make()->open(), expected (c.tree)) << c.what;
}

TEST (ScreenMenu, EmptyTextIsTheSections)
{
    MenuRig rig (ItemSet (0), -1);
    rig.screen.emptyText = "No pianos yet: add a folder with .npno files";
    EXPECT_EQ (rig.open(), "-1 No pianos yet: add a folder with .npno files (off)\n");
}

TEST (ScreenMenu, OpeningReadsTheItemsAfresh)
{
    MenuRig rig (ItemSet (2), 0);
    rig.open();
    rig.set = ItemSet (3);
    EXPECT_EQ (rig.open(), "1 Item 1 [x]\n2 Item 2\n3 Item 3\n");
}

TEST (ScreenMenu, ResultsRunItemsExtrasSearchAndStars)
{
    struct Case { const char* what; int id; int run; int extra; int callouts; const char* star; };
    const Case cases[] = {
        { "dismissed", 0, -1, -1, 0, nullptr },
        { "a disabled entry", -1, -1, -1, 0, nullptr },
        { "the first item", 1, 0, -1, 0, nullptr },
        { "the 40th of 40", 40, 39, -1, 0, nullptr },
        { "past the last item", 41, -1, -1, 0, nullptr },
        { "between the fixed ids and the extras", 9500, -1, -1, 0, nullptr },
        { "a section entry", 10005, -1, 10005, 0, nullptr },
        { "search opens the browser", 9001, -1, -1, 1, nullptr },
        { "star the current item", 9002, -1, -1, 0, "piano:Item 3 on" },
    };
    for (const auto& c : cases)
    {
        MenuRig rig (ItemSet (40, { "G" }), 2, { true, true, true });
        rig.open();
        rig.choose (c.id);
        EXPECT_EQ (rig.set.onlyRun(), c.run) << c.what;
        EXPECT_EQ (rig.set.total(), c.run < 0 ? 0 : 1) << c.what;
        EXPECT_EQ (rig.extras.size(), c.extra < 0 ? 0 : 1) << c.what;
        if (c.extra >= 0)
        {
            EXPECT_EQ (rig.extras[0], c.extra) << c.what;
        }
        EXPECT_EQ (rig.popups.callouts, c.callouts) << c.what;
        EXPECT_EQ (rig.starred.joinIntoString (","), juce::String (c.star == nullptr ? "" : c.star)) << c.what;
    }
}

TEST (ScreenMenu, StarringACurrentFavouriteUnstarsIt)
{
    MenuRig rig (ItemSet (13), 4, {}, { "piano:Item 5" });
    rig.open();
    rig.choose (sectionscreen::menuid::favourite);
    EXPECT_EQ (rig.starred, juce::StringArray { "piano:Item 5 off" });
}

TEST (ScreenMenu, AFavouriteEntryRunsTheSameItemAsItsCategoryEntry)
{
    MenuRig rig (ItemSet (13, { "A", "B" }), 0, {}, { "piano:Item 6" });
    const auto tree = rig.open();
    EXPECT_TRUE (tree.contains ("  6 Item 6\n9002")) << tree;  // in the favourites
    EXPECT_TRUE (tree.contains ("> B\n  2 Item 2\n  4 Item 4\n  6 Item 6\n")) << tree;
    rig.choose (6);
    EXPECT_EQ (rig.set.onlyRun(), 5);
}

TEST (ScreenMenu, AChoiceRunsTheItemTheMenuShowedAfterTheListChanged)
{
    MenuRig rig (namedItems ({ { "Bright Grand", "Grand" }, { "Soft Upright", "Upright" }, { "Stage EP", "Electric" } }), 0);
    rig.open();
    const auto shownRuns = rig.set.runs;

    // A focus change refreshes the list while the menu is open.
    rig.set = namedItems ({ { "Other Grand", "Grand" }, { "Other Upright", "Upright" } });
    rig.screen.refresh (true);
    rig.choose (3);
    EXPECT_EQ ((*shownRuns)[2], 1) << "the item shown as entry 3 runs";
    EXPECT_EQ (rig.set.total(), 0) << "nothing of the new list runs";
}

TEST (ScreenMenu, StarChoiceAfterTheListShrankActsOnTheItemNamed)
{
    MenuRig rig (ItemSet (13), 2);
    const auto tree = rig.open();
    ASSERT_TRUE (tree.contains ("9002 Add \"Item 3\" to Favourites"));
    rig.set = ItemSet (2);
    rig.screen.refresh (true);
    rig.choose (sectionscreen::menuid::favourite);
    EXPECT_EQ (rig.starred, juce::StringArray { "piano:Item 3 on" });
    EXPECT_EQ (rig.set.total(), 0);
}

TEST (ScreenMenu, NothingRunsOnceTheScreenIsGone)
{
    auto rig = std::make_unique<MenuRig> (ItemSet (20, { "G" }), 0, Hooks { true, true, true });
    rig->open();
    auto callback = rig->popups.lastCallback;
    auto runs = rig->set.runs;
    // The screen goes first, as when the editor closes with the menu open.
    rig.reset();
    for (int id : { 1, 9001, 9002, 10001 })
        callback (id);
    int total = 0;
    for (int v : *runs)
        total += v;
    EXPECT_EQ (total, 0);
}

TEST (ScreenMenu, LongListsKeepEveryIdApart)
{
    using namespace sectionscreen;
    struct Case { int n; int firstId; };
    for (const auto& c : { Case { 13, 1 }, Case { 9000, 1 }, Case { 9001, menuid::firstLongItem }, Case { 12000, menuid::firstLongItem } })
    {
        MenuRig rig (ItemSet (c.n, { "Samples", "Samples: Pads" }), c.n - 1, { true, true, true });
        rig.open();

        std::set<int> ids;
        int itemEntries = 0;
        std::function<void (const juce::PopupMenu&, bool)> walk = [&] (const juce::PopupMenu& m, bool inFavourites)
        {
            for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
            {
                const auto& item = it.getItem();
                if (item.subMenu != nullptr)
                    walk (*item.subMenu, item.text == favouritesText());
                else if (! inFavourites && item.itemID != 0 && item.itemID != menuid::disabled)
                {
                    EXPECT_TRUE (ids.insert (item.itemID).second) << "id " << item.itemID << " twice, n " << c.n;
                    if (item.itemID != menuid::search && item.itemID != menuid::favourite && item.itemID != 10001)
                        ++itemEntries;
                }
            }
        };
        walk (rig.popups.lastMenu, false);
        EXPECT_EQ (itemEntries, c.n);
        EXPECT_TRUE (ids.count (c.firstId) == 1 && ids.count (c.firstId + c.n - 1) == 1) << c.n;
        EXPECT_TRUE (ids.count (menuid::search) == 1 && ids.count (menuid::favourite) == 1 && ids.count (10001) == 1);

        // The fixed ids keep their meaning and the last item is reachable.
        rig.choose (menuid::search);
        EXPECT_EQ (rig.popups.callouts, 1);
        rig.choose (10001);
        EXPECT_EQ (rig.extras, juce::Array<int> { 10001 });
        EXPECT_EQ (rig.set.total(), 0);
        rig.choose (c.firstId + c.n - 1);
        EXPECT_EQ (rig.set.onlyRun(), c.n - 1) << c.n;
    }
}
