// The placement of the app's window within the displays' user areas, and its scale.
#include "editor/WindowPlacement.h"

#include <cmath>

namespace windowplacement
{
namespace
{
// The nearest position from which a window of that size lies inside the area, or starts
// at its top-left corner when it is larger.
juce::Point<int> inside (juce::Rectangle<int> area, juce::Point<int> at, int width, int height)
{
    return { juce::jlimit (area.getX(), juce::jmax (area.getX(), area.getRight() - width), at.x),
             juce::jlimit (area.getY(), juce::jmax (area.getY(), area.getBottom() - height), at.y) };
}

std::int64_t overlap (juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    const auto common = a.getIntersection (b);
    return (std::int64_t) common.getWidth() * common.getHeight();
}
} // namespace

juce::Rectangle<int> place (int width, int height, std::optional<juce::Point<int>> stored,
                            const std::vector<juce::Rectangle<int>>& userAreas, int mainIndex)
{
    if (userAreas.empty())
        return { stored.value_or (juce::Point<int>()).x, stored.value_or (juce::Point<int>()).y, width, height };

    if (stored.has_value())
    {
        const juce::Rectangle<int> there (stored->x, stored->y, juce::jmax (width, 1), juce::jmax (height, 1));
        const juce::Rectangle<int>* best = nullptr;
        std::int64_t bestOverlap = 0;
        for (const auto& area : userAreas)
            if (const auto o = overlap (there, area); o > bestOverlap)
            {
                best = &area;
                bestOverlap = o;
            }
        if (best != nullptr)
            return juce::Rectangle<int> (width, height).withPosition (inside (*best, *stored, width, height));
    }

    const auto& main = userAreas[(size_t) juce::jlimit (0, (int) userAreas.size() - 1, mainIndex)];
    const juce::Point<int> centred (main.getCentreX() - width / 2, main.getCentreY() - height / 2);
    return juce::Rectangle<int> (width, height).withPosition (inside (main, centred, width, height));
}

float scaleToFit (juce::Rectangle<int> userArea, int contentWidth, int contentHeight, int frameWidth, int frameHeight)
{
    if (contentWidth <= 0 || contentHeight <= 0)
        return 1.0f;
    const double across = (double) (userArea.getWidth() - frameWidth) / contentWidth;
    const double down = (double) (userArea.getHeight() - frameHeight) / contentHeight;
    // Rounded down to a thousandth, so that the content's pixels, rounded up, still fit.
    const double fits = std::floor (juce::jmin (across, down) * 1000.0) / 1000.0;
    return juce::jlimit (kLeastScale, 1.0f, (float) fits);
}
} // namespace windowplacement
