// The section screen's menu as a text tree, and what each result does.
#include "ScreenTestTools.h"
#include "panel/screens/SectionScreenDetail.h"
#include "support/MenuText.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    // Both placeholders are filled by the same functions the screen code supplies, so a tree such
    // as "9001 {search}" compares equal to the real entry, ellipsis included, without non-ASCII
    // bytes in the tables.
    return juce::String (text).replace ("{search}", sectionscreen::searchEntryText())
                              .replace ("{favs}", sectionscreen::favouritesText());
}

// Chooses which optional callbacks MenuRig installs on the screen. A callback switched off here is
// left unset, not replaced by one that does nothing, so the tests can tell how the menu changes
// when a section doesn't supply it.
struct Hooks
{
    // The defaults suit most cases: a current item and favourites, but no section entries. The
    // order matters, because the tests fill this by position, as in { true, false, true }.
    bool current = true, favourites = true, extras = false;
};

// A section screen whose callbacks read plain fields of the rig, and whose popups are recorded by
// `popups`. A test changes the fields, calls open() to get the menu as text, then choose() to
// deliver a result, and looks at `set`, `starred`, `extras` and `popups` for what happened.
struct MenuRig
{
    // The callbacks capture `this`, so a rig has to stay at the address where it was built:
    // copying or moving one would leave the new screen reading the old rig. That is why the tests
    // that hand rigs around keep them on the heap.
    MenuRig (ItemSet itemSet, int current, Hooks hooks = {}, juce::StringArray favs = {})
        : set (std::move (itemSet)), cur (current), favourites (std::move (favs))
    {
        // A plain size for the screen; the tests of row limits pass their limit to buildMenu
        // themselves.
        screen.setSize (200, 60);
        // Has to come before the first showMenu(), since open() and choose() read what is recorded
        // in `popups`.
        capture (screen, popups);
        // Reads `set` at call time, so assigning a new ItemSet to the rig changes what the screen
        // sees on its next read.
        screen.getItems = [this] { return set.items; };
        if (hooks.current)
            screen.getCurrentIndex = [this] (const std::vector<SectionScreen::Item>&) { return cur; };
        // Reading and writing favourites go together. setFavourite only records the call and
        // leaves `favourites` as it was, so a test sees precisely what was asked for, as
        // "piano:Item 3 on".
        if (hooks.favourites)
        {
            screen.getFavourites = [this] { return favourites; };
            screen.setFavourite = [this] (const juce::String& key, bool on) { starred.add (key + (on ? " on" : " off")); };
        }
        // The extra's id, 10001, lies above the fixed ids 9001 and 9002. The id comes back through
        // onMenuExtra and is stored, so a test can check both that the call came and which entry
        // it named.
        if (hooks.extras)
        {
            screen.addMenuExtras = [] (juce::PopupMenu& m) { m.addItem (10001, "Load Piano File..."); };
            screen.onMenuExtra = [this] (int id) { extras.add (id); };
        }
    }

    // Goes through showMenu(), the screen's own way in, and turns the recorded menu into text: one
    // line per row with its id, two spaces of indent per level, "[x]" for a tick, "(off)" for a
    // disabled row and "---" for a separator.
    juce::String open()
    {
        screen.showMenu();
        return testsupport::menuText (popups.lastMenu);
    }
    // Stands in for the user's click. It calls the callback from the last opened menu, so open()
    // has to come first; choosing twice after one open() delivers two results to the same menu.
    void choose (int id) { popups.lastCallback (id); }

    // The data stands before the screen on purpose: members are destroyed in reverse order, so the
    // screen, whose callbacks read these fields, goes before they do.
    ItemSet set;
    int cur;
    juce::StringArray favourites;
    juce::StringArray starred;
    // Ids passed to onMenuExtra, in the order they came.
    juce::Array<int> extras;
    SectionScreen screen { juce::Colours::orange };
    Popups popups;
};

// Builds an ItemSet with chosen names and categories, where ItemSet's own constructor numbers the
// items and deals the categories out in turn. Items keep the order given, so the first gets menu
// id 1 in a short list.
ItemSet namedItems (std::initializer_list<std::pair<const char*, const char*>> namesAndCategories)
{
    ItemSet set (0);
    for (const auto& [name, category] : namesAndCategories)
    {
        SectionScreen::Item item;
        item.name = name;
        item.category = category;
        // The same "piano:" form that the favourites lists in these tests use, so a starred name
        // can be matched to its item.
        item.favouriteKey = "piano:" + item.name;
        // The item's counter is added before its action is made, so size() - 1 in the next line is
        // this item's index: 0 for the first, 1 for the second.
        set.runs->push_back (0);
        // Holds the shared counters and an index, not a reference to the element: later push_backs
        // may move the vector's storage, and the action may run after the set it came from has
        // been replaced.
        item.action = [r = set.runs, i = set.runs->size() - 1] { ++(*r)[i]; };
        set.items.push_back (item);
    }
    return set;
}
} // namespace

