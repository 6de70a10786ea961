// The section screen's menu for a large sound list and the browser's search, in ms per run.
#include "panel/screens/SectionScreenDetail.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// The framework, once per process: the browser is a real component tree.
void initialiseFramework()
{
    static juce::ScopedJuceInitialiser_GUI framework;
}

// A library as a user with many samples has it: the waves, then samples in 40 folders.
std::vector<SectionScreen::Item> library (int n)
{
    const char* words[] = { "Grand", "Bright", "Soft", "Warm", "Dark", "Strings", "Pad", "Choir", "Brass", "Bell" };
    std::vector<SectionScreen::Item> items;
    items.reserve ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        SectionScreen::Item item;
        item.name = juce::String (words[i % 10]) + " " + words[(i / 10) % 10] + " " + juce::String (i);
        item.category = "Samples: Folder " + juce::String (i % 40);
        item.favouriteKey = "sample:" + item.name;
        item.action = [] {};
        items.push_back (std::move (item));
    }
    return items;
}

struct Screen
{
    explicit Screen (int n)
    {
        initialiseFramework();
        screen.items = library (n);
        screen.itemsValid = true;
        screen.getCurrentIndex = [] (const std::vector<SectionScreen::Item>& list) { return (int) list.size() / 2; };
        for (int i = 0; i < n; i += 97)
            favourites.add (screen.items[(size_t) i].favouriteKey);
        screen.getFavourites = [this] { return favourites; };
        screen.setFavourite = [] (const juce::String&, bool) {};
        screen.addMenuExtras = [] (juce::PopupMenu& m)
        {
            m.addItem (10001, "Load Sample File...");
            m.addItem (10002, "Add Sound Folder...");
            m.addItem (10003, "Show Samples Folder in Finder");
        };
    }

    SectionScreen screen { juce::Colours::orange };
    juce::StringArray favourites;
};

// Milliseconds per run, measured around the whole timed loop.
struct MsPerRun
{
    explicit MsPerRun (benchmark::State& s) : state (s) {}
    ~MsPerRun()
    {
        const double ms = juce::Time::getMillisecondCounterHiRes() - start;
        state.counters["ms"] = state.iterations() > 0 ? ms / (double) state.iterations() : 0.0;
    }
    benchmark::State& state;
    const double start = juce::Time::getMillisecondCounterHiRes();
};
} // namespace

// Building the menu (favourites block, 40 category submenus, the section's entries) and
// the snapshot its result is applied to. Goal: under 20 ms.
static void ScreenMenuBuild5000 (benchmark::State& state)
{
    Screen s (5000);
    {
        MsPerRun timing (state);
        for (auto _ : state)
        {
            sectionscreen::MenuSnapshot snapshot;
            auto menu = sectionscreen::buildMenu (s.screen, snapshot, sectionscreen::levelLimitFor (1080, 1.0f, 22, 2));
            benchmark::DoNotOptimize (menu);
        }
    }
}
BENCHMARK (ScreenMenuBuild5000)->Unit (benchmark::kMillisecond);

// The browser's filter as a keystroke runs it, for a two-word query over 10,000 items.
// Goal: under 5 ms.
static void BrowserFilter10000TwoWords (benchmark::State& state)
{
    Screen s (10000);
    sectionscreen::SoundBrowser browser (s.screen, juce::Colours::orange);
    browser.search.setText ("soft pad", false);
    {
        MsPerRun timing (state);
        for (auto _ : state)
        {
            browser.filter();
            benchmark::DoNotOptimize (browser.rows.data());
        }
    }
    state.counters["rows"] = (double) browser.rows.size();
}
BENCHMARK (BrowserFilter10000TwoWords)->Unit (benchmark::kMillisecond);
