// The section screen's stepping, wheel, pop-up clicks, item cache and content updates.
#include "ScreenTestTools.h"

#include <gtest/gtest.h>

using screentest::capture;
using screentest::ItemSet;
using screentest::mouseAt;
using screentest::Popups;

namespace
{
// A screen of a fixed size. The pointer positions left, right and middle and the expected menu
// width of 200 all depend on it.
struct TestScreen : SectionScreen
{
    TestScreen() : SectionScreen (juce::Colours::orange) { setSize (200, 70); }
};

// A screen with n counted items, recorded pop-ups and a clock that the test sets by hand. The
// hooks read the members when they are called, so a test can change cur, the items or the time at
// any point.
struct Rig
{
    explicit Rig (int n, int current, bool withCurrentHook = true)
        : set (n)
    {
        capture (screen, popups, clock);
        // Counts each read of the list, which is how the cache tests see whether the screen asked
        // again. The hooks hold this, so a Rig must stay where it was made and not be copied.
        screen.getItems = [this] { ++reads; return set.items; };
        // Left unset on request, since the screen has to work without this hook and then treats no
        // item as current.
        if (withCurrentHook)
            screen.getCurrentIndex = [this] (const std::vector<SectionScreen::Item>&) { return cur; };
        cur = current;
    }

    ItemSet set;
    TestScreen screen;
    Popups popups;
    // Shared, so that the screen's clock and the test see the same value. It starts at 1000 ms and
    // moves only when a test writes to it.
    std::shared_ptr<juce::uint32> clock = std::make_shared<juce::uint32> (1000u);
    int reads = 0;
    // -1 means that no item is current.
    int cur = -1;
};

// On the 200 wide screen these lie on the left arrow, on the right arrow and between the two.
const int left = 5, right = 195, middle = 100;
} // namespace

TEST (ScreenStepping, ArrowsStepWrapAndPickFirstOrLast)
{
    // An expectedRun of -1 means that no item may run.
    struct Case { const char* what; int n, cur; bool hook; int x; int expectedRun; int menus; };
    const Case cases[] = {
        { "right from the middle", 5, 2, true, right, 3, 0 },
        { "left from the middle", 5, 2, true, left, 1, 0 },
        { "right on the last wraps to the first", 5, 4, true, right, 0, 0 },
        { "left on the first wraps to the last", 5, 0, true, left, 4, 0 },
        { "right with none current takes the first", 5, -1, true, right, 0, 0 },
        { "left with none current takes the last", 5, -1, true, left, 4, 0 },
        { "right without the current hook takes the first", 5, 0, false, right, 0, 0 },
        { "left without the current hook takes the last", 5, 0, false, left, 4, 0 },
        { "one item that plays: nothing runs", 1, 0, true, right, -1, 0 },
        { "one item, none current: it runs", 1, -1, true, left, 0, 0 },
        { "no items: the menu opens", 0, -1, true, right, -1, 1 },
    };
    for (const auto& c : cases)
    {
        Rig rig (c.n, c.cur, c.hook);
        rig.screen.mouseDown (mouseAt (rig.screen, (float) c.x, 30));
        // onlyRun tells which item ran and total how often any did, so together they rule out a
        // second item or a double run.
        EXPECT_EQ (rig.set.onlyRun(), c.expectedRun) << c.what;
        EXPECT_EQ (rig.set.total(), c.expectedRun < 0 ? 0 : 1) << c.what;
        EXPECT_EQ (rig.popups.menus, c.menus) << c.what;
        EXPECT_EQ (rig.popups.callouts, 0) << c.what;
    }
}