// Compares whole menus, so a missing tick, a stray separator or a changed id shows up as well as a
// wrong name. Each case changes the item list, the installed callbacks or the favourites.
TEST (ScreenMenu, TreesForItemListsAndHooks)
{
    struct Case
    {
        const char* what;
        // A function and not a finished rig, so that the rig is built when the loop reaches its
        // case.
        std::function<MenuRig*()> make;
        const char* tree;
    };
    // Owns the rigs until the test ends, since the cases work with bare pointers.
    std::vector<std::unique_ptr<MenuRig>> rigs;
    // Hands ownership to `rigs` and returns the pointer, so a case can build a rig and use it in
    // one expression.
    auto keep = [&rigs] (MenuRig* r) { rigs.emplace_back (r); return r; };

    // Ids are list positions plus one and stay so under categories. In the case with empty, Grand,
    // empty and Upright, items 0 and 2 meet under Other as ids 1 and 3, and current index 2 ticks
    // both "c" and Other. The favourites block needs more than twelve items, hence the pair with
    // 12 and 13. A starred key without an item, "gone", adds no row.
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
    // make() builds and keeps the rig, then open() shows its menu; `what` names the case when the
    // trees differ.
    for (const auto& c : cases)
        EXPECT_EQ (c.make()->open(), expected (c.tree)) << c.what;
}

// A section can replace the default "Nothing found" text. The row keeps id -1 and stays disabled,
// so only its words change.
TEST (ScreenMenu, EmptyTextIsTheSections)
{
    MenuRig rig (ItemSet (0), -1);
    rig.screen.emptyText = "No pianos yet: add a folder with .npno files";
    EXPECT_EQ (rig.open(), "-1 No pianos yet: add a folder with .npno files (off)\n");
}

// The second menu has to come from the three new items, not from anything kept since the first
// opening.
TEST (ScreenMenu, OpeningReadsTheItemsAfresh)
{
    MenuRig rig (ItemSet (2), 0);
    rig.open();
    // Only the rig's field changes here, with no refresh(), so it is showMenu() itself that has to
    // pick up the new list.
    rig.set = ItemSet (3);
    EXPECT_EQ (rig.open(), "1 Item 1 [x]\n2 Item 2\n3 Item 3\n");
}

// Sends one result to a freshly opened menu and checks every effect it could have, including those
// that must not happen.
TEST (ScreenMenu, ResultsRunItemsExtrasSearchAndStars)
{
    // In `run` and `extra`, -1 means that nothing is to run; `run` is an index, so menu id 40
    // pairs with 39. A null `star` means no favourite may be changed.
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
        // A new rig for each case, so counts left by one result can't hide in the next. With 40
        // items and every callback set, the menu has its search, favourite and section entries,
        // and current index 2 makes "Item 3" the one to star.
        MenuRig rig (ItemSet (40, { "G" }), 2, { true, true, true });
        rig.open();
        rig.choose (c.id);
        EXPECT_EQ (rig.set.onlyRun(), c.run) << c.what;
        // The total is checked beside the index so that an action run twice is noticed too.
        EXPECT_EQ (rig.set.total(), c.run < 0 ? 0 : 1) << c.what;
        EXPECT_EQ (rig.extras.size(), c.extra < 0 ? 0 : 1) << c.what;
        // The element is read only when an id is expected; with an empty array there is nothing to
        // compare.
        if (c.extra >= 0)
        {
            EXPECT_EQ (rig.extras[0], c.extra) << c.what;
        }
        EXPECT_EQ (rig.popups.callouts, c.callouts) << c.what;
        // Joining the records shows an extra or repeated call as a longer string, and no call as
        // an empty one.
        EXPECT_EQ (rig.starred.joinIntoString (","), juce::String (c.star == nullptr ? "" : c.star)) << c.what;
    }
}

// The favourite entry works as a switch: current index 4 is "Item 5", whose key is already among
// the favourites, so the same id 9002 now has to ask for off.
TEST (ScreenMenu, StarringACurrentFavouriteUnstarsIt)
{
    MenuRig rig (ItemSet (13), 4, {}, { "piano:Item 5" });
    rig.open();
    rig.choose (sectionscreen::menuid::favourite);
    EXPECT_EQ (rig.starred, juce::StringArray { "piano:Item 5 off" });
}

// A starred sound appears twice in the menu, under one id. Index 5 falls in category B, as the two
// categories alternate from index 0, and its id is 6 in both places.
TEST (ScreenMenu, AFavouriteEntryRunsTheSameItemAsItsCategoryEntry)
{
    MenuRig rig (ItemSet (13, { "A", "B" }), 0, {}, { "piano:Item 6" });
    const auto tree = rig.open();
    // The two leading spaces put the row inside a submenu, and 9002 right after it shows that this
    // is the favourites submenu and not B.
    EXPECT_TRUE (tree.contains ("  6 Item 6\n9002")) << tree;  // in the favourites
    EXPECT_TRUE (tree.contains ("> B\n  2 Item 2\n  4 Item 4\n  6 Item 6\n")) << tree;
    rig.choose (6);
    EXPECT_EQ (rig.set.onlyRun(), 5);
}

