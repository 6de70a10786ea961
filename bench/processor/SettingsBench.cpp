// How long the settings file holds the window's thread: a save and a re-read as the window
// asks for them, with the folder lock free, with the writer busy writing, and with the lock
// held by another process; and the deletion of the file object with a change waiting.
#include "processor/SettingsFile.h"
#include "support/OtherWriter.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>

#include "WorstAndMedian.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

// "worst_ms" is the longest call of the run, "median_ms" the middle one, timed on the
// calling thread. Every call only hands its work to the file's writer (goal: the worst call
// under 1 ms). A deletion with a change waiting and the lock held elsewhere holds the
// thread at most for its hand-over (goal: under 100 ms).
// "worst_waits" and "worst_preempted" are the calling thread's own switches during the
// longest call: waits for something (a lock) and turns the system gave another thread. A
// worst call that waited for nothing but a core is the machine's load, not the file's.
namespace
{
// One timed call on the calling thread.
struct Timed
{
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    rusage before = now();

    static rusage now()
    {
        rusage r {};
        getrusage (RUSAGE_THREAD, &r);
        return r;
    }
};

struct Call
{
    double ms;
    long waits, preempted;
};

Call finish (const Timed& t)
{
    const auto end = std::chrono::steady_clock::now();
    const auto after = Timed::now();
    return { std::chrono::duration<double, std::milli> (end - t.start).count(), after.ru_nvcsw - t.before.ru_nvcsw,
             after.ru_nivcsw - t.before.ru_nivcsw };
}

void report (benchmark::State& state, const std::vector<Call>& calls)
{
    std::vector<double> ms;
    for (const auto& c : calls)
        ms.push_back (c.ms);
    benchfigures::worstAndMedian (state, std::move (ms));
    if (calls.empty())
        return;
    const auto worst = std::max_element (calls.begin(), calls.end(), [] (const Call& a, const Call& b) { return a.ms < b.ms; });
    state.counters["worst_waits"] = (double) worst->waits;
    state.counters["worst_preempted"] = (double) worst->preempted;
}

enum class Around
{
    lockFree,     // the writer is done before each call
    writerWriting, // each call follows the last at once: the writer is still writing
    lockHeld      // another process holds the folder lock throughout
};

juce::PropertiesFile::Options atOnce()
{
    auto options = tvlsettings::options();
    options.millisecondsBeforeSaving = -1;
    return options;
}

// A file of the size a user's settings reach: some hundred favourites.
void fill (tvlsettings::SettingsFile& settings)
{
    juce::StringArray stars;
    for (int i = 0; i < 200; ++i)
        stars.add ("piano:Sound number " + juce::String (i));
    settings.setValue ("favourites", stars.joinIntoString ("\n"));
    settings.save();
}

void settingsCall (benchmark::State& state, Around around, bool reReadOnly)
{
    testsupport::TempHome home;
    if (! tvlsettings::file().getParentDirectory().createDirectory())
    {
        state.SkipWithError ("no user folder");
        return;
    }
    std::vector<Call> calls;
    {
        tvlsettings::SettingsFile settings (tvlsettings::file(), atOnce());
        fill (settings);
        if (! settings.waitForWriter() || settings.needsToBeSaved())
        {
            state.SkipWithError ("the first save failed");
            return;
        }
        testsupport::OtherWriter other (tvlsettings::file().getParentDirectory());
        if (around != Around::lockHeld)
            other.release();
        else if (! other.holds)
        {
            state.SkipWithError ("the lock could not be held");
            return;
        }

        int n = 0;
        for (auto _ : state)
        {
            if (around == Around::lockFree)
            {
                state.PauseTiming();
                settings.waitForWriter();
                state.ResumeTiming();
            }
            const Timed call;
            if (reReadOnly)
                settings.reload();
            else
                tvlsettings::update (settings, [n] (juce::PropertySet& s) { s.setValue ("skin", n % 3); });
            calls.push_back (finish (call));
            ++n;
        }
        other.release();
        settings.flush();
    }
    report (state, calls);
}

// The last object of the file goes (the last instance deleted) with a change handed over
// while another process holds the lock.
void deletion (benchmark::State& state)
{
    testsupport::TempHome home;
    if (! tvlsettings::file().getParentDirectory().createDirectory())
    {
        state.SkipWithError ("no user folder");
        return;
    }
    std::vector<Call> calls;
    int n = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::optional<testsupport::OtherWriter> other (std::in_place, tvlsettings::file().getParentDirectory());
        auto settings = std::make_unique<tvlsettings::SettingsFile> (tvlsettings::file(), atOnce());
        tvlsettings::setSkin (*settings, n++ % 3);
        state.ResumeTiming();
        const Timed call;
        settings.reset();
        const auto done = finish (call);
        state.PauseTiming();
        calls.push_back (done);
        other.reset();
        tvlsettings::waitForLeftWriters();
        state.ResumeTiming();
    }
    report (state, calls);
}
} // namespace

static void BM_SettingsSaveLockFree (benchmark::State& state) { settingsCall (state, Around::lockFree, false); }
static void BM_SettingsSaveWriterWriting (benchmark::State& state) { settingsCall (state, Around::writerWriting, false); }
static void BM_SettingsSaveLockHeldElsewhere (benchmark::State& state) { settingsCall (state, Around::lockHeld, false); }
static void BM_SettingsReloadLockFree (benchmark::State& state) { settingsCall (state, Around::lockFree, true); }
static void BM_SettingsReloadWriterWriting (benchmark::State& state) { settingsCall (state, Around::writerWriting, true); }
static void BM_SettingsReloadLockHeldElsewhere (benchmark::State& state) { settingsCall (state, Around::lockHeld, true); }
static void BM_SettingsDeletionLockHeldElsewhere (benchmark::State& state) { deletion (state); }
BENCHMARK (BM_SettingsSaveLockFree)->Iterations (200)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SettingsSaveWriterWriting)->Iterations (200)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SettingsSaveLockHeldElsewhere)->Iterations (200)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SettingsReloadLockFree)->Iterations (200)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SettingsReloadWriterWriting)->Iterations (200)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SettingsReloadLockHeldElsewhere)->Iterations (200)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SettingsDeletionLockHeldElsewhere)->Iterations (20)->Unit (benchmark::kMillisecond);
