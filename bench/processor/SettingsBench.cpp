// How long a settings save holds the window's thread, with the folder lock free and with
// it held by another process.
#include "processor/SettingsFile.h"
#include "support/OtherWriter.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>

#include "WorstAndMedian.h"

#include <chrono>
#include <utility>
#include <vector>

// One change and save as the window makes it (re-read, set, save), timed on the calling
// thread: "worst_ms" is the longest call of the run, "median_ms" the middle one. With the
// lock free the call writes the file itself; with it held elsewhere it must only hand the
// save over (goal: the worst call under 5 ms beyond the write itself).
namespace
{
void settingsSave (benchmark::State& state, bool lockHeldElsewhere)
{
    testsupport::TempHome home;
    auto options = tvlsettings::options();
    options.millisecondsBeforeSaving = -1;
    if (! tvlsettings::file().getParentDirectory().createDirectory())
    {
        state.SkipWithError ("no user folder");
        return;
    }
    std::vector<double> callsMs;
    {
        tvlsettings::SettingsFile settings (tvlsettings::file(), options);
        // A file of the size a user's settings reach: some hundred favourites.
        juce::StringArray stars;
        for (int i = 0; i < 200; ++i)
            stars.add ("piano:Sound number " + juce::String (i));
        settings.setValue ("favourites", stars.joinIntoString ("\n"));
        if (! settings.save())
        {
            state.SkipWithError ("the first save failed");
            return;
        }
        testsupport::OtherWriter other (tvlsettings::file().getParentDirectory());
        if (! lockHeldElsewhere)
            other.release();
        else if (! other.holds)
        {
            state.SkipWithError ("the lock could not be held");
            return;
        }

        int n = 0;
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            const bool saved = tvlsettings::update (settings, [n] (juce::PropertySet& s) { s.setValue ("skin", n % 3); });
            const auto end = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize (saved);
            callsMs.push_back (std::chrono::duration<double, std::milli> (end - start).count());
            ++n;
        }
        other.release();
        settings.flush();
    }
    benchfigures::worstAndMedian (state, std::move (callsMs));
}
} // namespace

static void BM_SettingsSaveLockFree (benchmark::State& state) { settingsSave (state, false); }
static void BM_SettingsSaveLockHeldElsewhere (benchmark::State& state) { settingsSave (state, true); }
BENCHMARK (BM_SettingsSaveLockFree)->Iterations (200)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SettingsSaveLockHeldElsewhere)->Iterations (200)->Unit (benchmark::kMillisecond);