// The menu keeps what it showed in a snapshot of its own, so a list that changes while it is open
// can't redirect a choice.
TEST (ScreenMenu, AChoiceRunsTheItemTheMenuShowedAfterTheListChanged)
{
    MenuRig rig (namedItems ({ { "Bright Grand", "Grand" }, { "Soft Upright", "Upright" }, { "Stage EP", "Electric" } }), 0);
    rig.open();
    // Keeps hold of the first list's counters, because the next step replaces `set` and its
    // pointer with it.
    const auto shownRuns = rig.set.runs;

    // A focus change refreshes the list while the menu is open.
    rig.set = namedItems ({ { "Other Grand", "Grand" }, { "Other Upright", "Upright" } });
    // Makes the screen take in the new list while the recorded callback still belongs to the old
    // menu.
    rig.screen.refresh (true);
    // Entry 3 was "Stage EP", index 2. The new list has only two items, so a lookup by position in
    // it would find nothing.
    rig.choose (3);
    EXPECT_EQ ((*shownRuns)[2], 1) << "the item shown as entry 3 runs";
    EXPECT_EQ (rig.set.total(), 0) << "nothing of the new list runs";
}

// The favourite entry has to follow the item its text named. After the list shrinks to two,
// current index 2 no longer points at an item at all.
TEST (ScreenMenu, StarChoiceAfterTheListShrankActsOnTheItemNamed)
{
    MenuRig rig (ItemSet (13), 2);
    const auto tree = rig.open();
    // Stops the test if the entry isn't there, since the rest rests on the menu having named "Item
    // 3".
    ASSERT_TRUE (tree.contains ("9002 Add \"Item 3\" to Favourites"));
    rig.set = ItemSet (2);
    rig.screen.refresh (true);
    // The key has to come from the time the menu was built: "piano:Item 3" isn't in the list of
    // two.
    rig.choose (sectionscreen::menuid::favourite);
    EXPECT_EQ (rig.starred, juce::StringArray { "piano:Item 3 on" });
    EXPECT_EQ (rig.set.total(), 0);
}

// A popup's callback can arrive after its screen is destroyed. It then has to return without
// running an item.
TEST (ScreenMenu, NothingRunsOnceTheScreenIsGone)
{
    // On the heap so that the whole rig, screen included, can be destroyed partway through the
    // test.
    auto rig = std::make_unique<MenuRig> (ItemSet (20, { "G" }), 0, Hooks { true, true, true });
    rig->open();
    // A copy, because the recorded callback lives in the rig and goes with it.
    auto callback = rig->popups.lastCallback;
    // Shares ownership of the counters, so they can still be read after the rig is destroyed.
    auto runs = rig->set.runs;
    // The screen goes first, as when the editor closes with the menu open.
    rig.reset();
    // One id of each kind: an item, search, the favourite entry and a section entry.
    for (int id : { 1, 9001, 9002, 10001 })
        callback (id);
    int total = 0;
    for (int v : *runs)
        total += v;
    EXPECT_EQ (total, 0);
}

// Item ids start at 1, so 9000 items fill 1 to 9000, right up to search at 9001. One item more
// would run into it, and the whole list then starts at firstLongItem instead. The sizes 9000 and
// 9001 test both sides of that edge.
TEST (ScreenMenu, LongListsKeepEveryIdApart)
{
    using namespace sectionscreen;
    struct Case { int n; int firstId; };
    for (const auto& c : { Case { 13, 1 }, Case { 9000, 1 }, Case { 9001, menuid::firstLongItem }, Case { 12000, menuid::firstLongItem } })
    {
        // The last item is current and has a key, so the favourite entry is in the menu. One
        // category's name begins with the other's, and both have to keep their own items.
        MenuRig rig (ItemSet (c.n, { "Samples", "Samples: Pads" }), c.n - 1, { true, true, true });
        rig.open();

        // Ids already met; a failed insert means two entries would give the same result.
        std::set<int> ids;
        int itemEntries = 0;
        // Goes down through all submenus. A std::function, because the lambda has to be able to
        // call itself.
        std::function<void (const juce::PopupMenu&, bool)> walk = [&] (const juce::PopupMenu& m, bool inFavourites)
        {
            for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
            {
                const auto& item = it.getItem();
                // Rows inside the favourites are left out, since they repeat ids on purpose and
                // would look like clashes.
                if (item.subMenu != nullptr)
                    walk (*item.subMenu, item.text == favouritesText());
                else if (! inFavourites && item.itemID != 0 && item.itemID != menuid::disabled)
                {
                    EXPECT_TRUE (ids.insert (item.itemID).second) << "id " << item.itemID << " twice, n " << c.n;
                    // What remains after the three command ids are items, so their number has to
                    // match the list.
                    if (item.itemID != menuid::search && item.itemID != menuid::favourite && item.itemID != 10001)
                        ++itemEntries;
                }
            }
        };
        walk (rig.popups.lastMenu, false);
        EXPECT_EQ (itemEntries, c.n);
        // Ids run without a gap, so the first and the last show where the range lies: with 9000
        // items that is 1 and 9000.
        EXPECT_TRUE (ids.count (c.firstId) == 1 && ids.count (c.firstId + c.n - 1) == 1) << c.n;
        EXPECT_TRUE (ids.count (menuid::search) == 1 && ids.count (menuid::favourite) == 1 && ids.count (10001) == 1);

        // The fixed ids keep their meaning and the last item is reachable.
        rig.choose (menuid::search);
        // A single callout shows that 9001 still means search and not an item of a long list.
        EXPECT_EQ (rig.popups.callouts, 1);
        rig.choose (10001);
        EXPECT_EQ (rig.extras, juce::Array<int> { 10001 });
        // Checked before the last choice, so that neither search nor the section entry has run an
        // item on the way.
        EXPECT_EQ (rig.set.total(), 0);
        // The far end of the range, the id most likely to be lost or misread in a long list.
        rig.choose (c.firstId + c.n - 1);
        EXPECT_EQ (rig.set.onlyRun(), c.n - 1) << c.n;
    }
}

