// Benchmarks of one synth layer's render.
#include <benchmark/benchmark.h>

#include "engines/synth/SynthEngine.h"
#include "support/SynthSampleFixture.h"

#include <chrono>
#include <memory>
#include <vector>

// render(256) of one synth layer at 48 kHz with a chord held; "core%" is the share of
// one core that the layer takes in real time.
namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

struct Setup
{
    int voices;
    int wave;
    int filter;
    int unison;
};

void renderSynth (benchmark::State& state, Setup s)
{
    // A looped stroke at 44.1 kHz, so every sample is read at a fractional position.
    const SampleStroke stroke = testsupport::loopedSineStroke (441.0, 44100.0, 88200, 12000.0, 4410, 88200);
    auto data = testsupport::instrument ({ stroke }, { 60 });

    auto engine = std::make_unique<synth::SynthEngine>();
    engine->prepare (kRate);
    engine->params.wave = s.wave;
    engine->params.filtType = s.filter;
    engine->params.unison = s.unison;
    engine->params.reso = 0.4f;
    engine->params.lfoPitch = 10.0f; // keeps the pitch moving, as a player would
    engine->setSample (data.get());
    for (int i = 0; i < s.voices; ++i)
        engine->noteOn (30 + i, 80 + i % 40);

    std::vector<float> left (kBlock), right (kBlock);
    for (int i = 0; i < 600; ++i) // past the attacks and decays: a chord held (3.2 s)
        engine->render (left.data(), right.data(), kBlock);

    double busy = 0.0; // seconds spent in render
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        engine->render (left.data(), right.data(), kBlock);
        benchmark::DoNotOptimize (left.data());
        benchmark::ClobberMemory();
        busy += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }
    if (engine->activeVoices() != s.voices)
        state.SkipWithError ("voices ended during the run");
    state.counters["voices"] = s.voices;
    state.counters["core%"] = 100.0 * busy / ((double) state.iterations() * (kBlock / kRate));
}
} // namespace

static void BM_Synth8SawLP24 (benchmark::State& state) { renderSynth (state, { 8, 0, 1, 0 }); }
static void BM_Synth16SawLP24Unison3 (benchmark::State& state) { renderSynth (state, { 16, 0, 1, 3 }); }
static void BM_Synth16SawLadderUnison3 (benchmark::State& state) { renderSynth (state, { 16, 0, 2, 3 }); }
static void BM_Synth64SampleUnison3 (benchmark::State& state) { renderSynth (state, { 64, 6, 1, 3 }); }

BENCHMARK (BM_Synth8SawLP24);
BENCHMARK (BM_Synth16SawLP24Unison3);
BENCHMARK (BM_Synth16SawLadderUnison3);
BENCHMARK (BM_Synth64SampleUnison3);
