// Benchmarks of the front panel: warm and rebuilt repaints and the idle refresh.
#include "panel/stage/VavovPanel.h"
#include "processor/PluginProcessor.h"
#include "support/AllocationProbe.h"
#include "support/RepaintLog.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>

// The front panel at its own size (1600 x 358 panel units, scale 1): a full repaint
// with the static layer and the widgets' images kept, one that draws the static layer
// again first, one that draws everything again, and one idle 50 ms refresh, each in
// milliseconds.
namespace
{
struct Bench
{
    Bench()
    {
        // Components need the framework's message thread; this one lives for the run.
        static juce::ScopedJuceInitialiser_GUI framework;
    }

    testsupport::TempHome home;
    std::unique_ptr<CorradoProcessor> processor = std::make_unique<CorradoProcessor>();
    std::unique_ptr<VavovPanel> panel = std::make_unique<VavovPanel> (*processor);
    juce::Image image { juce::Image::ARGB, 1600, 358, true, juce::SoftwareImageType() };

    // The panel with every control on it, as a repaint of the whole window's panel draws it.
    void paint (float scale = 1.0f)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        panel->paintEntireComponent (g, true);
    }

    // The panel's own layers only (the children draw themselves).
    void paintOwn()
    {
        juce::Graphics g (image);
        panel->paint (g);
    }
};

void reportMs (benchmark::State& state)
{
    state.counters["ms"] = benchmark::Counter ((double) state.iterations() / 1000.0,
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void PanelPaintWarm (benchmark::State& state)
{
    Bench b;
    b.panel->tick();
    b.paint();
    for (auto _ : state)
        b.paint();
    reportMs (state);
}
BENCHMARK (PanelPaintWarm)->Unit (benchmark::kMillisecond);

void PanelPaintWarmOwnLayers (benchmark::State& state)
{
    Bench b;
    b.panel->tick();
    b.paintOwn();
    for (auto _ : state)
        b.paintOwn();
    reportMs (state);
}
BENCHMARK (PanelPaintWarmOwnLayers)->Unit (benchmark::kMillisecond);

void PanelPaintRebuild (benchmark::State& state)
{
    Bench b;
    b.panel->tick();
    for (auto _ : state)
    {
        b.panel->backgroundCache = {};
        b.paint();
    }
    reportMs (state);
}
BENCHMARK (PanelPaintRebuild)->Unit (benchmark::kMillisecond);

// Everything drawn again, as after a change of scale: the static layer and the image of
// every widget. The scale moves by a ten-thousandth, which leaves the image's size as it is.
void PanelPaintCold (benchmark::State& state)
{
    Bench b;
    b.panel->tick();
    bool nudged = false;
    for (auto _ : state)
    {
        b.panel->backgroundCache = {};
        b.paint (nudged ? 1.0001f : 1.0f);
        nudged = ! nudged;
    }
    reportMs (state);
}
BENCHMARK (PanelPaintCold)->Unit (benchmark::kMillisecond);

// Nothing changes between ticks: everything is compared, nothing repainted.
void PanelIdleTick (benchmark::State& state)
{
    Bench b;
    b.panel->setVisible (true);
    b.panel->tick();
    b.panel->tick();
    auto* repaints = new testsupport::RepaintLog(); // the panel owns it
    b.panel->setCachedComponentImage (repaints);
    repaints->clear();
    const auto signature = b.panel->displaySignature;
    const auto tempo = b.panel->tempoText;
    const auto set = b.panel->shownSetName;
    long allocations = 0;
    int displayRepaints = 0;
    for (auto _ : state)
    {
        testsupport::AllocationProbe probe;
        b.panel->tick();
        allocations += probe.count();
        displayRepaints += b.panel->displaySignature != signature || b.panel->tempoText != tempo || b.panel->shownSetName != set;
    }
    reportMs (state);
    state.counters["allocs/tick"] = (double) allocations / (double) state.iterations();
    state.counters["displayRepaints"] = displayRepaints;
    state.counters["repaints/tick"] = (double) repaints->count / (double) state.iterations();
    b.panel->setCachedComponentImage (nullptr);
}
BENCHMARK (PanelIdleTick)->Unit (benchmark::kMillisecond);
} // namespace
