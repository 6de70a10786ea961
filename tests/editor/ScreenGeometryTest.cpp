// Arrow zones, hit tests, the counter text and the browser's layout over sizes.
#include "panel/screens/SectionScreenDetail.h"

#include <gtest/gtest.h>

using namespace sectionscreen;

TEST (ScreenGeometry, ZoneWidthFollowsScreenWidth)
{
    struct Case { int w, zone; };
    const Case cases[] = {
        { 0, 14 }, { 10, 14 }, { 100, 14 }, { 111, 14 }, { 112, 14 }, { 119, 14 }, { 120, 15 },
        { 140, 17 }, { 160, 20 }, { 207, 25 }, { 208, 26 }, { 400, 26 }, { 1600, 26 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (zoneWidth (c.w), c.zone) << "width " << c.w;
}

TEST (ScreenGeometry, HitTestFindsLeftRightAndMiddle)
{
    struct Case { int w, x, zone; };
    const Case cases[] = {
        { 100, 0, -1 }, { 100, 13, -1 }, { 100, 14, 0 }, { 100, 85, 0 }, { 100, 86, 1 }, { 100, 99, 1 },
        { 160, 19, -1 }, { 160, 20, 0 }, { 160, 139, 0 }, { 160, 140, 1 },
        { 400, 25, -1 }, { 400, 26, 0 }, { 400, 373, 0 }, { 400, 374, 1 },
        // Narrower than one zone: both zones cover everything and the left one wins.
        { 10, 0, -1 }, { 10, 9, -1 },
        // 20 wide: zones of 14 overlap in the middle; the left one is tested first.
        { 20, 13, -1 }, { 20, 14, 1 }, { 20, 19, 1 },
        // Outside the screen.
        { 100, -1, 0 }, { 100, 100, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (zoneAt (c.x, c.w), c.zone) << "width " << c.w << " x " << c.x;
}

TEST (ScreenGeometry, CounterTextShowsPositionOrDash)
{
    EXPECT_EQ (counterText (2, 17, " / "), "3 / 17");
    EXPECT_EQ (counterText (2, 17, "/"), "3/17");
    EXPECT_EQ (counterText (-1, 17, " / "), "- / 17");
    EXPECT_EQ (counterText (-1, 5, "/"), "-/5");
}

// The counter keeps 46 pixels for a short count and grows to show a long one whole
// ("6668 / 10000" with 10,000 pianos), within the line it sits on.
TEST (ScreenGeometry, TheCounterShowsTheWholeCount)
{
    const juce::Font font (11.0f);
    struct Case { int cur; size_t count; int available; };
    for (const auto& c : { Case { 2, 17, 172 }, Case { 6667, 10000, 172 }, Case { -1, 10000, 172 }, Case { 99999, 100000, 172 },
                           Case { 6667, 10000, 30 } })
    {
        const auto text = counterText (c.cur, c.count, " / ");
        const int w = counterWidth (text, font, 46, c.available);
        if (font.getStringWidthFloat (text) <= (float) c.available)
        {
            EXPECT_GE ((float) w, font.getStringWidthFloat (text)) << text << " is cut";
        }
        EXPECT_LE (w, c.available) << text;
        EXPECT_GE (w, juce::jmin (46, c.available)) << text;
    }
    EXPECT_EQ (counterWidth ("3 / 17", font, 46, 172), 46) << "a short count keeps its place";
    EXPECT_GT (counterWidth ("6668 / 10000", font, 46, 172), 46);
}

TEST (ScreenGeometry, BrowserLayoutAtItsSizeAndWhenSqueezed)
{
    struct Case { int w, h; juce::Rectangle<int> toggle, search, list, footer; };
    const Case cases[] = {
        { 380, 420, { 268, 8, 104, 26 }, { 8, 8, 254, 26 }, { 8, 40, 364, 354 }, { 8, 394, 364, 18 } },
        // So narrow that the toggle takes the whole row and the search field nothing.
        { 100, 420, { 8, 8, 84, 26 }, { 8, 8, 0, 26 }, { 8, 40, 84, 354 }, { 8, 394, 84, 18 } },
        // So low that only the top row fits.
        { 380, 30, { 268, 8, 104, 14 }, { 8, 8, 254, 14 }, { 8, 22, 364, 0 }, { 8, 22, 364, 0 } },
        { 0, 0, { 8, 8, 0, 0 }, { 8, 8, 0, 0 }, { 8, 8, 0, 0 }, { 8, 8, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        const auto l = browserLayout (c.w, c.h);
        EXPECT_EQ (l.toggle, c.toggle) << c.w << "x" << c.h;
        EXPECT_EQ (l.search, c.search) << c.w << "x" << c.h;
        EXPECT_EQ (l.list, c.list) << c.w << "x" << c.h;
        EXPECT_EQ (l.footer, c.footer) << c.w << "x" << c.h;
    }
}

TEST (ScreenGeometry, SearchEntryHoldsARealEllipsis)
{
    const auto text = searchEntryText();
    EXPECT_EQ (text.length(), 7);
    EXPECT_EQ (text.getLastCharacter(), (juce::juce_wchar) 0x2026);
    EXPECT_TRUE (text.startsWith ("Search"));
    EXPECT_EQ (favouritesText()[0], (juce::juce_wchar) 0x2605);
    EXPECT_EQ (middleDot()[0], (juce::juce_wchar) 0x00b7);
}
