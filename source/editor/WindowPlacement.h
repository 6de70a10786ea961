// Where the app's window opens on the displays, and the scale its content is drawn at:
// the rules, apart from any window.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

namespace windowplacement
{
// The bounds a window of the given size opens at. userAreas are the displays' user areas
// (the screen without panels and docks); mainIndex names the main display among them.
//
// A position kept from an earlier run is used on the display that holds most of the
// window there, moved just far enough to lie inside its user area; a position that is
// now off every display counts as none. Without one the window is centred in the main
// display's user area. Either way its top-left corner lies inside a user area, so its
// title bar can be reached: a window taller (wider) than the area starts at its top
// (left) edge. Without any display the window keeps the position it was given, or 0, 0.
juce::Rectangle<int> place (int width, int height, std::optional<juce::Point<int>> stored,
                            const std::vector<juce::Rectangle<int>>& userAreas, int mainIndex);

// The scale at which content of contentWidth x contentHeight (at 1:1) is drawn so that the
// whole window, content and a frame that does not scale (title bar and borders) together,
// fits the user area: 1 where it fits, the largest scale in thousandths that fits both
// ways where it does not, and never below kLeastScale.
float scaleToFit (juce::Rectangle<int> userArea, int contentWidth, int contentHeight, int frameWidth, int frameHeight);
constexpr float kLeastScale = 0.25f;
} // namespace windowplacement