// An arrow goes before the pop-up click: a right or ctrl click on it steps and opens nothing.
TEST (ScreenStepping, AnArrowStepsWhateverButtonOrModifier)
{
    Rig rig (20, 3);
    // Twenty items and both favourites hooks are what a pop-up click in the middle needs to open
    // the browser, so its absence here is due to the arrow alone.
    rig.screen.getFavourites = [] { return juce::StringArray(); };
    rig.screen.setFavourite = [] (const juce::String&, bool) {};
    rig.screen.mouseDown (mouseAt (rig.screen, right, 30, juce::ModifierKeys::rightButtonModifier));
    rig.screen.mouseDown (mouseAt (rig.screen, left, 30, juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier));
    // Running an item does not move cur in this rig, so both clicks start from 3: right runs 4 and
    // left runs 2.
    EXPECT_EQ ((*rig.set.runs)[4], 1);
    EXPECT_EQ ((*rig.set.runs)[2], 1);
    EXPECT_EQ (rig.popups.menus + rig.popups.callouts, 0);
}

TEST (ScreenStepping, AnItemWithoutActionIsSkippedQuietly)
{
    Rig rig (3, 0);
    // Changed before the first read, so the screen's copy of the list has the empty action too.
    // The step from 0 lands on this item and ends there; it does not go on to item 2.
    rig.set.items[1].action = nullptr;
    rig.screen.mouseDown (mouseAt (rig.screen, right, 30));
    EXPECT_EQ (rig.set.total(), 0);
    EXPECT_EQ (rig.popups.menus, 0);
}

TEST (ScreenClicks, MiddleClicksOpenMenuOrBrowser)
{
    const int popup = juce::ModifierKeys::rightButtonModifier;
    const int ctrl = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier;
    const int plain = juce::ModifierKeys::leftButtonModifier;
    struct Case { const char* what; int n; bool getFav, setFav; int mods; int menus, callouts; };
    // The browser needs all of it: a pop-up click, at least 13 items and both hooks. When one is
    // missing the plain menu opens instead, so a click in the middle always has an effect.
    const Case cases[] = {
        { "plain click", 20, true, true, plain, 1, 0 },
        { "pop-up click, 13 items, both hooks", 13, true, true, popup, 0, 1 },
        { "ctrl click counts as pop-up", 13, true, true, ctrl, 0, 1 },
        { "pop-up click, 12 items", 12, true, true, popup, 1, 0 },
        { "pop-up click without getFavourites", 13, false, true, popup, 1, 0 },
        { "pop-up click without setFavourite", 13, true, false, popup, 1, 0 },
        { "shift is no pop-up click", 13, true, true, juce::ModifierKeys::shiftModifier | plain, 1, 0 },
    };
    for (const auto& c : cases)
    {
        Rig rig (c.n, 0);
        if (c.getFav)
            rig.screen.getFavourites = [] { return juce::StringArray(); };
        if (c.setFav)
            rig.screen.setFavourite = [] (const juce::String&, bool) {};
        rig.screen.mouseDown (mouseAt (rig.screen, middle, 30, c.mods));
        EXPECT_EQ (rig.popups.menus, c.menus) << c.what;
        EXPECT_EQ (rig.popups.callouts, c.callouts) << c.what;
        // A click between the arrows only opens something and never steps.
        EXPECT_EQ (rig.set.total(), 0) << c.what;
    }
}

TEST (ScreenClicks, MenuTargetsTheScreenAtItsWidth)
{
    Rig rig (3, 0);
    rig.screen.mouseDown (mouseAt (rig.screen, middle, 30));
    EXPECT_EQ (rig.popups.lastTarget, &rig.screen);
    EXPECT_EQ (rig.popups.lastMinimumWidth, 200);
}

