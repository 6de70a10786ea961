// Benchmarks of the per-block pass of effective values.
#include "processor/PluginProcessor.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>

// The per-block pass of effective values, as percent of one core at 48 kHz for blocks
// of 256 samples: no targets (a plain copy) and every morphable parameter targeted by
// all three sources with the sources away from rest.
namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

void BM_ComputeEffective (benchmark::State& state)
{
    testsupport::TempHome home;
    auto p = std::make_unique<CorradoProcessor>();
    if (state.range (0) != 0)
    {
        for (int i = 0; i < p->paramList.size(); ++i)
            for (int s = 0; s < 3; ++s)
                p->setMorphTarget (s, i, 0.2f + 0.3f * (float) s);
        for (int s = 0; s < 3; ++s)
            p->morphSource[s].store (0.5f);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize (p->computeEffective());
    const double audioSeconds = (double) state.iterations() * kBlock / kRate;
    state.counters["core%"] = benchmark::Counter (audioSeconds / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (BM_ComputeEffective)->Arg (0)->Name ("ComputeEffective/noTargets");
BENCHMARK (BM_ComputeEffective)->Arg (1)->Name ("ComputeEffective/allTargets");
