// A large sound library: the first walk of its folders, the looks with nothing changed and
// after a change, the window's first paint and a click to an open piano menu, for 1,000 and
// 10,000 pianos, in milliseconds per run.
// The menu's window is opened for real when a display is there (run under xvfb-run; the
// counter "menu windows" is then 1); without one the click is timed up to the menu handed
// to the desktop.
#include "editor/CorradoEditor.h"
#include "processor/PluginProcessor.h"
#include "processor/SoundLists.h"
#include "processor/UserFolder.h"
#include "processor/StampedVolume.h"
#include "support/MessagePump.h"
#include "support/TempHome.h"
#include "WorstAndMedian.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// The framework for one benchmark: shut down again at its end, while everything that
// registered for the shutdown is still there.
using Framework = juce::ScopedJuceInitialiser_GUI;

double msSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

// A user folder whose Pianos folder holds n pianos in folders of 100, named as a library
// is (several categories), for one benchmark.
struct Library
{
    // With oneCategory, every piano is a grand: the menu lists them all at its top.
    explicit Library (int n, bool oneCategory = false)
    {
        const char* kinds[] = { "Grand", "Upright", "EP", "Clav", "Digital Stage", "Felt" };
        if (oneCategory)
            for (auto& k : kinds)
                k = "Grand";
        const auto pianos = tvlpaths::userFolder().getChildFile ("Pianos");
        for (int i = 0; i < n; ++i)
        {
            const auto folder = pianos.getChildFile ("Set " + juce::String (i / 100));
            if (i % 100 == 0)
                folder.createDirectory();
            folder.getChildFile (juce::String (kinds[i % 6]) + " " + juce::String (i) + ".npno").replaceWithText ("x");
        }
    }
    testsupport::TempHome home;
};

// A user folder whose Pianos folder holds n folders in all, one piano in the first.
struct ManyFolders
{
    explicit ManyFolders (int n)
    {
        pianos.createDirectory();
        for (int i = 1; i < n; ++i)
            pianos.getChildFile ("Set " + juce::String (i)).createDirectory();
        pianos.getChildFile ("Set 1/Grand.npno").replaceWithText ("x");
    }
    testsupport::TempHome home;
    const juce::File pianos = tvlpaths::userFolder().getChildFile ("Pianos");
};

juce::Array<juce::File> folders() { return { tvlpaths::userFolder().getChildFile ("Pianos") }; }

bool hasDisplay() { return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr; }

// The first walk of the library: every folder read, nothing cached. Goal: under 1 s for
// 10,000, and linear in the count (see ms/1000 files).
void BM_LibraryFirstWalk (benchmark::State& state)
{
    const int n = (int) state.range (0);
    Library library (n);
    double total = 0.0;
    for (auto _ : state)
    {
        SoundLists lists;
        juce::Array<juce::File> found;
        const auto start = std::chrono::steady_clock::now();
        // A list taken as it is: a settled one would wait out the margin after the
        // library was made as well.
        lists.get (SoundLists::pianos, folders(), -1, found);
        total += msSince (start);
        benchmark::DoNotOptimize (found.size());
    }
    const double ms = total / (double) state.iterations();
    state.counters["ms"] = ms;
    state.counters["ms/1000 files"] = ms * 1000.0 / n;
}
BENCHMARK (BM_LibraryFirstWalk)->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond)->Iterations (5);

// A look that does not wait (what the screens ask on the message thread after a walk) at
// a library of n folders, its list walked before. Goal: under 5 ms at 50,000 folders (run
// at 49,990, so that its two pianos lie within the entries a walk looks at)
// (ms: mean, worst ms: the slowest look). Then a piano is added and looked for without
// waiting until it shows: "change seen" is 1 when it did, "ms to see a change" how long
// that took (the stamps checked on the walk thread, and its walk).
void BM_LibraryLookWithoutWaiting (benchmark::State& state)
{
    const int n = (int) state.range (0);
    const ManyFolders library (n);
    const auto& pianos = library.pianos;
    SoundLists lists;
    juce::Array<juce::File> found;
    lists.get (SoundLists::pianos, folders(), -1, found);

    double total = 0.0, worst = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        lists.get (SoundLists::pianos, folders(), 0, found);
        const double ms = msSince (start);
        total += ms;
        worst = std::max (worst, ms);
        benchmark::DoNotOptimize (found.size());
        state.PauseTiming();
        // Looks as a window makes them, a frame or so apart.
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
        state.ResumeTiming();
    }
    state.counters["ms"] = total / (double) state.iterations();
    state.counters["worst ms"] = worst;

    pianos.getChildFile ("Set 2/Felt.npno").replaceWithText ("x");
    const auto changed = std::chrono::steady_clock::now();
    bool seen = false;
    while (! seen && msSince (changed) < 30000.0)
    {
        lists.get (SoundLists::pianos, folders(), 0, found);
        seen = found.size() == 2;
        if (! seen)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    state.counters["change seen"] = seen ? 1.0 : 0.0;
    state.counters["ms to see a change"] = msSince (changed);
}
BENCHMARK (BM_LibraryLookWithoutWaiting)->Arg (5000)->Arg (49990)->Unit (benchmark::kMillisecond)->Iterations (100);

