// The app's window opens where its title bar can be reached, on stand-in displays.
#include "editor/WindowPlacement.h"

#include <gtest/gtest.h>

#include <cmath>

// Each row places one window, then checks three things: the exact corner, an unchanged size, and
// that the corner lies on one of the areas.
TEST (WindowPlacement, TheWindowOpensInsideAUserArea)
{
    // A 1366 x 768 screen with a 24-pixel panel along its top; a second screen to its right.
    const juce::Rectangle<int> laptop (0, 24, 1366, 744);
    // The left edge is the laptop's exclusive right edge, so a corner at x = 1366 belongs to this
    // screen alone.
    const juce::Rectangle<int> right (1366, 0, 1920, 1080);
    struct Case
    {
        const char* what;
        int width, height;
        // Empty means no kept position, and the window is then centred on the main area: 1000 x
        // 400 on the laptop gives x = (1366 - 1000) / 2 = 183 and y = 24 + (744 - 400) / 2 = 196.
        std::optional<juce::Point<int>> stored;
        std::vector<juce::Rectangle<int>> areas;
        // An index into areas. It matters only where no kept position picks a display.
        int main;
        juce::Point<int> expected;
    };
    // Worked rows: a kept x of 1000 with width 800 would end at 1800, so it moves back to 1366 -
    // 800 = 566. At x = 1300 only 66 of the 800 columns are on the laptop, so the right screen
    // takes the window and x rises to 1366.
    const Case cases[] = {
        { "the flat window, taller than the screen, starts at the top of its user area", 1242, 932, {}, { laptop }, 0, { 62, 24 } },
        { "a window that fits is centred", 1000, 400, {}, { laptop }, 0, { 183, 196 } },
        { "a window wider than the screen starts at its left edge", 1600, 500, {}, { laptop }, 0, { 0, 146 } },
        { "the main display is the one chosen", 800, 600, {}, { laptop, right }, 1, { 1926, 240 } },
        { "a kept position that fits stays", 800, 400, juce::Point<int> (300, 200), { laptop }, 0, { 300, 200 } },
        { "a kept position above the screen comes down to it", 1242, 932, juce::Point<int> (62, -82), { laptop }, 0, { 62, 24 } },
        { "a kept position hanging off the right comes back in", 800, 400, juce::Point<int> (1000, 100), { laptop }, 0, { 566, 100 } },
        { "a kept position on the second screen stays there", 800, 400, juce::Point<int> (2000, 500), { laptop, right }, 0, { 2000, 500 } },
        { "the screen that holds most of the window takes it", 800, 400, juce::Point<int> (1300, 500), { laptop, right }, 0, { 1366, 500 } },
        { "a kept position off every display goes onto the main one", 1000, 400, juce::Point<int> (3000, 2000), { laptop }, 0, { 183, 196 } },
        { "a screen unplugged since: onto the main one", 800, 400, juce::Point<int> (2000, 500), { laptop }, 0, { 283, 196 } },
        { "a main index out of range takes the last display", 800, 600, {}, { laptop, right }, 7, { 1926, 240 } },
        { "no display at all keeps the position given", 800, 600, juce::Point<int> (10, 20), {}, 0, { 10, 20 } },
    };
    for (const auto& c : cases)
    {
        const auto placed = windowplacement::place (c.width, c.height, c.stored, c.areas, c.main);
        EXPECT_EQ (placed.getPosition(), c.expected) << c.what;
        // Placement only moves the window. One larger than its area keeps its size and runs over
        // the right or bottom edge.
        EXPECT_EQ (placed.getWidth(), c.width) << c.what;
        EXPECT_EQ (placed.getHeight(), c.height) << c.what;
        // With no areas there is nothing to contain the corner, so that row passes here from the
        // start.
        bool reachable = c.areas.empty();
        for (const auto& area : c.areas)
            reachable = reachable || area.contains (placed.getPosition());
        EXPECT_TRUE (reachable) << c.what << ": the top-left corner is off every display";
    }
}

// The flat window on a screen smaller than it is drawn smaller, whole; where it fits it
// stays at 1:1. The frame (title bar and borders) keeps its size.
TEST (WindowPlacement, TheWindowIsScaledDownOnlyWhereItDoesNotFit)
{
    struct Case
    {
        const char* what;
        juce::Rectangle<int> area;
        int width, height, frameWidth, frameHeight;
        float expected;
    };
    // The scale is the smaller of the two ratios left after the frame is taken off, cut down to
    // thousandths and held between kLeastScale and 1. On 1366 x 768 the height decides: (768 - 28)
    // / 904 = 0.8186, giving 0.818. Rounding up to 0.819 would need 741 + 28 = 769 pixels, one too
    // many.
    const Case cases[] = {
        { "the flat window on a 1366 x 768 screen", { 0, 0, 1366, 768 }, 1240, 904, 2, 28, 0.818f },
        { "the same with a panel along the top", { 0, 24, 1366, 744 }, 1240, 904, 2, 28, 0.792f },
        { "the flat window on a 1920 x 1080 screen", { 0, 0, 1920, 1080 }, 1240, 904, 2, 28, 1.0f },
        { "a screen it fits exactly", { 0, 0, 1242, 932 }, 1240, 904, 2, 28, 1.0f },
        { "one pixel short", { 0, 0, 1242, 931 }, 1240, 904, 2, 28, 0.998f },
        { "a screen too narrow rather than too low", { 0, 0, 1000, 1080 }, 1240, 904, 2, 28, 0.804f },
        { "the panel window made for a 1366-pixel screen", { 0, 0, 1366, 768 }, 1326, 431, 2, 28, 1.0f },
        { "a screen smaller than any use", { 0, 0, 300, 200 }, 1240, 904, 2, 28, windowplacement::kLeastScale },
        { "no content yet", { 0, 0, 1366, 768 }, 0, 0, 2, 28, 1.0f },
    };
    for (const auto& c : cases)
    {
        const float s = windowplacement::scaleToFit (c.area, c.width, c.height, c.frameWidth, c.frameHeight);
        EXPECT_FLOAT_EQ (s, c.expected) << c.what;
        // At the least scale the content may be larger than the area, as on the 300 x 200 screen,
        // so the fit is checked only above it.
        if (s > windowplacement::kLeastScale)
        {
            // The content's pixels, rounded up, and the frame lie within the area.
            EXPECT_LE ((int) std::ceil (c.width * s) + c.frameWidth, c.area.getWidth()) << c.what;
            EXPECT_LE ((int) std::ceil (c.height * s) + c.frameHeight, c.area.getHeight()) << c.what;
        }
    }
}
