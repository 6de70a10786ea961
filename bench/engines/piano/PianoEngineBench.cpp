// Benchmarks of the piano engine with and without string resonance.
#include <benchmark/benchmark.h>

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
} // namespace

BENCHMARK (BM_PianoEngineRender)
    ->ArgNames ({ "voices", "strings" })
    ->ArgsProduct ({ { 32, 64, 128 }, { 0, 1 } })
    ->Unit (benchmark::kMicrosecond);