namespace
{
// Every level of a menu, with the sounds it leads to, for the checks on long lists.
struct Level
{
    // Built with " > " between the names, as in "menu > Grand"; it labels failures and is also
    // used to find the favourites level.
    juce::String path;   // names of the submenus that lead to it
    size_t rows = 0;     // separators included
    std::vector<int> ids; // every item id below it, in menu order
};

// Walks the menu; `skip` names a submenu of the first level whose contents are left out
// of the first level's ids (the favourites repeat sounds).
std::vector<int> walkLevels (const juce::PopupMenu& menu, const juce::String& path, std::vector<Level>& levels,
                             const juce::String& skip = {})
{
    // An index and not a reference: the recursive calls add to `levels`, which may move its
    // storage and leave a reference dangling.
    const size_t at = levels.size();
    levels.push_back ({ path, 0, {} });
    std::vector<int> ids;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // Counted before the kind of row is known, because separators and submenus take up room on
        // a level just as sounds do.
        ++levels[at].rows;
        if (item.subMenu != nullptr)
        {
            // A skipped submenu is still walked, so its levels are recorded and held to the limit;
            // only its ids stay out of the parent's list. `skip` isn't passed on, so it applies to
            // the first call alone.
            const auto below = walkLevels (*item.subMenu, path + " > " + item.text, levels);
            if (item.text != skip)
                ids.insert (ids.end(), below.begin(), below.end());
        }
        else if (! item.isSeparator && item.itemID != 0)
            ids.push_back (item.itemID);
    }
    // Stored at the end, once the ids from all submenus have been put in their places among the
    // level's own.
    levels[at].ids = ids;
    return ids;
}
} // namespace

