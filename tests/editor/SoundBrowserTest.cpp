// The sound browser: search, favourites toggle, stars, keys, picks and its life after the screen.
#include "ScreenTestTools.h"
#include "panel/screens/SectionScreenDetail.h"

#include <gtest/gtest.h>

using sectionscreen::SoundBrowser;
using screentest::mouseAt;

namespace
{
// Drives a SoundBrowser directly, on top of a SectionScreen fed from a fixed table of eight
// sounds. BrowserRig gives the screen callbacks that read and write the rig's own members, so a
// played sound shows up as a count in runs, a star as a key in favourites and a close as a count
// in dismissals. The tests set the browser's controls, filter, send it keys or clicks, and then
// compare its rows, selection and those counts with a table of cases. The last tests destroy the
// screen first and check that the browser left behind reaches nothing.
struct Sound
{
    const char* name;
    const char* category;
    // What favourites store and compare, instead of the name. Empty for a sound that can't be
    // starred, such as B3.
    const char* key;
};

// The order matters: tests name sounds by index, so 2 is Soft Upright, 5 is Strings and 7 is B3.
// "Grandma's Upright" is there because it also contains "grand".
const Sound kSounds[] = {
    { "Bright Grand", "Grand", "piano:Bright Grand" },
    { "Dark Grand", "Grand", "piano:Dark Grand" },
    { "Soft Upright", "Upright", "piano:Soft Upright" },
    { "Grandma's Upright", "Upright", "piano:Grandma's Upright" },
    { "Warm Pad", "Samples: Pads", "sample:Warm Pad" },
    { "Strings", "Samples: Strings Ensemble", "sample:Strings" },
    { "Saw", "Analog Waves", "wave:Saw" },
    { "B3", "Tonewheel", "" },
};
constexpr int kCount = (int) std::size (kSounds);

// The callbacks capture this, so a rig must stay where it was built; a moved one would leave them
// pointing at the old object.
struct BrowserRig
{
    explicit BrowserRig (int current = 1, juce::StringArray favs = {})
        : cur (current), favourites (std::move (favs))
    {
        runs.assign (kCount, 0);
        for (int i = 0; i < kCount; ++i)
        {
            // The index is captured by value, so each item adds to its own slot in runs, which
            // already has kCount entries.
            SectionScreen::Item item { kSounds[i].name, kSounds[i].category, [this, i] { ++runs[(size_t) i]; }, kSounds[i].key };
            items.push_back (item);
        }
        screen = std::make_unique<SectionScreen> (juce::Colours::orange);
        // Reads items at the time of the call, so a test can empty the list later and the screen
        // sees it.
        screen->getItems = [this] { return items; };
        screen->getCurrentIndex = [this] (const std::vector<SectionScreen::Item>&) { return cur; };
        screen->getFavourites = [this] { return favourites; };
        // A new key goes to the end and a repeated one is not added twice, so tests can compare
        // the whole list in order.
        screen->setFavourite = [this] (const juce::String& key, bool on)
        {
            if (on)
                favourites.addIfNotAlreadyThere (key);
            else
                favourites.removeString (key);
        };
        screen->refresh (true);
        browser = std::make_unique<SoundBrowser> (*screen, juce::Colours::orange);
        browser->dismiss = [this] { ++dismissals; };
    }

    juce::StringArray rowNames() const
    {
        juce::StringArray names;
        // A row holds an index into the full item list, not a position on screen: after the query
        // "upright", rows is { 2, 3 }.
        for (int r : browser->rows)
            names.add (items[(size_t) r].name);
        return names;
    }
    void type (const juce::String& text)
    {
        // The false stops the text change message, so the filter has to be run by hand below; the
        // result doesn't depend on when a message arrives.
        browser->search.setText (text, false);
        browser->filter();
    }
    void onlyFavourites (bool on)
    {
        browser->favouritesOnly.setToggleState (on, juce::dontSendNotification);
        browser->filter();
    }
    // Zero proves that nothing played; a total of 1 together with one slot at 1 proves that this
    // sound played and no other.
    int totalRuns() const
    {
        int t = 0;
        for (int v : runs)
            t += v;
        return t;
    }

