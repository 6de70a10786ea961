// Benchmarks of the effect block, unit by unit and as a whole chain.
#include <benchmark/benchmark.h>

#include "engines/fx/Effects.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace
{
constexpr int kBlock = 256;
constexpr double kRate = 48000.0;

// Runs the three calls of the block on a 256-sample stereo buffer of noise, the way a
// chain does once per buffer. The buffer is refilled from a copy before each call (not
// timed) so the signal stays the same from call to call.
void runChain (benchmark::State& state, fx::Params p)
{
    juce::ScopedNoDenormals noDenormals;
    fx::Effects e;
    e.params = p;
    e.prepare (kRate);
    std::vector<float> sourceL (kBlock), sourceR (kBlock), left (kBlock), right (kBlock);
    uint32_t x = 1u;
    for (int i = 0; i < kBlock; ++i)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        sourceL[(size_t) i] = (float) (x >> 8) / 16777216.0f - 0.5f;
        sourceR[(size_t) i] = 0.7f * sourceL[(size_t) i];
    }
    double busy = 0.0; // seconds spent in the three calls
    for (auto _ : state)
    {
        std::copy (sourceL.begin(), sourceL.end(), left.begin());
        std::copy (sourceR.begin(), sourceR.end(), right.begin());
        const auto start = std::chrono::steady_clock::now();
        e.processModAndDelay (left.data(), right.data(), kBlock);
        e.processAmp (left.data(), right.data(), kBlock);
        e.processComp (left.data(), right.data(), kBlock);
        busy += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    // Percent of one core: time per call against the buffer's length in real time.
    state.counters["core%"] = 100.0 * busy / ((double) state.iterations() * (kBlock / kRate));
}

fx::Params withDelayAmpComp()
{
    fx::Params p;
    p.dlyOn = true;
    p.ampType = 1;
    p.compOn = true;
    return p;
}

void BM_EffectsMod1 (benchmark::State& state)
{
    fx::Params p = withDelayAmpComp();
    p.mod1On = true;
    p.mod1Type = (int) state.range (0);
    runChain (state, p);
}
BENCHMARK (BM_EffectsMod1)->DenseRange (0, 5)->ArgName ("mod1Type");

void BM_EffectsMod2 (benchmark::State& state)
{
    fx::Params p = withDelayAmpComp();
    p.mod2On = true;
    p.mod2Type = (int) state.range (0);
    runChain (state, p);
}
BENCHMARK (BM_EffectsMod2)->DenseRange (0, 5)->ArgName ("mod2Type");

// The goal's case: modulation 1, modulation 2 phaser, delay, amp and compressor all on.
void BM_EffectsFullChain (benchmark::State& state)
{
    fx::Params p = withDelayAmpComp();
    p.mod1On = true;
    p.mod2On = true;
    p.mod2Type = 2;
    p.mod1Type = (int) state.range (0);
    runChain (state, p);
}
BENCHMARK (BM_EffectsFullChain)->DenseRange (0, 5)->ArgName ("mod1Type");

// One unit alone: 0 delay, 1 amp simulator ("Twin"), 2 compressor.
void BM_EffectsAlone (benchmark::State& state)
{
    fx::Params p;
    p.dlyOn = state.range (0) == 0;
    p.ampType = state.range (0) == 1 ? 1 : 0;
    p.compOn = state.range (0) == 2;
    runChain (state, p);
}
BENCHMARK (BM_EffectsAlone)->DenseRange (0, 2)->ArgName ("unit");

void BM_EffectsAllOff (benchmark::State& state)
{
    runChain (state, fx::Params {});
}
BENCHMARK (BM_EffectsAllOff);
} // namespace
