// Benchmarks of the piano engine with and without string resonance.
#include <benchmark/benchmark.h>

#include "engines/dsp/Shortcuts.h"
#include "engines/piano/PianoEngine.h"
#include "support/TonePiano.h"

#include <chrono>
#include <memory>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

// A stereo piano of looping two-second tones, a zone per three keys, with a
// pedal-down set: about the shape of a real library.
const PianoData& benchPiano()
{
    static const auto piano = testsupport::makeKeyboardPiano (21, 108, 2, true, 88200, 3);
    return *piano;
}

// args: sustained voices, string resonance (0/1)
void BM_PianoEngineRender (benchmark::State& state)
{
    const int voices = (int) state.range (0);
    const bool strings = state.range (1) != 0;

    auto engine = std::make_unique<PianoEngine>();
    engine->prepare (kRate);
    engine->setPiano (&benchPiano());
    engine->stringRes = strings;
    engine->unison = 1; // two voices per key, so 128 voices fit on the keyboard
    if (strings)
        engine->setPedal (1.0f, true); // every string free
    for (int k = 0; k < voices / 2; ++k)
        engine->noteOn (30 + k, 100);

    float left[kBlock], right[kBlock];
    double busy = 0.0; // seconds spent rendering
    for (auto _ : state)
    {
        std::fill (left, left + kBlock, 0.0f);
        std::fill (right, right + kBlock, 0.0f);
        const auto t0 = std::chrono::steady_clock::now();
        engine->render (left, right, kBlock);
        busy += std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize (left);
        benchmark::DoNotOptimize (right);
    }

    int sounding = 0;
    for (const auto& v : engine->voices)
        sounding += v.active ? 1 : 0;
    if (sounding != voices)
        state.SkipWithError ("voices ended during the run");

    // Percent of one core: time spent per second of audio rendered.
    const double audio = (double) state.iterations() * kBlock / kRate;
    state.counters["core%"] = 100.0 * busy / audio;
    state.counters["core%/voice"] = 100.0 * busy / audio / voices;
    state.counters["voices"] = voices;
}
// The string resonance alone, per piano layer: three engines play the same 128 voices
// under the full pedal (every string free), one with the resonance and the engines'
// shortcuts, one with the resonance on the straightforward path, one without it; the
// resonance costs the difference. The three are timed in turn, block by block, so the
// machine's load falls on all of them alike.
void BM_StringResonance (benchmark::State& state)
{
    std::unique_ptr<PianoEngine> engines[3];
    for (int e = 0; e < 3; ++e)
    {
        engines[e] = std::make_unique<PianoEngine>();
        engines[e]->prepare (kRate);
        engines[e]->setPiano (&benchPiano());
        engines[e]->stringRes = e < 2;
        engines[e]->unison = 1;
        engines[e]->setPedal (1.0f, true);
        for (int k = 0; k < 64; ++k)
            engines[e]->noteOn (30 + k, 100);
    }

    float left[kBlock], right[kBlock];
    double busy[3] {};
    for (auto _ : state)
        for (int e = 0; e < 3; ++e)
        {
            shortcuts::setEnabled (e != 1);
            std::fill (left, left + kBlock, 0.0f);
            std::fill (right, right + kBlock, 0.0f);
            const auto t0 = std::chrono::steady_clock::now();
            engines[e]->render (left, right, kBlock);
            busy[e] += std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
            benchmark::DoNotOptimize (left);
            benchmark::DoNotOptimize (right);
        }
    shortcuts::setEnabled (true);

    const double audio = (double) state.iterations() * kBlock / kRate;
    state.counters["core%"] = 100.0 * (busy[0] - busy[2]) / audio;
    state.counters["ref core%"] = 100.0 * (busy[1] - busy[2]) / audio;
    state.counters["ratio"] = (busy[0] - busy[2]) / (busy[1] - busy[2]);
}
} // namespace

BENCHMARK (BM_StringResonance)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PianoEngineRender)
    ->ArgNames ({ "voices", "strings" })
    ->ArgsProduct ({ { 32, 64, 128 }, { 0, 1 } })
    ->Unit (benchmark::kMicrosecond);