// Stamps as a file system writes them: 0 as they are; 1 both times on 1 January 1970 (a
// stick's root through some drivers); 2 both times a month ahead (dates another machine's
// clock wrote); 3 at the start of their second (a whole-second file system).
SoundLists::Seams stampsAs (int kind)
{
    constexpr juce::int64 secondNs = 1000000000, monthNs = 30LL * 86400 * secondNs;
    switch (kind)
    {
        case 1: return soundlisttest::rewrittenStamps ([] (folderwalk::Stamp s)
                                                       {
                                                           if (s.modifiedNs != -1)
                                                               s.modifiedNs = s.changedNs = 0;
                                                           return s;
                                                       });
        case 2: return soundlisttest::rewrittenStamps ([] (folderwalk::Stamp s)
                                                       {
                                                           if (s.modifiedNs != -1)
                                                           {
                                                               s.modifiedNs += monthNs;
                                                               s.changedNs += monthNs;
                                                           }
                                                           return s;
                                                       });
        case 3: return soundlisttest::rewrittenStamps ([] (folderwalk::Stamp s)
                                                       {
                                                           for (auto* t : { &s.modifiedNs, &s.changedNs })
                                                               if (*t > 0)
                                                                   *t -= *t % secondNs;
                                                           return s;
                                                       });
        default: return {};
    }
}

// A library of n folders, its stamps in the past, and its lists with stamps as stampsAs
// gives them, walked once ("walk ms": that walk).
struct WalkedLibrary
{
    WalkedLibrary (int n, int stamps) : library (n)
    {
        // The library's stamps lie in the past by now, unless it was made a moment ago.
        std::this_thread::sleep_for (std::chrono::milliseconds (2100));
        lists = std::make_unique<SoundLists> (stampsAs (stamps));
        juce::Array<juce::File> found;
        const auto start = std::chrono::steady_clock::now();
        lists->get (SoundLists::pianos, folders(), -1, found);
        walkMs = msSince (start);
    }

    const ManyFolders library;
    std::unique_ptr<SoundLists> lists;
    double walkMs = 0.0;
};

// The looks that wait (the finders the window calls when a menu opens, a preset is
// recalled, a category is stepped) with nothing changed, at a library of n folders (run at
// 49,990 rather than 50,000, so that its pianos lie within the entries a walk looks at)
// whose stamps read right (0), all 1970 (1) or all a month ahead (2), looked at every 10 ms
// while the walk thread checks the stamps. Goal: the worst look under 100 ms, or under 0.1
// of a walk ("worst look / walk"; "walk ms": a walk of the library). Then a piano is added
// and the waiting looks go on until they show it ("ms to see a change", "change seen").
void BM_LibraryWaitingLookNothingChanged (benchmark::State& state)
{
    WalkedLibrary walked ((int) state.range (0), (int) state.range (1));
    auto& lists = *walked.lists;
    const auto walkMs = walked.walkMs;
    const auto checks = lists.checksFinished();
    juce::Array<juce::File> found;
    std::vector<double> looks;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        lists.get (SoundLists::pianos, folders(), -1, found);
        looks.push_back (msSince (start));
        benchmark::DoNotOptimize (found.size());
        state.PauseTiming();
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
        state.ResumeTiming();
    }
    benchfigures::worstAndMedian (state, looks);
    state.counters["walk ms"] = walkMs;
    state.counters["worst look / walk"] = *std::max_element (looks.begin(), looks.end()) / walkMs;
    state.counters["checks"] = (double) (lists.checksFinished() - checks);

    walked.library.pianos.getChildFile ("Set 2/Felt.npno").replaceWithText ("x");
    const auto changed = std::chrono::steady_clock::now();
    bool seen = false;
    while (! seen && msSince (changed) < 60000.0)
    {
        lists.get (SoundLists::pianos, folders(), -1, found);
        seen = found.size() == 2;
        if (! seen)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    state.counters["change seen"] = seen ? 1.0 : 0.0;
    state.counters["ms to see a change"] = msSince (changed);
}
BENCHMARK (BM_LibraryWaitingLookNothingChanged)
    ->ArgsProduct ({ { 49990 }, { 0, 1, 2 } })
    ->ArgNames ({ "folders", "stamps" })
    ->Unit (benchmark::kMillisecond)
    ->Iterations (100);

