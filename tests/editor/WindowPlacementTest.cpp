// The app's window opens where its title bar can be reached, on stand-in displays.
#include "editor/WindowPlacement.h"

#include <gtest/gtest.h>

TEST (WindowPlacement, TheWindowOpensInsideAUserArea)
{
    // A 1366 x 768 screen with a 24-pixel panel along its top; a second screen to its right.
    const juce::Rectangle<int> laptop (0, 24, 1366, 744);
    const juce::Rectangle<int> right (1366, 0, 1920, 1080);
    struct Case
    {
        const char* what;
        int width, height;
        std::optional<juce::Point<int>> stored;
        std::vector<juce::Rectangle<int>> areas;
        int main;
        juce::Point<int> expected;
    };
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
        EXPECT_EQ (placed.getWidth(), c.width) << c.what;
        EXPECT_EQ (placed.getHeight(), c.height) << c.what;
        bool reachable = c.areas.empty();
        for (const auto& area : c.areas)
            reachable = reachable || area.contains (placed.getPosition());
        EXPECT_TRUE (reachable) << c.what << ": the top-left corner is off every display";
    }
}