// However many sounds there are, in one category or in several, no level of the menu holds
// more rows than the limit; every sound is reached once, in the list's order by category;
// search and the favourites open the menu and the section's entries close it, on its first
// level; and the way to the sound now playing is ticked at every level.
TEST (ScreenMenu, NoLevelHoldsMoreRowsThanItsLimitAndEverySoundKeepsItsPlace)
{
    using namespace sectionscreen;
    // `limit` is the most rows a level may have, commands and separators included.
    struct Case { int n, categories, limit; };
    const Case cases[] = { { 13, 1, 12 }, { 40, 1, 47 }, { 48, 1, 47 }, { 1000, 1, 33 }, { 1000, 6, 33 }, { 1000, 6, 12 },
                           { 10000, 1, 47 }, { 10000, 6, 47 }, { 10000, 1, 33 }, { 10000, 6, 12 }, { 12000, 40, 30 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.n) + " sounds in " + juce::String (c.categories) + " categories, limit " + juce::String (c.limit));
        juce::StringArray categories;
        // With one category the list stays empty, so the items have no category and the menu needs
        // no category submenus.
        for (int k = 0; k < c.categories && c.categories > 1; ++k)
            categories.add ("Kind " + juce::String (k));
        juce::StringArray favs;
        // Indices 0, 5, 10 and so on. With 10000 sounds that makes 2000 favourites, so the
        // favourites submenu has to be split into groups as well.
        for (int i = 0; i < c.n; i += 5)
            favs.add ("piano:Item " + juce::String (i + 1)); // a fifth of them starred
        // A place inside the list, away from both ends: index 8 of 13, or 6666 of 10000.
        const int cur = c.n * 2 / 3;
        MenuRig rig (ItemSet (c.n, categories), cur, { true, true, false }, favs);
        // Three entries in place of the rig's single one, to take more rows from the first level.
        // The separator before them brings their share to four.
        rig.screen.addMenuExtras = [] (juce::PopupMenu& m)
        {
            m.addItem (10001, "Load Piano File...");
            m.addItem (10002, "Add Sound Folder...");
            m.addItem (10003, "Show Pianos Folder in Finder");
        };
        // This test doesn't go through showMenu(), so the screen is made to read the items and the
        // current index here.
        rig.screen.refresh (true);
        MenuSnapshot snapshot;
        // Called directly so that the test sets the limit. It also fills `snapshot`, whose firstId
        // turns ids back into list positions below.
        const auto menu = buildMenu (rig.screen, snapshot, c.limit);

        std::vector<Level> levels;
        // The favourites are left out of the first level's ids; otherwise every fifth sound would
        // be counted twice.
        const auto ids = walkLevels (menu, "menu", levels, favouritesText());
        for (const auto& level : levels)
            EXPECT_LE (level.rows, (size_t) c.limit) << level.path;

        // The sounds, once each, in the list's order within each category.
        std::vector<int> expected;
        // At least one, so the loops below also work for a list without categories.
        const int kinds = juce::jmax (1, c.categories);
        // ItemSet deals the categories out in turn, so with six of them category 0 holds indices
        // 0, 6, 12 and so on. The menu lists one category after another, which is the order built
        // here.
        for (int k = 0; k < kinds; ++k)
            for (int i = k; i < c.n; i += kinds)
                expected.push_back (snapshot.firstId + i);
        std::vector<int> sounds;
        // Leaves out the command and section ids, which lie outside the range of the list.
        for (int id : ids)
            if (id >= snapshot.firstId && id < snapshot.firstId + c.n)
                sounds.push_back (id);
        EXPECT_EQ (sounds, expected);

        // The favourites in list order, every one of them reachable.
        std::vector<int> starred;
        // The favourites level has the ids of its groups gathered into its own, so this one entry
        // gives them all even when they are split.
        for (const auto& level : levels)
            if (level.path == "menu > " + favouritesText())
                starred = level.ids;
        ASSERT_EQ (starred.size(), (size_t) favs.size());
        // Every fifth sound was starred, so favourite f is list index 5f: the third one, f = 2, is
        // index 10.
        for (size_t f = 0; f < starred.size(); ++f)
            EXPECT_EQ (starred[f], snapshot.firstId + 5 * (int) f);

        // The first level: the commands where a short menu has them.
        std::vector<juce::String> first;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            first.push_back (it.getItem().isSeparator ? "---" : it.getItem().text);
        // Guards the fixed positions read below, counted from the front and from the back.
        ASSERT_GE (first.size(), 8u);
        EXPECT_EQ (first[0], searchEntryText());
        EXPECT_EQ (first[1], favouritesText());
        // Fourth from the end: the separator that stands before the three section entries.
        EXPECT_EQ (first[size_t (first.size() - 4)], "---");
        EXPECT_EQ (first.back(), "Show Pianos Folder in Finder");

        // Each group is named by its first and last sound (or category), and the way to
        // the current sound is ticked.
        std::function<juce::String (const juce::PopupMenu&, bool)> end = [&] (const juce::PopupMenu& m, bool firstEnd)
        {
            const juce::PopupMenu::Item* found = nullptr;
            for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
                if (found == nullptr || ! firstEnd)
                    found = &it.getItem();
            if (found->subMenu != nullptr && ! categories.contains (found->text))
                return end (*found->subMenu, firstEnd);
            return found->text;
        };
        // Returns the ids below a level and checks each submenu on the way back up, when
        // everything inside it is known.
        std::function<std::vector<int> (const juce::PopupMenu&, bool)> check = [&] (const juce::PopupMenu& m, bool top)
        {
            std::vector<int> inside;
            for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
            {
                const auto& item = it.getItem();
                if (item.subMenu == nullptr)
                {
                    if (! item.isSeparator && item.itemID != 0)
                        inside.push_back (item.itemID);
                    continue;
                }
                // The favourites are named by their own text and not by their ends, and their
                // sounds aren't part of the list's order.
                if (top && item.text == favouritesText())
                    continue;
                const auto below = check (*item.subMenu, false);
                EXPECT_FALSE (below.empty()) << item.text;
                // Category submenus keep the category's name; any other submenu is a group and has
                // to be named after its two ends.
                if (! categories.contains (item.text))
                {
                    EXPECT_EQ (item.text, groupName (end (*item.subMenu, true), end (*item.subMenu, false)));
                }
                // The tick is wanted on precisely the submenus that lead to the current sound, so
                // one tick too many fails as well as a missing one.
                const bool holdsCurrent = std::find (below.begin(), below.end(), snapshot.firstId + cur) != below.end();
                EXPECT_EQ (item.isTicked, holdsCurrent) << item.text;
                inside.insert (inside.end(), below.begin(), below.end());
            }
            return inside;
        };
        check (menu, true);

        // A sound deep in its groups runs the item it names.
        rig.popups.lastCallback = [&rig, snapshot] (int id)
        {
            handleMenuResult (juce::Component::SafePointer<SectionScreen> (&rig.screen), id, snapshot);
        };
        // The last sound in menu order, which needn't be the last in the list: with 1000 sounds in
        // six categories it is index 995, the last one of category 5.
        rig.choose (sounds.back());
        EXPECT_EQ (rig.set.onlyRun(), sounds.back() - snapshot.firstId);
    }
}