// The looks that wait after a change, at a library of n folders (run at 49,990 rather than
// 50,000, so that the pianos added lie within the entries a walk looks at) whose stamps
// carry the time finely (0) or in whole seconds (3): each iteration adds a piano and makes
// such looks every 150 ms until they show it, then twenty more (three seconds, past the
// ticks of any file system's clock). Goal: one walk per change ("walks per change"; at most
// two on whole-second stamps), and no look longer than one walk ("worst look / walk"; "walk
// ms": a walk of the library; "pianos seen": every piano added is found, 4 in all).
void BM_LibraryWorstLookAfterAChange (benchmark::State& state)
{
    const int n = (int) state.range (0);
    WalkedLibrary walked (n, (int) state.range (1));
    const auto& pianos = walked.library.pianos;
    auto& lists = *walked.lists;
    const auto walkMs = walked.walkMs;
    juce::Array<juce::File> found;
    double worst = 0.0;
    unsigned walks = 0;
    int change = 0;
    const auto look = [&]
    {
        const auto start = std::chrono::steady_clock::now();
        lists.get (SoundLists::pianos, folders(), -1, found);
        worst = std::max (worst, msSince (start));
        state.PauseTiming();
        std::this_thread::sleep_for (std::chrono::milliseconds (150));
        state.ResumeTiming();
    };
    for (auto _ : state)
    {
        state.PauseTiming();
        pianos.getChildFile ("Set " + juce::String (2 + change % (n - 2)) + "/Felt " + juce::String (change) + ".npno")
            .replaceWithText ("x");
        ++change;
        const auto walksBefore = lists.walksFinished();
        const auto changed = std::chrono::steady_clock::now();
        state.ResumeTiming();
        do
            look();
        while (found.size() < change + 1 && msSince (changed) < 60000.0);
        for (int after = 0; after < 20; ++after)
            look();
        walks += lists.walksFinished() - walksBefore;
        benchmark::DoNotOptimize (found.size());
    }
    state.counters["walk ms"] = walkMs;
    state.counters["worst look ms"] = worst;
    state.counters["worst look / walk"] = worst / walkMs;
    state.counters["walks per change"] = (double) walks / (double) state.iterations();
    state.counters["pianos seen"] = (double) found.size();
}
BENCHMARK (BM_LibraryWorstLookAfterAChange)
    ->ArgsProduct ({ { 5000, 49990 }, { 0, 3 } })
    ->ArgNames ({ "folders", "stamps" })
    ->Unit (benchmark::kMillisecond)
    ->Iterations (3);

// A processor whose lists are walked and settled, as they are once a host has run a while.
std::unique_ptr<CorradoProcessor> processorWithLists()
{
    auto p = std::make_unique<CorradoProcessor>();
    p->stopTimer();
    // The library's stamps lie in the past by now, unless it was made a moment ago.
    std::this_thread::sleep_for (std::chrono::milliseconds (2100));
    p->findPianos();
    p->findSamples();
    return p;
}

