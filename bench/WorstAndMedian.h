// The figures of a benchmark whose goal is on its longest call, not its mean.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace benchfigures
{
// "worst_ms" is the longest call of the run, "median_ms" the middle one.
inline void worstAndMedian (benchmark::State& state, std::vector<double> callsMs)
{
    std::sort (callsMs.begin(), callsMs.end());
    if (callsMs.empty())
        return;
    state.counters["worst_ms"] = callsMs.back();
    state.counters["median_ms"] = callsMs[callsMs.size() / 2];
}
} // namespace benchfigures