// A list one level cannot hold becomes groups named by their first and last sound, long
// names cut at both ends; with a short list nothing changes.
TEST (ScreenMenu, ALongListBecomesGroupsNamedByTheirEnds)
{
    using namespace sectionscreen;
    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x93 ");
    const auto cut = juce::String::fromUTF8 ("\xe2\x80\xa6");
    // Builds a menu with a given row limit and returns its text. Favourites are off, so apart from
    // the section's entry all rows go to sounds and groups. The menu is turned into text before
    // the rig goes out of scope.
    auto tree = [] (ItemSet set, int cur, int limit, bool extras)
    {
        MenuRig rig (std::move (set), cur, { true, false, extras });
        rig.screen.refresh (true);
        MenuSnapshot snapshot;
        return testsupport::menuText (buildMenu (rig.screen, snapshot, limit));
    };
    // Ten sounds don't fit in six rows, but two groups hold them, and they are split evenly, five
    // and five, rather than six and four.
    EXPECT_EQ (tree (ItemSet (10, { "G" }), 6, 6, false),
               "> Item 1" + dash + "Item 5\n  1 Item 1\n  2 Item 2\n  3 Item 3\n  4 Item 4\n  5 Item 5\n"
               "> Item 6" + dash + "Item 10 [x]\n  6 Item 6\n  7 Item 7 [x]\n  8 Item 8\n  9 Item 9\n  10 Item 10\n");
    // Six sounds in six rows are still a flat list; grouping begins only when the limit is passed.
    EXPECT_EQ (tree (ItemSet (6, { "G" }), 0, 6, false), "1 Item 1 [x]\n2 Item 2\n3 Item 3\n4 Item 4\n5 Item 5\n6 Item 6\n");
    // The section's entry and its separator take two of the six rows.
    EXPECT_EQ (tree (ItemSet (5, { "G" }), -1, 6, true),
               "> Item 1" + dash + "Item 2\n  1 Item 1\n  2 Item 2\n> Item 3" + dash + "Item 5\n  3 Item 3\n  4 Item 4\n  5 Item 5\n"
               "---\n10001 Load Piano File...\n");
    // Groups of groups, and categories that stay whole.
    EXPECT_EQ (tree (ItemSet (9, { "A", "B" }), 8, 3, false),
               "> A [x]\n"
               "  > Item 1" + dash + "Item 3\n    1 Item 1\n    3 Item 3\n"
               "  > Item 5" + dash + "Item 9 [x]\n    5 Item 5\n    7 Item 7\n    9 Item 9 [x]\n"
               "> B\n  > Item 2" + dash + "Item 4\n    2 Item 2\n    4 Item 4\n  > Item 6" + dash + "Item 8\n    6 Item 6\n    8 Item 8\n");

    // Both names are short enough to be shown whole.
    EXPECT_EQ (groupName ("Grand 1", "Grand 99"), "Grand 1" + dash + "Grand 99");
    // A long name keeps its beginning and its end, cut between words.
    EXPECT_EQ (groupName ("Concert Grand Extended Stereo Close 1", "Concert Grand Extended Stereo Close 99"),
               "Concert" + cut + "Close 1" + dash + "Concert" + cut + "Close 99");
    // There is no space to cut at, so the cut falls inside the word: 11 characters, the ellipsis
    // and 12 characters make 24, the value of kGroupNameEnd.
    EXPECT_EQ (groupName ("Supercalifragilisticexpialidocious7", "Grand 2"), "Supercalifr" + cut + "ialidocious7" + dash + "Grand 2");
}

namespace
{
// The names of a menu level's submenus, in order.
std::vector<juce::String> groupsOf (const juce::PopupMenu& menu)
{
    std::vector<juce::String> names;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().subMenu != nullptr)
            names.push_back (it.getItem().text);
    return names;
}

// How many levels of groups lie above the deepest sound (0: the sounds stand in the menu).
int groupLevels (const juce::PopupMenu& menu)
{
    // Stays 0 on a level without submenus; each submenu adds one to the depth found inside it, and
    // the deepest branch counts.
    int deepest = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().subMenu != nullptr)
            deepest = juce::jmax (deepest, 1 + groupLevels (*it.getItem().subMenu));
    return deepest;
}

// A menu of nothing but sounds and groups: with all optional callbacks off, the full limit is left
// for the list. The rig is gone on return, so the result is for looking at, not for choosing from.
juce::PopupMenu plainMenu (ItemSet set, int limit)
{
    MenuRig rig (std::move (set), -1, { false, false, false });
    rig.screen.refresh (true);
    sectionscreen::MenuSnapshot snapshot;
    return sectionscreen::buildMenu (rig.screen, snapshot, limit);
}
} // namespace