// Fine deltas, as a trackpad sends them, are summed until they are worth a step. Two times 0.04 is
// not enough and the third, at 0.12, is.
TEST (ScreenWheel, SmallDeltasAddUpAndOneEventStepsOnce)
{
    Rig rig (10, 5);
    for (int i = 0; i < 2; ++i)
        rig.screen.mouseWheelMove (mouseAt (rig.screen, middle, 30), testsupport::wheelBy (-0.04f));
    EXPECT_EQ (rig.set.total(), 0);
    // Compared with a tolerance because the total is a sum of floats.
    EXPECT_NEAR (rig.screen.wheelTotal, -0.08f, 1e-6f);
    rig.screen.mouseWheelMove (mouseAt (rig.screen, middle, 30), testsupport::wheelBy (-0.04f));
    EXPECT_EQ (rig.set.onlyRun(), 6); // wheel down: the next item
    // The total goes back to exactly 0 after a step; the part beyond the threshold is not carried
    // into the next one.
    EXPECT_EQ (rig.screen.wheelTotal, 0.0f);

    // A delta of 3.0 is many times the threshold and still moves one item, so a fast wheel can't
    // race through the list. The rig's current item is still 5, so item 4 runs.
    rig.screen.mouseWheelMove (mouseAt (rig.screen, middle, 30), testsupport::wheelBy (3.0f));
    EXPECT_EQ ((*rig.set.runs)[4], 1); // wheel up: the previous item, once
    EXPECT_EQ (rig.set.total(), 2);
    EXPECT_EQ (rig.screen.wheelTotal, 0.0f);
}

TEST (ScreenWheel, WithNoneCurrentUpTakesTheLastAndDownTheFirst)
{
    // Two rigs, so that each run counter sees one event only.
    Rig up (4, -1);
    up.screen.mouseWheelMove (mouseAt (up.screen, middle, 30), testsupport::wheelBy (0.5f));
    EXPECT_EQ (up.set.onlyRun(), 3);
    Rig down (4, -1);
    down.screen.mouseWheelMove (mouseAt (down.screen, middle, 30), testsupport::wheelBy (-0.5f));
    EXPECT_EQ (down.set.onlyRun(), 0);
}

TEST (ScreenWheel, EmptyListOpensTheMenuAndResetsTheTotal)
{
    Rig rig (0, -1);
    // 0.2 is enough for a step, but there is nothing to step to. The total must still be cleared,
    // or the next small movement would open the menu again.
    rig.screen.mouseWheelMove (mouseAt (rig.screen, middle, 30), testsupport::wheelBy (0.2f));
    EXPECT_EQ (rig.popups.menus, 1);
    EXPECT_EQ (rig.screen.wheelTotal, 0.0f);
}

TEST (ScreenCache, ItemsAreReReadOnlyWhenForcedOrOlderThan1999Ms)
{
    Rig rig (3, 0);
    struct Step { const char* what; juce::uint32 now; bool force; int reads; };
    // The steps share one rig and the reads add up. At 2999 the list is 1999 ms old and kept; the
    // forced read there restarts its age, so at 4999 it is 2000 ms old and read again.
    const Step steps[] = {
        { "first read, even unforced", 1000u, false, 1 },
        { "fresh", 1500u, false, 1 },
        { "1999 ms later is still fresh", 2999u, false, 1 },
        { "forced", 2999u, true, 2 },
        { "2000 ms after the forced read", 4999u, false, 3 },
    };
    for (const auto& s : steps)
    {
        *rig.clock = s.now;
        rig.screen.refresh (s.force);
        EXPECT_EQ (rig.reads, s.reads) << s.what;
    }
}

// The millisecond counter has 32 bits and starts again at 0. The age has to come from an unsigned
// difference, which stays right across the wrap: 0x100 - 0xffffff00 is 0x200, or 512.
TEST (ScreenCache, TheCounterMayWrapRound)
{
    Rig rig (3, 0);
    *rig.clock = 0xffffff00u;
    rig.screen.refresh (false);
    *rig.clock = 0x00000100u; // 512 ms later, across the wrap
    rig.screen.refresh (false);
    EXPECT_EQ (rig.reads, 1);
    *rig.clock = 0x00000800u; // 2304 ms after the read
    // 0x800 - 0xffffff00 is 0x900, or 2304 ms, so the list has aged past the limit even though the
    // counter now shows a smaller number than at the read.
    rig.screen.refresh (false);
    EXPECT_EQ (rig.reads, 2);
}

