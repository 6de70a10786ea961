// How long a host waits for an instance's deletion when every thread of the instance is
// at work: a walk of the sound folders asked for, a pad fading in, a piano and a sample
// decoding, and a settings save waiting (handed to the writer thread every fourth time).
#include "support/BusyInstance.h"
#include "support/OtherWriter.h"
#include "support/TempHome.h"
#include "processor/SettingsFile.h"

#include <benchmark/benchmark.h>

#include "WorstAndMedian.h"

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

// "worst_ms" is the longest deletion of the run, "median_ms" the middle one. With the lock
// held elsewhere (another process stopped in the middle of its save) the deletion writes
// the waiting save itself after its bounded wait for that process.
namespace
{
void deleteBusyInstance (benchmark::State& state, bool lockHeldElsewhere)
{
    static juce::ScopedJuceInitialiser_GUI framework;
    testsupport::TempHome home;
    const testsupport::BusyLibrary library;
    std::vector<double> deletionsMs;
    int turn = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto p = std::make_unique<CorradoProcessor>();
        p->prepareToPlay (48000.0, 512);
        testsupport::setBusy (*p, library, turn++);
        std::optional<testsupport::OtherWriter> other;
        if (lockHeldElsewhere)
        {
            other.emplace (tvlsettings::file().getParentDirectory());
            p->settings->save();
        }
        // The threads under way: the decode and the walk have begun.
        std::this_thread::sleep_for (std::chrono::milliseconds (3));
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        p.reset();
        const auto end = std::chrono::steady_clock::now();
        deletionsMs.push_back (std::chrono::duration<double, std::milli> (end - start).count());
    }
    benchfigures::worstAndMedian (state, std::move (deletionsMs));
}
} // namespace

static void BM_DeleteBusyInstance (benchmark::State& state) { deleteBusyInstance (state, false); }
static void BM_DeleteBusyInstanceLockHeldElsewhere (benchmark::State& state) { deleteBusyInstance (state, true); }
BENCHMARK (BM_DeleteBusyInstance)->Iterations (100)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_DeleteBusyInstanceLockHeldElsewhere)->Iterations (10)->Unit (benchmark::kMillisecond);