// Two groups whose sounds differ only in the middle of their names keep the words where
// they differ; names that already differ, and ends alike twice, are handled too.
TEST (ScreenMenu, GroupsOfOneLevelNeverShareAName)
{
    using namespace sectionscreen;
    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x93 ");
    const auto cut = juce::String::fromUTF8 ("\xe2\x80\xa6");
    using Ends = std::vector<std::pair<juce::String, juce::String>>;
    // `ends` has the first and last sound of each group on one level, in order, and `names` the
    // group names expected for them. They are worked out together, because a name may depend on
    // its neighbours.
    struct Case
    {
        const char* what;
        Ends ends;
        std::vector<juce::String> names;
    };
    // The limit for an end is 24 characters. "Close Mics Layer 1" has 18, so with "Concert" and
    // the ellipsis it would take 26, and the first word is dropped. In the case with the short
    // first word, "Grand", the ellipsis and "Close Mics 1" take 18, so "Grand" stays. When the
    // ends are the same in full, only a number can tell the groups apart.
    const Case cases[] = {
        { "mics in the middle of the names",
          { { "Concert Grand Close Mics Layer 1", "Concert Grand Close Mics Layer 47" },
            { "Concert Grand Room Mics Layer 1", "Concert Grand Room Mics Layer 47" } },
          { cut + "Close Mics Layer 1" + dash + cut + "Close Mics Layer 47", cut + "Room Mics Layer 1" + dash + cut + "Room Mics Layer 47" } },
        { "a group that runs from one set into the other",
          { { "Concert Grand Close Mics Layer 1", "Concert Grand Close Mics Layer 31" },
            { "Concert Grand Close Mics Layer 32", "Concert Grand Room Mics Layer 15" },
            { "Concert Grand Room Mics Layer 16", "Concert Grand Room Mics Layer 47" } },
          { cut + "Close Mics Layer 1" + dash + cut + "Close Mics Layer 31", cut + "Close Mics Layer 32" + dash + cut + "Room Mics Layer 15",
            cut + "Room Mics Layer 16" + dash + cut + "Room Mics Layer 47" } },
        { "a name shown whole beside a long one tells itself apart",
          { { "Concert Grand Extended Stereo Close Recording 1", "Concert Grand 2000" },
            { "Concert Grand 2001", "Concert Grand Extended Stereo Close Recording 4000" } },
          { groupName ("Concert Grand Extended Stereo Close Recording 1", "Concert Grand 2000"),
            groupName ("Concert Grand 2001", "Concert Grand Extended Stereo Close Recording 4000") } },
        { "a short first word is kept before the difference",
          { { "Grand Extended Stereo Close Mics 1", "Grand Extended Stereo Close Mics 9" },
            { "Grand Extended Stereo Room Mics 1", "Grand Extended Stereo Room Mics 9" } },
          { "Grand" + cut + "Close Mics 1" + dash + "Grand" + cut + "Close Mics 9", "Grand" + cut + "Room Mics 1" + dash + "Grand" + cut + "Room Mics 9" } },
        { "names that differ where they are cut stay as they are",
          { { "Concert Grand Extended Stereo Close 1", "Concert Grand Extended Stereo Close 50" },
            { "Concert Grand Extended Stereo Close 51", "Concert Grand Extended Stereo Close 99" } },
          { groupName ("Concert Grand Extended Stereo Close 1", "Concert Grand Extended Stereo Close 50"),
            groupName ("Concert Grand Extended Stereo Close 51", "Concert Grand Extended Stereo Close 99") } },
        { "the same ends twice are numbered", { { "Grand", "Grand" }, { "Grand", "Grand" }, { "Organ", "Organ" } },
          { "Grand" + dash + "Grand (1)", "Grand" + dash + "Grand (2)", "Organ" + dash + "Organ" } },
        { "groups named alike with another between them keep the words where they differ",
          { { "Concert Grand Close Mics Layer 1", "Concert Grand Close Mics Layer 47" },
            { "Concert Grand Hall 1", "Concert Grand Hall 9" },
            { "Concert Grand Room Mics Layer 1", "Concert Grand Room Mics Layer 47" } },
          { cut + "Close Mics Layer 1" + dash + cut + "Close Mics Layer 47", "Concert Grand Hall 1" + dash + "Concert Grand Hall 9",
            cut + "Room Mics Layer 1" + dash + cut + "Room Mics Layer 47" } },
        { "names that differ only inside one long word are given whole",
          { { "Steinway-D-Concert-Hall-Close-Stereo-Layer 1", "Steinway-D-Concert-Hall-Close-Stereo-Layer 9" },
            { "Steinway-D-Concert-Hall-Room-Stereo-Layer 1", "Steinway-D-Concert-Hall-Room-Stereo-Layer 9" } },
          { "Steinway-D-Concert-Hall-Close-Stereo-Layer 1" + dash + "Steinway-D-Concert-Hall-Close-Stereo-Layer 9",
            "Steinway-D-Concert-Hall-Room-Stereo-Layer 1" + dash + "Steinway-D-Concert-Hall-Room-Stereo-Layer 9" } },
    };
    for (const auto& c : cases)
    {
        const auto names = groupNames (c.ends);
        EXPECT_EQ (names, c.names) << c.what;
        // A set drops duplicates, so it is as large as the list only when no two names are the
        // same.
        EXPECT_EQ (std::set<juce::String> (names.begin(), names.end()).size(), names.size()) << c.what;
        // Bounded by both sizes, since the comparison above lets the test go on after a mismatch.
        for (size_t g = 0; g < names.size() && g < c.ends.size(); ++g)
        {
            // Each end is shortened, unless the name is given whole.
            const auto name = names[g].upToFirstOccurrenceOf (" (", false, false);
            // A name given whole, because it was short or because nothing shorter would tell it
            // apart, isn't held to the length limit.
            if (name == c.ends[g].first + dash + c.ends[g].second)
                continue;
            for (const auto& end : juce::StringArray::fromTokens (name, dash, ""))
                EXPECT_LE (end.length(), kGroupNameEnd) << c.what << ": " << names[g];
        }
    }

    // Through the menu: 94 sounds in levels of 47 rows.
    ItemSet set (0);
    // All 47 "Close" sounds come first, then the 47 "Room" ones, so two full groups of 47 split
    // exactly where the word changes. That gives the same ends as the first case above.
    for (const char* mics : { "Close", "Room" })
        for (int layer = 1; layer <= 47; ++layer)
        {
            SectionScreen::Item item;
            item.name = juce::String ("Concert Grand ") + mics + " Mics Layer " + juce::String (layer);
            // Keeps one counter per item, though these items have no action and are never chosen.
            set.runs->push_back (0);
            set.items.push_back (item);
        }
    // The menu has to arrive at the same names as groupNames does when it is called directly.
    EXPECT_EQ (groupsOf (plainMenu (std::move (set), 47)), cases[0].names);
}