    std::vector<int> runs;
    std::vector<SectionScreen::Item> items;
    int cur;
    juce::StringArray favourites;
    int dismissals = 0;
    // Declared after the data their callbacks use, so both are destroyed before it, the browser
    // first and then the screen.
    std::unique_ptr<SectionScreen> screen;
    std::unique_ptr<SoundBrowser> browser;
};

juce::StringArray names (std::initializer_list<const char*> list)
{
    juce::StringArray a;
    for (auto* n : list)
        a.add (n);
    return a;
}
} // namespace

TEST (SoundBrowserFilter, QueriesMatchNameAndCategoryByEveryWord)
{
    struct Case { const char* what; const char* query; bool only; juce::StringArray favs; juce::StringArray rows; };
    // Each word has to be found somewhere in the name or category, as part of a longer word too:
    // "GRAND" also finds Grandma's Upright. Rows keep the order of the items, not of the
    // favourites: with wave:Saw stored first, Dark Grand is still listed first.
    const Case cases[] = {
        { "no query lists everything", "", false, {},
          names ({ "Bright Grand", "Dark Grand", "Soft Upright", "Grandma's Upright", "Warm Pad", "Strings", "Saw", "B3" }) },
        { "blanks only list everything", "   \t ", false, {},
          names ({ "Bright Grand", "Dark Grand", "Soft Upright", "Grandma's Upright", "Warm Pad", "Strings", "Saw", "B3" }) },
        { "one word, any case", "GRAND", false, {}, names ({ "Bright Grand", "Dark Grand", "Grandma's Upright" }) },
        { "two words in any order", "grand bright", false, {}, names ({ "Bright Grand" }) },
        { "words split by a tab", "upright\tsoft", false, {}, names ({ "Soft Upright" }) },
        { "a word from the name and one from the category", "grandma upright", false, {}, names ({ "Grandma's Upright" }) },
        { "a category lists its items", "upright", false, {}, names ({ "Soft Upright", "Grandma's Upright" }) },
        { "the folder part of a category", "ensemble", false, {}, names ({ "Strings" }) },
        { "quotes are plain characters", "\"grand\"", false, {}, {} },
        { "nothing matches", "harpsichord", false, {}, {} },
        { "favourites only", "", true, names ({ "wave:Saw", "piano:Dark Grand" }), names ({ "Dark Grand", "Saw" }) },
        { "favourites only and a query", "grand", true, names ({ "wave:Saw", "piano:Dark Grand" }), names ({ "Dark Grand" }) },
        { "favourites only without favourites", "", true, {}, {} },
        { "keys compare exactly", "", true, names ({ "piano:dark grand" }), {} },
    };
    for (const auto& c : cases)
    {
        BrowserRig rig (1, c.favs);
        rig.browser->favourites = c.favs;
        rig.browser->favouritesOnly.setToggleState (c.only, juce::dontSendNotification);
        rig.type (c.query);
        EXPECT_EQ (rig.rowNames(), c.rows) << c.what;
        // With no query and no toggle the current sound, row 1, is selected; otherwise the first
        // match, or -1 for no selection when there are no rows. A query of blanks lists everything
        // yet counts as a query here, so row 0 is expected.
        const bool narrowed = juce::String (c.query).isNotEmpty() || c.only;
        const int expectedSelection = narrowed ? (c.rows.isEmpty() ? -1 : 0) : 1;
        EXPECT_EQ (rig.browser->list.getSelectedRow(), expectedSelection) << c.what;
    }
}

TEST (SoundBrowserFilter, FooterCountsRowsOfItems)
{
    // The first number is the rows shown, the second all items; the short form appears only when
    // they are equal.
    EXPECT_EQ (sectionscreen::footerCount (8, 8), "8 sounds");
    EXPECT_EQ (sectionscreen::footerCount (2, 8), "2 of 8");
    EXPECT_EQ (sectionscreen::footerCount (0, 13), "0 of 13");
    EXPECT_EQ (sectionscreen::footerHint(), "Click: play    Star: favourite    Return: play and close");
}

TEST (SoundBrowserFilter, TagIsTheFolderOfASampleCategory)
{
    struct Case { const char* category; const char* tag; };
    // The tag is what follows the colon, whatever stands before "Samples"; a category without a
    // colon is its own tag, and an empty one gives an empty tag.
    for (const auto& c : { Case { "Samples: Pads", "Pads" }, Case { "Samples: Strings Ensemble", "Strings Ensemble" },
                           Case { "Samples", "Samples" }, Case { "Grand", "Grand" }, Case { "", "" },
                           Case { "My Samples: Keys", "Keys" } })
        EXPECT_EQ (sectionscreen::tagOf (c.category), c.tag) << c.category;
}

