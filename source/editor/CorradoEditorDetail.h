// Small helpers of the editor that tests reach: the logo's click area and the panel
// window's first width.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// An invisible area that runs onClick when a mouse button is released inside it.
class ClickSpot : public juce::Component,
                  public juce::SettableTooltipClient
{
public:
    ClickSpot() = default;
    ~ClickSpot() override;

    void mouseUp (const juce::MouseEvent& e) override;

    std::function<void()> onClick;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClickSpot)
};

namespace editorskins
{
// The panel window's first width for a primary display of the given usable width
// (-1: no display).
int initialPanelWidth (int displayWidth);
} // namespace editorskins