// Construction of the window to its first whole paint, with the lists cached (Goal: under
// 150 ms) and while the first walk still runs (the window must not wait for it).
void windowFirstPaint (benchmark::State& state, bool cached)
{
    Framework framework;
    Library library ((int) state.range (0));
    auto processor = processorWithLists();
    juce::Image image (juce::Image::ARGB, 1240, 904, true, juce::SoftwareImageType());
    {
        // Once untimed: fonts and glyphs are loaded on the first paint of a process.
        CorradoEditor warm (*processor);
        juce::Graphics g (image);
        warm.paintEntireComponent (g, true);
    }
    double total = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<CorradoProcessor> fresh;
        if (! cached)
        {
            fresh = std::make_unique<CorradoProcessor>(); // its walk starts now
            fresh->stopTimer();
        }
        auto& p = cached ? *processor : *fresh;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        auto editor = std::make_unique<CorradoEditor> (p);
        {
            juce::Graphics g (image);
            editor->paintEntireComponent (g, true);
        }
        total += msSince (start);
        state.PauseTiming();
        state.counters["items"] = (double) editor->pianoScreen.items.size();
        editor.reset();
        fresh.reset();
        state.ResumeTiming();
    }
    state.counters["ms"] = total / (double) state.iterations();
    processor.reset();
}

void BM_LibraryWindowFirstPaintCached (benchmark::State& state) { windowFirstPaint (state, true); }
BENCHMARK (BM_LibraryWindowFirstPaintCached)->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond)->Iterations (5);

void BM_LibraryWindowFirstPaintWhileWalking (benchmark::State& state) { windowFirstPaint (state, false); }
BENCHMARK (BM_LibraryWindowFirstPaintWhileWalking)->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond)->Iterations (5);

// A click in the middle of the piano screen to its menu open, the lists cached and the
// screen's own copy older than its 2 s (so the click reads the lists again, as a click
// after a pause does). Goal: under 50 ms.
void clickToPianoMenu (benchmark::State& state, bool oneCategory)
{
    Framework framework;
    Library library ((int) state.range (0), oneCategory);
    auto processor = processorWithLists();
    auto editor = std::make_unique<CorradoEditor> (*processor);
    editor->setBounds (0, 0, 1240, 904);
    const bool display = hasDisplay();
    juce::Component desktop;
    desktop.setBounds (0, 0, 1920, 1080);
    if (display)
    {
        testsupport::tolerateMissingWindowManager();
        desktop.addToDesktop (0);
        desktop.addAndMakeVisible (*editor);
    }
    int shownItems = 0;
    int opened = 0;
    editor->pianoScreen.seams.showMenu = [&] (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int)>)
    {
        shownItems = menu.getNumItems();
        if (display)
        {
            juce::PopupMenu shown (menu);
            shown.showMenuAsync (options.withParentComponent (&desktop));
        }
    };
    juce::uint32 clock = 100000;
    editor->pianoScreen.seams.now = [&clock] { return clock; };
    auto& screen = editor->pianoScreen;
    const juce::Point<float> middle = screen.getLocalBounds().getCentre().toFloat();
    double total = 0.0;
    for (auto _ : state)
    {
        clock += 5000;
        const auto start = std::chrono::steady_clock::now();
        const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), middle, juce::ModifierKeys::leftButtonModifier,
                                      juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &screen, &screen,
                                      juce::Time::getCurrentTime(), middle, juce::Time::getCurrentTime(), 1, false);
        screen.mouseDown (click);
        total += msSince (start);
        state.PauseTiming();
        // The window the menu opened in, beside the editor.
        opened = desktop.getNumChildComponents() - 1;
        // A dismissed menu is deleted by the message loop.
        juce::PopupMenu::dismissAllActiveMenus();
        testsupport::pumpMessages (30);
        state.ResumeTiming();
    }
    state.counters["ms"] = total / (double) state.iterations();
    state.counters["items"] = (double) screen.items.size();
    state.counters["menu windows"] = (double) opened;
    benchmark::DoNotOptimize (shownItems);
    editor.reset();
    processor.reset();
}
void BM_LibraryClickToPianoMenu (benchmark::State& state) { clickToPianoMenu (state, false); }
BENCHMARK (BM_LibraryClickToPianoMenu)->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond)->Iterations (10);

// The same when every piano is of one category, so the menu opens with all of them.
void BM_LibraryClickToPianoMenuOneCategory (benchmark::State& state) { clickToPianoMenu (state, true); }
BENCHMARK (BM_LibraryClickToPianoMenuOneCategory)->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond)->Iterations (10);