TEST (ScreenCache, StepsUseTheCacheAndAnEmptyHookKeepsTheList)
{
    Rig rig (3, 0);
    rig.screen.refresh (true);
    rig.screen.mouseDown (mouseAt (rig.screen, right, 30));
    rig.screen.mouseDown (mouseAt (rig.screen, right, 30));
    // Both clicks used the list from the forced refresh; the clock stood still, so there was no
    // reason to read again.
    EXPECT_EQ (rig.reads, 1);
    // Without the hook even a forced refresh keeps the three items it has instead of emptying the
    // list.
    rig.screen.getItems = nullptr;
    rig.screen.refresh (true);
    EXPECT_EQ (rig.screen.items.size(), 3u);
}

TEST (ScreenContent, RepaintsOnlyOnAChangeThatShows)
{
    // The screen copies what it is given exactly when it repaints, so what it holds
    // afterwards tells whether the change was taken.
    TestScreen screen;
    SectionScreen::Content base;
    base.title = "Grand";
    base.detail = "A  Grand";
    base.loading = true;
    base.progress = 0.5f;
    screen.setContent (base);

    struct Case { const char* what; std::function<void (SectionScreen::Content&)> change; bool takes; };
    // Each case changes one field. Progress is taken from a difference of 0.005 on, in either
    // direction ignored at 0.003, while any change to a text or a flag counts, even "Grand" to
    // "grand".
    const Case cases[] = {
        { "progress 0.500 to 0.503", [] (SectionScreen::Content& c) { c.progress = 0.503f; }, false },
        { "progress 0.500 to 0.505", [] (SectionScreen::Content& c) { c.progress = 0.505f; }, true },
        { "progress 0.500 to 0.497", [] (SectionScreen::Content& c) { c.progress = 0.497f; }, false },
        { "title", [] (SectionScreen::Content& c) { c.title = "grand"; }, true },
        { "detail", [] (SectionScreen::Content& c) { c.detail = "B  Grand"; }, true },
        { "message", [] (SectionScreen::Content& c) { c.message = "Loaded"; }, true },
        { "loading", [] (SectionScreen::Content& c) { c.loading = false; }, true },
        { "failed", [] (SectionScreen::Content& c) { c.failed = true; }, true },
        { "nothing loaded", [] (SectionScreen::Content& c) { c.nothingLoaded = true; }, true },
        { "layer off", [] (SectionScreen::Content& c) { c.layerOff = true; }, true },
    };
    for (const auto& c : cases)
    {
        // Back to the common start, since a case that was taken leaves its change in the screen.
        screen.setContent (base);
        auto next = base;
        c.change (next);
        screen.setContent (next);
        // Compares every field the cases touch. Exact equality is right for progress too, because
        // a change that is taken is a plain copy.
        const bool taken = screen.content.title == next.title && screen.content.detail == next.detail
                        && screen.content.message == next.message && screen.content.loading == next.loading
                        && screen.content.failed == next.failed && screen.content.nothingLoaded == next.nothingLoaded
                        && screen.content.layerOff == next.layerOff && screen.content.progress == next.progress;
        EXPECT_EQ (taken, c.takes) << c.what;
    }
}

TEST (ScreenHover, FollowsThePointerAndLeavesOnExit)
{
    TestScreen screen;
    // 2 stands for no pointer over the screen, the state before any mouse event; -1, 0 and 1 are
    // the left arrow, the middle and the right arrow.
    EXPECT_EQ (screen.hover, 2);
    struct Case { float x; int hover; };
    for (const auto& c : { Case { 3, -1 }, Case { 100, 0 }, Case { 199, 1 } })
    {
        screen.mouseMove (mouseAt (screen, c.x, 10));
        EXPECT_EQ (screen.hover, c.hover);
    }
    // Leaving resets the hover state, so no arrow stays lit once the pointer is gone.
    screen.mouseExit (mouseAt (screen, 250, 10));
    EXPECT_EQ (screen.hover, 2);
}
