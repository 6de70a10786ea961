#include <benchmark/benchmark.h>

#include "engines/PianoEngine.h"
#include "support/TonePiano.h"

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
    for (auto _ : state)
    {
        std::fill (left, left + kBlock, 0.0f);
        std::fill (right, right + kBlock, 0.0f);
        engine->render (left, right, kBlock);
        benchmark::DoNotOptimize (left);
        benchmark::DoNotOptimize (right);
    }

    int sounding = 0;
    for (const auto& v : engine->voices)
        sounding += v.active ? 1 : 0;
    if (sounding != voices)
        state.SkipWithError ("voices ended during the run");

    // Seconds of audio rendered, per 100: time / that = percent of one core.
    const double audio = (double) state.iterations() * kBlock / kRate;
    state.counters["core%"] = benchmark::Counter (audio / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["core%/voice"] =
        benchmark::Counter (audio * voices / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["voices"] = voices;
}
} // namespace

BENCHMARK (BM_PianoEngineRender)
    ->ArgNames ({ "voices", "strings" })
    ->ArgsProduct ({ { 32, 64, 128 }, { 0, 1 } })
    ->Unit (benchmark::kMicrosecond);