// The way through a menu to its level with the most rows: for each level on the way, the
// position of the submenu to open among the rows the keys can select. `rows` is set to
// that level's rows.
std::vector<int> pathToLongestLevel (const juce::PopupMenu& menu, size_t& rows)
{
    rows = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        ++rows;
    std::vector<int> best;
    int selectable = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator || ! item.isEnabled)
            continue;
        ++selectable;
        if (item.subMenu == nullptr)
            continue;
        size_t below = 0;
        auto path = pathToLongestLevel (*item.subMenu, below);
        if (below > rows)
        {
            path.insert (path.begin(), selectable);
            best = std::move (path);
            rows = below;
        }
    }
    return best;
}

// One step of the mouse wheel over the level of the piano menu with the most rows, until
// it is drawn again, with the menu open for real beside the window (1,000 and 10,000
// pianos, in six categories or in one). Needs a display (run under xvfb-run). Goal: under
// 50 ms.
void scrollPianoMenu (benchmark::State& state, bool oneCategory)
{
    Framework framework;
    if (! hasDisplay())
    {
        state.SkipWithError ("needs a display (run under xvfb-run)");
        return;
    }
    Library library ((int) state.range (0), oneCategory);
    auto processor = processorWithLists();
    auto editor = std::make_unique<CorradoEditor> (*processor);
    editor->setBounds (0, 0, 1240, 904);
    const auto display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    juce::Component desktop;
    desktop.setBounds (display);
    testsupport::tolerateMissingWindowManager();
    desktop.addToDesktop (0);
    desktop.addAndMakeVisible (*editor);
    desktop.setVisible (true);
    testsupport::pumpMessages (100);

    juce::PopupMenu shownMenu;
    editor->pianoScreen.seams.showMenu = [&] (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int)>)
    {
        shownMenu = menu;
        juce::PopupMenu shown (menu);
        shown.showMenuAsync (options.withParentComponent (&desktop));
    };
    auto& screen = editor->pianoScreen;
    const auto lastWindow = [&desktop]
    {
        auto* w = desktop.getChildComponent (desktop.getNumChildComponents() - 1);
        return w != nullptr && w->getName() == "menu" ? w : nullptr;
    };
    double total = 0.0;
    size_t levelRows = 0;
    int depth = 0, shownRows = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        screen.showMenu();
        const auto path = pathToLongestLevel (shownMenu, levelRows);
        depth = (int) path.size();
        for (size_t level = 0; level < path.size(); ++level)
        {
            // A submenu opened from the keys has its first row selected already.
            if (auto* w = lastWindow())
            {
                for (int k = level == 0 ? 0 : 1; k < path[level]; ++k)
                    w->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
                w->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
            }
        }
        auto* level = lastWindow();
        if (level == nullptr)
        {
            state.SkipWithError ("the menu did not open");
            break;
        }
        shownRows = level->getNumChildComponents();
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = -50.0f / 256.0f; // one notch down, as the X server reports it
        const juce::MouseEvent at (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, juce::MouseInputSource::defaultPressure,
                                   0.0f, 0.0f, 0.0f, 0.0f, level, level, juce::Time::getCurrentTime(), {},
                                   juce::Time::getCurrentTime(), 0, false);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        level->mouseWheelMove (at, wheel);
        if (auto* peer = desktop.getPeer())
            peer->performAnyPendingRepaintsNow();
        total += msSince (start);
        state.PauseTiming();
        juce::PopupMenu::dismissAllActiveMenus();
        testsupport::pumpMessages (30);
        state.ResumeTiming();
    }
    state.counters["ms"] = total / (double) juce::jmax<benchmark::IterationCount> (1, state.iterations());
    state.counters["rows"] = (double) levelRows;
    state.counters["depth"] = depth;
    state.counters["rows shown"] = shownRows; // of the window scrolled: the level found was opened
    desktop.removeChildComponent (editor.get());
    editor.reset();
    processor.reset();
}
void BM_LibraryPianoMenuScrollStep (benchmark::State& state) { scrollPianoMenu (state, false); }
BENCHMARK (BM_LibraryPianoMenuScrollStep)->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond)->Iterations (5);

void BM_LibraryPianoMenuScrollStepOneCategory (benchmark::State& state) { scrollPianoMenu (state, true); }
BENCHMARK (BM_LibraryPianoMenuScrollStepOneCategory)->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond)->Iterations (5);
} // namespace