// A long list takes as few groups and levels as hold it; each group is named by its own
// first and last sound, whatever lies between; the group-name length is kept whole.
TEST (ScreenMenu, LongListsTakeTheFewestGroupsAndLevels)
{
    using namespace sectionscreen;
    // `groups` counts the submenus on the first level; `levels` counts how many groups have to be
    // opened, one inside the other, to reach the deepest sound.
    struct Case
    {
        const char* what;
        int sounds, rows;
        size_t groups;
        int levels;
    };
    // 65 sounds need three groups, as two hold only 60. 901 is one more than 30 x 30, so another
    // level is needed, and two outer groups are enough for it. With 4 rows, three levels of groups
    // hold up to 256 sounds where two hold only 64, so 100 sounds take three, under two groups of
    // 50.
    const Case cases[] = {
        { "as many sounds as rows: no groups", 30, 30, 0, 0 },
        { "one sound more: two groups", 31, 30, 2, 1 },
        { "65 sounds: three groups of sounds, not two groups split again", 65, 30, 3, 1 },
        { "exactly rows x room sounds: one level of full groups", 900, 30, 30, 1 },
        { "one more: groups of groups", 901, 30, 2, 2 },
        { "a small limit", 100, 4, 2, 3 },
    };
    for (const auto& c : cases)
    {
        const auto menu = plainMenu (ItemSet (c.sounds), c.rows);
        EXPECT_EQ (groupsOf (menu).size(), c.groups) << c.what;
        EXPECT_EQ (groupLevels (menu), c.levels) << c.what;
    }

    // An outer group's name runs to its last sound, not to the end of its first group.
    const auto names = groupsOf (plainMenu (ItemSet (901), 30));
    // The two names are read by index next, so the test stops here if there aren't two.
    ASSERT_EQ (names.size(), 2u);
    // 901 sounds divide into 450 and 451. Each outer group holds smaller groups of its own, and
    // the name has to reach past the first of those, to "Item 450".
    EXPECT_EQ (names[0], groupName ("Item 1", "Item 450"));
    EXPECT_EQ (names[1], groupName ("Item 451", "Item 901"));

    // One name exactly at the limit and one a single character longer.
    const juce::String fits ("Concert Grand Close 1234"), over ("Concert Grand Close 12345");
    // Ties the sample to the constant: if kGroupNameEnd changes, this stops the test and the two
    // names have to be chosen anew.
    ASSERT_EQ (fits.length(), kGroupNameEnd);
    EXPECT_TRUE (groupName (fits, "Grand").startsWith (fits + juce::String::fromUTF8 (" \xe2\x80\x93 ")));
    // One character too many is enough for the name to be cut, and the ellipsis checked next shows
    // that it was shortened and not dropped.
    EXPECT_FALSE (groupName (over, "Grand").contains (over));
    EXPECT_TRUE (groupName (over, "Grand").contains (juce::String::fromUTF8 ("\xe2\x80\xa6")));
}

// The rows one level holds: the area at the window's scale, less the framework's margin and
// the menu's border above and below, in whole rows; never fewer than the least.
TEST (ScreenMenu, TheRowsALevelHoldsFollowTheAreaTheScaleAndTheBorder)
{
    using sectionscreen::levelLimitFor;
    // `height` is the area before scaling, while `row` and `border` are in the menu's own units;
    // `rows` is the limit expected.
    struct Case
    {
        const char* what;
        int height;
        float scale;
        int row, border, rows;
    };
    // The height is divided by the scale first, so a larger scale leaves fewer rows: 1080 / 1.5 =
    // 720. Part of a row doesn't count: 736 / 22 is a little over 33 and gives 33. In the tiny
    // area only 18 units are left, less than one row, and the least number applies.
    const Case cases[] = {
        { "1366 x 768 at scale 1", 768, 1.0f, 22, 4, 33 },         // (768 - 24 - 8) / 22
        { "1920 x 1080 at scale 1", 1080, 1.0f, 22, 4, 47 },       // (1080 - 32) / 22
        { "1920 x 1080 at scale 1.5", 1080, 1.5f, 22, 4, 31 },     // (720 - 32) / 22
        { "1366 x 768 at scale 0.8", 768, 0.8f, 22, 4, 42 },       // (960 - 32) / 22
        { "the border counts on both sides", 101, 1.0f, 10, 4, 6 }, // (101 - 24 - 8) / 10, not 7
        { "a tiny area", 50, 1.0f, 22, 4, sectionscreen::kLeastLevelRows },
    };
    for (const auto& c : cases)
        EXPECT_EQ (levelLimitFor (c.height, c.scale, c.row, c.border), c.rows) << c.what;
}
