// The small display above each section: what its focused layer plays, and its sound selector.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "panel/UiSeams.h"

#include <functional>
#include <vector>

// Knows nothing of pianos, organs or samples: the owner fills the hooks with the
// section's sounds and pushes what the layer plays with setContent. Every hook may be
// empty. Message thread only.
class SectionScreen : public juce::Component
{
public:
    struct Item
    {
        juce::String name;
        juce::String category;        // empty: no group
        std::function<void()> action; // selects the sound; may be empty
        juce::String favouriteKey;    // empty: cannot be starred
    };

    struct Content
    {
        juce::String title, detail, message;
        bool loading = false;
        bool failed = false;
        bool nothingLoaded = false;
        bool layerOff = false;
        float progress = 0.0f;
    };

    explicit SectionScreen (juce::Colour accent);
    ~SectionScreen() override;

    // Re-reads the items unless the cache is valid and at most 1999 ms old (force skips
    // that test), then repaints.
    void refresh (bool force);
    // Replaces what is shown; repaints only on a change that shows.
    void setContent (const Content& c);
    void showMenu();
    void showBrowser();

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    // Written directly by the owner, which repaints after changing colour or panelLook.
    std::function<std::vector<Item>()> getItems;
    std::function<int (const std::vector<Item>&)> getCurrentIndex;
    std::function<void (juce::PopupMenu&)> addMenuExtras; // result ids 10000 and up
    std::function<void (int)> onMenuExtra;
    juce::String emptyText { "Nothing found" };
    std::function<juce::StringArray()> getFavourites;
    std::function<void (const juce::String& key, bool on)> setFavourite;
    juce::String searchHint { "Search" };
    juce::Component* calloutParent = nullptr;
    bool panelLook = false;
    juce::Colour colour;

    Content content;
    std::vector<Item> items;
    juce::uint32 itemsReadAt = 0;
    bool itemsValid = false;
    int hover = 2;
    float wheelTotal = 0.0f;

    // How the screen reaches the desktop (menus, call-outs, the clock); the owner may
    // replace them, tests do.
    UiSeams seams = UiSeams::framework();

private:
    // Steps through the cached items by s (+1 or -1), wrapping; no refresh.
    void stepBy (int s);
    void step (int s);
    int currentIndex() const;
    void paintFlat (juce::Graphics& g);
    void paintDisplay (juce::Graphics& g);

    // The browser this screen opened, while it is open: told when the screen goes.
    juce::Component::SafePointer<juce::Component> openBrowser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionScreen)
};
