// The window: opening it (construction to the first full paint), one refresh tick with
// nothing changed, and full repaints of the flat and the panel window, in milliseconds.
#include "editor/CorradoEditor.h"
#include "processor/PluginProcessor.h"
#include "processor/SettingsFile.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
// The window's components need the framework's message thread: this one.
void needFramework()
{
    static juce::ScopedJuceInitialiser_GUI framework;
}

// Counts the repaints the window and its children ask for (a cached image is told of
// every invalidated area, and the window then paints nothing itself).
struct RepaintCounter : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++count; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return true; }
    void releaseResources() override {}
    int count = 0;
};

struct Window
{
    explicit Window (int skin)
    {
        needFramework();
        CorradoLookAndFeel::setSkin (skin);
        tvlsettings::setSkin (*processor->settings, skin);
    }
    testsupport::TempHome home;
    std::unique_ptr<CorradoProcessor> processor = std::make_unique<CorradoProcessor>();
};

double msSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

void paintWhole (juce::Component& c, juce::Image& image)
{
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
}

void BM_EditorOpen (benchmark::State& state)
{
    Window w (0);
    juce::Image image (juce::Image::ARGB, 1240, 904, true, juce::SoftwareImageType());
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        auto editor = std::make_unique<CorradoEditor> (*w.processor);
        paintWhole (*editor, image);
        total += msSince (start);
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
    state.counters["ms"] = benchmark::Counter (total, benchmark::Counter::kAvgIterations);
}
BENCHMARK (BM_EditorOpen)->Unit (benchmark::kMillisecond);

void BM_EditorIdleRefresh (benchmark::State& state)
{
    Window w (0);
    CorradoEditor editor (*w.processor);
    editor.setVisible (true);
    // The first ticks write what the constructor left to the refresh (captions, texts).
    for (int i = 0; i < 3; ++i)
        editor.tick();
    // The window owns the counter from here on.
    auto* repaints = new RepaintCounter();
    editor.setCachedComponentImage (repaints);
    repaints->count = 0; // installing it asks for one repaint of its own
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        editor.tick();
        total += msSince (start);
    }
    state.counters["ms"] = benchmark::Counter (total, benchmark::Counter::kAvgIterations);
    state.counters["repaints"] = benchmark::Counter ((double) repaints->count, benchmark::Counter::kAvgIterations);
    editor.setCachedComponentImage (nullptr);
}
BENCHMARK (BM_EditorIdleRefresh)->Unit (benchmark::kMicrosecond);

void repaintWhole (benchmark::State& state, int skin, int width, int height)
{
    Window w (skin);
    CorradoEditor editor (*w.processor);
    editor.setSize (width, height);
    editor.tick();
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        paintWhole (editor, image);
        total += msSince (start);
    }
    state.counters["ms"] = benchmark::Counter (total, benchmark::Counter::kAvgIterations);
}

void BM_EditorRepaintFlat (benchmark::State& state) { repaintWhole (state, 0, 1240, 904); }
BENCHMARK (BM_EditorRepaintFlat)->Unit (benchmark::kMillisecond);

void BM_EditorRepaintPanel (benchmark::State& state) { repaintWhole (state, 2, 1600, 520); }
BENCHMARK (BM_EditorRepaintPanel)->Unit (benchmark::kMillisecond);
} // namespace
