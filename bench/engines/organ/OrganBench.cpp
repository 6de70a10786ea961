// Benchmarks of the organ layer, with and without the rotary speaker.
#include <benchmark/benchmark.h>

#include "engines/organ/OrganCore.h"
#include "engines/organ/Rotary.h"
#include "support/OrganSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

// One organ layer feeding the rotary speaker, as the scene renders it: render(256) at
// 48 kHz with every drawbar out, scanner and percussion on, keys held.
void organWithRotary (benchmark::State& state, int model, int firstKey, int keyCount, int keyStep, bool withRotary = true)
{
    const juce::ScopedNoDenormals noDenormals; // as in the audio callback
    auto core = std::make_unique<organ::OrganCore>();
    core->setParams (testsupport::fullOrgan (model));
    core->prepare (kRate);

    auto rotary = std::make_unique<Rotary>();
    rotary->prepare (kRate);
    rotary->mixStep = 1.0 / (0.03 * kRate);
    rotary->fast = true;

    for (int i = 0; i < keyCount; ++i)
        core->noteOn (firstKey + i * keyStep);

    std::vector<float> mono (kBlock), left (kBlock), right (kBlock);
    // Past the contacts and attacks, so the steady chord is measured.
    for (int i = 0; i < 40; ++i)
    {
        core->render (mono.data(), kBlock);
        rotary->process (mono.data(), left.data(), right.data(), kBlock);
    }

    for (auto _ : state)
    {
        core->render (mono.data(), kBlock);
        if (withRotary)
            rotary->process (mono.data(), left.data(), right.data(), kBlock);
        benchmark::DoNotOptimize (mono.data());
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }

    const double samples = (double) state.iterations() * kBlock;
    state.SetItemsProcessed ((int64_t) samples);
    // Seconds of CPU per sample over seconds of audio per sample, in percent of one core.
    state.counters["ns/sample"] = benchmark::Counter (samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["core%"] = benchmark::Counter (samples / (kRate * 100.0), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["oscillators"] = core->activeCount;
}

void BM_OrganLayerWithRotary (benchmark::State& state)
{
    // Ten keys of a two-handed chord spread over four octaves.
    organWithRotary (state, (int) state.range (0), 41, 10, 4);
}

// The organ's share of the figures above.
void BM_OrganLayerAlone (benchmark::State& state)
{
    organWithRotary (state, (int) state.range (0), 41, 10, 4, false);
}

void BM_OrganPipeFullChordWithRotary (benchmark::State& state)
{
    organWithRotary (state, organ::Pipe1, 36, 61, 1);
}

void BM_RotaryAlone (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    auto rotary = std::make_unique<Rotary>();
    rotary->prepare (kRate);
    rotary->fast = true;
    // A full-scale 440 Hz tone, so the drive works as it does under an organ.
    std::vector<float> tone (kRate), left (kBlock), right (kBlock);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = (float) std::sin (2.0 * 3.141592653589793 * 440.0 * (double) i / kRate);
    size_t pos = 0;
    for (auto _ : state)
    {
        rotary->process (tone.data() + pos, left.data(), right.data(), kBlock);
        pos = (pos + kBlock) % (tone.size() - kBlock);
        benchmark::DoNotOptimize (left.data());
        benchmark::ClobberMemory();
    }
    const double samples = (double) state.iterations() * kBlock;
    state.counters["ns/sample"] = benchmark::Counter (samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["core%"] = benchmark::Counter (samples / (kRate * 100.0), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (BM_OrganLayerWithRotary)->DenseRange (0, 5)->ArgName ("model");
BENCHMARK (BM_OrganLayerAlone)->DenseRange (0, 5)->ArgName ("model");
BENCHMARK (BM_OrganPipeFullChordWithRotary);
BENCHMARK (BM_RotaryAlone);