TEST (SoundBrowserOpen, ListsEverythingWithTheCurrentRowSelected)
{
    // Not the rig's default of 1, so the selection must come from the screen's current index.
    BrowserRig rig (5);
    EXPECT_EQ (rig.browser->getWidth(), 380);
    EXPECT_EQ (rig.browser->getHeight(), 420);
    EXPECT_EQ ((int) rig.browser->rows.size(), kCount);
    EXPECT_EQ (rig.browser->current, 5);
    EXPECT_EQ (rig.browser->list.getSelectedRow(), 5);
    EXPECT_EQ (rig.browser->search.getTextToShowWhenEmpty(), "Search");
    EXPECT_FALSE (rig.browser->favouritesOnly.getToggleState());
    EXPECT_EQ (rig.browser->favouritesOnly.getButtonText(), sectionscreen::favouritesText());
    // Selecting the current row on opening must not play it.
    EXPECT_EQ (rig.totalRuns(), 0);
}

TEST (SoundBrowserOpen, ShowBrowserLaunchesACalloutAtTheScreen)
{
    juce::Component parent;
    parent.setSize (800, 600);
    BrowserRig rig;
    parent.addAndMakeVisible (*rig.screen);
    rig.screen->setBounds (100, 50, 200, 60);
    screentest::Popups popups;
    screentest::capture (*rig.screen, popups);

    // With no calloutParent set, the callout gets no parent and the area is in screen coordinates.
    rig.screen->showBrowser();
    ASSERT_EQ (popups.callouts, 1);
    EXPECT_EQ (popups.lastParent, nullptr);
    EXPECT_EQ (popups.lastArea, rig.screen->getScreenBounds());

    // With a parent set, the expected area is the screen's bounds within that parent.
    rig.screen->calloutParent = &parent;
    rig.screen->showBrowser();
    ASSERT_EQ (popups.callouts, 2);
    EXPECT_EQ (popups.lastParent, &parent);
    EXPECT_EQ (popups.lastArea, juce::Rectangle<int> (100, 50, 200, 60));
    EXPECT_NE (dynamic_cast<SoundBrowser*> (popups.lastCallout.get()), nullptr);
    popups.lastCallout.reset();

    rig.items.clear();
    rig.screen->showBrowser();
    EXPECT_EQ (popups.callouts, 2);
    EXPECT_EQ (popups.menus, 1) << "nothing to browse: the menu opens";
}

TEST (SoundBrowserKeys, ArrowsAndPagesMoveTheSelection)
{
    using K = juce::KeyPress;
    struct Case { const char* what; const char* query; int start; int key; int mods; bool handled; int selected; };
    // A page is ten rows and the target is kept within the list: from -1 down a page is 9, cut to
    // 7, and from 7 up a page is -3, raised to 0. Arrows with a modifier return false and so stay
    // with the text field, while a plain arrow is consumed even when there is no row to move to.
    const Case cases[] = {
        { "down with nothing selected", "", -1, K::downKey, 0, true, 0 },
        { "page down with nothing selected", "", -1, K::pageDownKey, 0, true, 7 }, // 8 rows
        { "down", "", 3, K::downKey, 0, true, 4 },
        { "up", "", 3, K::upKey, 0, true, 2 },
        { "up on the first stays", "", 0, K::upKey, 0, true, 0 },
        { "down on the last stays", "", 7, K::downKey, 0, true, 7 },
        { "page up", "", 7, K::pageUpKey, 0, true, 0 },
        { "shift and down", "", 3, K::downKey, juce::ModifierKeys::shiftModifier, false, 3 },
        { "ctrl and up", "", 3, K::upKey, juce::ModifierKeys::ctrlModifier, false, 3 },
        { "alt and down", "", 3, K::downKey, juce::ModifierKeys::altModifier, false, 3 },
        { "another key goes to the field", "", 3, 'a', 0, false, 3 },
        { "no rows: consumed, nothing moves", "zzz", -1, K::downKey, 0, true, -1 },
    };
    for (const auto& c : cases)
    {
        BrowserRig rig;
        rig.type (c.query);
        // Comes after type, because filtering selects a row itself and would undo a start set
        // earlier.
        if (c.start < 0)
            rig.browser->list.deselectAllRows();
        else
            rig.browser->list.selectRow (c.start);
        const bool handled = rig.browser->keyPressed (K (c.key, juce::ModifierKeys (c.mods), 0), &rig.browser->search);
        EXPECT_EQ (handled, c.handled) << c.what;
        EXPECT_EQ (rig.browser->list.getSelectedRow(), c.selected) << c.what;
    }
}

