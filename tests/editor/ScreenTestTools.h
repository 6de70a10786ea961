// Shared pieces of the section-screen tests: item lists with counting actions, synthesized
// mouse events, and seams that capture what a screen pops up.
#pragma once

#include "panel/screens/SectionScreen.h"
#include "support/MouseWheel.h"

#include <memory>
#include <vector>

namespace screentest
{
// Items named "Item 1".."Item n" whose actions count into `runs` (runs[i] for item i);
// categories are taken round-robin from `categories` (an empty list gives none).
struct ItemSet
{
    std::shared_ptr<std::vector<int>> runs = std::make_shared<std::vector<int>>();
    std::vector<SectionScreen::Item> items;

    explicit ItemSet (int n, juce::StringArray categories = {}, bool keys = true)
    {
        runs->assign ((size_t) n, 0);
        for (int i = 0; i < n; ++i)
        {
            SectionScreen::Item item;
            item.name = "Item " + juce::String (i + 1);
            item.category = categories.isEmpty() ? juce::String() : categories[i % categories.size()];
            item.action = [r = runs, i] { ++(*r)[(size_t) i]; };
            item.favouriteKey = keys ? "piano:" + item.name : juce::String();
            items.push_back (item);
        }
    }

    int total() const
    {
        int t = 0;
        for (int v : *runs)
            t += v;
        return t;
    }
    // The single item that ran once, -1 when none or more than one ran.
    int onlyRun() const
    {
        int found = -1;
        for (size_t i = 0; i < runs->size(); ++i)
        {
            if ((*runs)[i] == 0)
                continue;
            if ((*runs)[i] != 1 || found >= 0)
                return -1;
            found = (int) i;
        }
        return found;
    }
};

// What a screen popped up through its seams.
struct Popups
{
    int menus = 0;
    int callouts = 0;
    juce::PopupMenu lastMenu;
    int lastMinimumWidth = 0;
    juce::Component* lastTarget = nullptr;
    std::function<void (int)> lastCallback;
    std::unique_ptr<juce::Component> lastCallout;
    juce::Rectangle<int> lastArea;
    juce::Component* lastParent = nullptr;
};

// Replaces the screen's menu, call-out and clock seams; `clock` is the time it reads.
inline void capture (SectionScreen& screen, Popups& popups, std::shared_ptr<juce::uint32> clock = {})
{
    screen.seams.showMenu = [&popups] (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                       std::function<void (int)> done)
    {
        ++popups.menus;
        popups.lastMenu = menu;
        popups.lastMinimumWidth = options.getMinimumWidth();
        popups.lastTarget = options.getTargetComponent();
        popups.lastCallback = std::move (done);
    };
    screen.seams.launchCallout = [&popups] (std::unique_ptr<juce::Component> content, juce::Rectangle<int> area,
                                            juce::Component* parent) -> juce::Component*
    {
        ++popups.callouts;
        popups.lastCallout = std::move (content);
        popups.lastArea = area;
        popups.lastParent = parent;
        return popups.lastCallout.get();
    };
    if (clock != nullptr)
        screen.seams.now = [clock] { return *clock; };
}

// A mouse event at (x, y) of the component, with the given raw modifier flags.
inline juce::MouseEvent mouseAt (juce::Component& c, float x, float y, int modifierFlags = juce::ModifierKeys::leftButtonModifier,
                                 int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, juce::ModifierKeys (modifierFlags),
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, { x, y }, now,
                             clicks, false);
}
} // namespace screentest