TEST (SoundBrowserKeys, PageDownStopsAtTenRows)
{
    // From no selection, -1 + 10 gives 9, the tenth row; with 4 rows it stops at 3. Likewise 25 +
    // 10 stops at 29, and 5 - 10 at 0.
    EXPECT_EQ (sectionscreen::keyTarget (-1, 10, 30), 9);
    EXPECT_EQ (sectionscreen::keyTarget (-1, 10, 4), 3);
    EXPECT_EQ (sectionscreen::keyTarget (25, 10, 30), 29);
    EXPECT_EQ (sectionscreen::keyTarget (5, -10, 30), 0);
}

TEST (SoundBrowserKeys, ReturnPlaysTheSelectedRowAndCloses)
{
    // For select, -1 clears the selection and 99 leaves the one the filter made. played is an item
    // index, not a row: "upright" selects row 0, which is item 2. There, -1 means nothing plays.
    struct Case { const char* what; const char* query; bool only; int select; int played; };
    const Case cases[] = {
        { "the selected row", "", false, 2, 2 },
        { "row 0 when none is selected", "", false, -1, 0 },
        { "first row of a query", "upright", false, 99, 2 },
        { "favourites only, none: closes, plays nothing", "", true, 99, -1 },
    };
    for (const auto& c : cases)
    {
        BrowserRig rig;
        rig.browser->favouritesOnly.setToggleState (c.only, juce::dontSendNotification);
        rig.type (c.query);
        if (c.select == -1)
            rig.browser->list.deselectAllRows();
        else if (c.select != 99)
            rig.browser->list.selectRow (c.select);
        rig.browser->search.onReturnKey();
        EXPECT_EQ (rig.dismissals, 1) << c.what;
        EXPECT_EQ (rig.totalRuns(), c.played < 0 ? 0 : 1) << c.what;
        if (c.played >= 0)
        {
            EXPECT_EQ (rig.runs[(size_t) c.played], 1) << c.what;
            // rig.cur is still 1 here, so the new mark comes from the pick itself and not from the
            // screen's index.
            EXPECT_EQ (rig.browser->current, c.played) << c.what;
        }
    }
}

TEST (SoundBrowserKeys, EscapeCloses)
{
    BrowserRig rig;
    rig.browser->search.onEscapeKey();
    EXPECT_EQ (rig.dismissals, 1);
    EXPECT_EQ (rig.totalRuns(), 0);
}

TEST (SoundBrowserMouse, ClicksPlayStarsAndDoubleClicksClose)
{
    struct Case { const char* what; float x; bool twice; bool only; int played; int dismissals; const char* favs; int rows; };
    // All cases use row 2, Soft Upright. An x up to 25 is the star and 26 onwards the name, so the
    // two cases at 25 and 26 pin the border.
    const Case cases[] = {
        { "click plays and stays open", 60, false, false, 2, 0, "wave:Saw", kCount },
        { "click on the star stars it", 10, false, false, -1, 0, "wave:Saw,piano:Soft Upright", kCount },
        { "the star area ends at 25", 25, false, false, -1, 0, "wave:Saw,piano:Soft Upright", kCount },
        { "26 is the name", 26, false, false, 2, 0, "wave:Saw", kCount },
        { "double click plays and closes", 60, true, false, 2, 1, "wave:Saw", kCount },
        { "double click on the star does nothing", 20, true, false, -1, 0, "wave:Saw", kCount },
    };
    for (const auto& c : cases)
    {
        BrowserRig rig (1, { "wave:Saw" });
        const auto e = mouseAt (*rig.browser, c.x, 5, juce::ModifierKeys::leftButtonModifier, c.twice ? 2 : 1);
        // Only the double click handler is called, with no click before it, so the single run
        // counted is its own.
        if (c.twice)
            rig.browser->listBoxItemDoubleClicked (2, e);
        else
            rig.browser->listBoxItemClicked (2, e);
        EXPECT_EQ (rig.totalRuns(), c.played < 0 ? 0 : 1) << c.what;
        if (c.played >= 0)
        {
            EXPECT_EQ (rig.runs[(size_t) c.played], 1) << c.what;
        }
        EXPECT_EQ (rig.dismissals, c.dismissals) << c.what;
        EXPECT_EQ (rig.favourites.joinIntoString (","), juce::String (c.favs)) << c.what;
        // The browser keeps a list of its own, which has to match the stored one after a star is
        // clicked.
        EXPECT_EQ (rig.browser->favourites, rig.favourites) << c.what;
        EXPECT_EQ ((int) rig.browser->rows.size(), c.rows) << c.what;
    }
}

TEST (SoundBrowserMouse, UnstarringAListedFavouriteRemovesItsRow)
{
    BrowserRig rig (1, { "wave:Saw", "piano:Dark Grand" });
    rig.onlyFavourites (true);
    ASSERT_EQ (rig.rowNames(), names ({ "Dark Grand", "Saw" }));
    // Row 0 is Dark Grand and x 12 lies on its star. The list is filtered again at once, so the
    // row goes without another call to filter.
    rig.browser->listBoxItemClicked (0, mouseAt (*rig.browser, 12, 5));
    EXPECT_EQ (rig.rowNames(), names ({ "Saw" }));
    EXPECT_EQ (rig.favourites, names ({ "wave:Saw" }));
    EXPECT_EQ (rig.totalRuns(), 0);
}

TEST (SoundBrowserMouse, AStarlessItemPlaysFromTheStarArea)
{
    BrowserRig rig;
    // With no key there is nothing to star, so the whole row plays, even at x 10.
    rig.browser->listBoxItemClicked (7, mouseAt (*rig.browser, 10, 5)); // B3 has no key
    EXPECT_EQ (rig.runs[7], 1);
    // Valid rows are 0 to 7; 8 and -1 are ignored, and the total stays at 1.
    rig.browser->listBoxItemClicked (8, mouseAt (*rig.browser, 60, 5)); // past the rows
    rig.browser->listBoxItemClicked (-1, mouseAt (*rig.browser, 60, 5));
    EXPECT_EQ (rig.totalRuns(), 1);
}

TEST (SoundBrowserFollow, TheTimerMarksWhatTheScreenPlays)
{
    BrowserRig rig (1);
    // Changes the sound behind the browser's back; its mark stays at 1 until tick, called here
    // directly instead of waiting for the timer.
    rig.cur = 4;
    EXPECT_EQ (rig.browser->current, 1);
    rig.browser->tick();
    EXPECT_EQ (rig.browser->current, 4);
    EXPECT_EQ (rig.totalRuns(), 0);
}

TEST (SoundBrowserLife, NothingRunsAfterTheScreenIsGone)
{
    BrowserRig rig (1);
    auto* browser = rig.browser.get();
    // The rig's items, runs and favourites are still alive, so a callback that did run would be
    // counted below.
    rig.screen.reset();
    EXPECT_EQ (browser->screen.getComponent(), nullptr);
    browser->pick (3, false);
    // x 10 is on the star and would add a favourite; the double click at 60 is on the name and
    // would play.
    browser->listBoxItemClicked (3, mouseAt (*browser, 10, 5));
    browser->listBoxItemDoubleClicked (3, mouseAt (*browser, 60, 5));
    browser->search.onReturnKey();
    browser->tick();
    EXPECT_EQ (rig.totalRuns(), 0);
    EXPECT_TRUE (rig.favourites.isEmpty());
}

TEST (SoundBrowserLife, TheScreenClosesItsBrowserAsItGoes)
{
    BrowserRig rig;
    screentest::Popups popups;
    screentest::capture (*rig.screen, popups);
    // This browser is made by the screen and held by popups, so it outlives the screen and can be
    // checked afterwards.
    rig.screen->showBrowser();
    auto* browser = dynamic_cast<SoundBrowser*> (popups.lastCallout.get());
    ASSERT_NE (browser, nullptr);
    int closed = 0;
    // Replaces whatever dismiss held, so the close asked for by the dying screen is counted here.
    browser->dismiss = [&closed] { ++closed; };
    rig.screen.reset();
    EXPECT_EQ (closed, 1);
    EXPECT_EQ (browser->screen.getComponent(), nullptr);
    browser->pick (0, true);
    EXPECT_EQ (rig.totalRuns(), 0);
}
