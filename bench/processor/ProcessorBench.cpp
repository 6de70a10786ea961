// Benchmarks of the audio callback on whole programs, the master chain and the push.
#include "engines/dsp/Shortcuts.h"
#include "processor/PluginProcessor.h"
#include "support/AllocationProbe.h"
#include "support/PlainValue.h"
#include "support/TempHome.h"
#include "support/TonePiano.h"

#include <benchmark/benchmark.h>

#include <chrono>

// The audio callback on whole programs, as percent of one core at 48 kHz for blocks
// of 256 samples (and, for the worst case and the resting instance, of 1024 beside
// them), and the allocations it makes once running (there must be none).
namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

struct Bench
{
    testsupport::TempHome home;
    std::unique_ptr<CorradoProcessor> p = std::make_unique<CorradoProcessor>();
    int block = kBlock;
    juce::AudioBuffer<float> buffer { 2, kBlock };

    void setBlock (int n)
    {
        block = n;
        buffer.setSize (2, n);
    }

    void set (const juce::String& id, float v)
    {
        testsupport::setPlain (p->apvts, id, v);
    }

    void run (juce::MidiBuffer& midi)
    {
        p->processBlock (buffer, midi);
        midi.clear();
    }

    void play (std::initializer_list<int> keys)
    {
        juce::MidiBuffer midi;
        for (int k : keys)
            midi.addEvent (juce::MidiMessage::noteOn (1, k, (juce::uint8) 100), 0);
        run (midi);
    }

    void settle (int blocks)
    {
        juce::MidiBuffer midi;
        for (int i = 0; i < blocks; ++i)
            run (midi);
    }
};

void report (benchmark::State& state, long allocations, int block = kBlock)
{
    const double audioSeconds = (double) state.iterations() * block / kRate;
    state.counters["core%"] = benchmark::Counter (audioSeconds / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs"] = (double) allocations;
}

void typicalProgram (Bench& b)
{
    b.set ("pianoOn", 0.0f);
    b.set ("organOn", 1.0f);
    b.set ("synthOn", 1.0f);
    b.set ("organLayer", 1.0f);
    b.set ("rotOn", 1.0f);
    b.set ("synthLayer", 1.0f);
    b.set ("synthLayer_B", 1.0f);
    b.set ("dlyOn_sA", 1.0f);
    b.set ("mod2On_sB", 1.0f);
    b.set ("revOn", 1.0f);
}

void worstCase (Bench& b)
{
    for (const char* s : { "pianoOn", "organOn", "synthOn", "rotOn", "revOn", "stringRes", "stringRes_B" })
        b.set (s, 1.0f);
    for (const char* id : { "pianoLayer", "pianoLayer_B", "organLayer", "organLayer_B", "synthLayer", "synthLayer_B", "synthLayer_C" })
        b.set (id, 1.0f);
    for (int set = 0; set < 7; ++set)
    {
        const juce::String suffix = CorradoProcessor::fxSuffix (set);
        for (const char* fx : { "mod1On", "mod2On", "dlyOn", "compOn" })
            b.set (fx + suffix, 1.0f);
        b.set ("ampType" + suffix, 1.0f);
        b.set ("bass" + suffix, 3.0f);
        b.set ("treble" + suffix, -3.0f);
    }
    for (const char* id : { "unison", "unison_B", "unison_C" })
        b.set (id, 3.0f);
    b.set ("revType", 0.0f);
    b.set ("pianoTimbre", 2.0f);
    b.set ("pianoTimbre_B", 3.0f);
    for (int l = 0; l < 2; ++l)
    {
        juce::ScopedLock sl (b.p->pathsLock);
        const juce::SpinLock::ScopedLockType pl (b.p->pianoLock);
        b.p->pendingPianos[l] = std::shared_ptr<PianoData> (testsupport::makeKeyboardPiano (21, 108, 2, true, 22050, 4));
        b.p->publishedCount.fetch_add (1);
    }
}

// The block length is the benchmark's argument.
template <void (*Program) (Bench&)>
void BM_ProcessBlock (benchmark::State& state)
{
    Bench b;
    b.setBlock ((int) state.range (0));
    b.p->prepareToPlay (kRate, b.block);
    Program (b);
    b.settle (4);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
    b.run (midi);
    b.play ({ 48, 55, 60, 64, 67, 71, 74, 79 });
    b.settle (20);
    long allocations = 0;
    for (auto _ : state)
    {
        testsupport::AllocationProbe probe;
        b.run (midi);
        allocations += probe.count();
    }
    report (state, allocations, b.block);
}

// The master chain alone, with reverb and limiter on and the bass gain moving every
// block. The push that rebuilds the EQ runs untimed here (it has its own benchmark
// below) but inside the allocation probe.
void BM_MasterChain (benchmark::State& state)
{
    Bench b;
    b.p->prepareToPlay (kRate, kBlock);
    b.set ("revOn", 1.0f);
    b.set ("revmix", 0.5f);
    b.settle (4);
    juce::Random random (1);
    auto& bass = b.p->effectiveValues[(size_t) b.p->indexOf ("bass")];
    long allocations = 0;
    int i = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < kBlock; ++s)
                b.buffer.setSample (c, s, random.nextFloat() * 0.5f - 0.25f);
        bass.store ((float) (i++ % 24) * 0.5f - 6.0f);
        testsupport::AllocationProbe probe;
        b.p->updateDsp();
        state.ResumeTiming();
        b.p->processMasterChain (b.buffer, kBlock);
        allocations += probe.count();
    }
    report (state, allocations);
}

// The parameter push of one block, with an EQ gain of the global and of a layer set
// moving every block.
void BM_Push (benchmark::State& state)
{
    Bench b;
    b.p->prepareToPlay (kRate, kBlock);
    b.settle (4);
    auto& bass = b.p->effectiveValues[(size_t) b.p->indexOf ("bass")];
    auto& treble = b.p->effectiveValues[(size_t) b.p->indexOf ("treble_sB")];
    long allocations = 0;
    int i = 0;
    for (auto _ : state)
    {
        bass.store ((float) (i % 24) * 0.5f - 6.0f);
        treble.store ((float) (i++ % 12) - 6.0f);
        testsupport::AllocationProbe probe;
        b.p->updateDsp();
        allocations += probe.count();
    }
    report (state, allocations);
}
void defaultProgram (Bench&) {}

// The organ layer as the goal reads: layer A, every drawbar out, the rotary speaker
// and the reverb on, the other sections off.
void organProgram (Bench& b)
{
    b.set ("pianoOn", 0.0f);
    b.set ("synthOn", 0.0f);
    b.set ("organOn", 1.0f);
    b.set ("organLayer", 1.0f);
    b.set ("rotOn", 1.0f);
    b.set ("revOn", 1.0f);
    for (int d = 1; d <= 9; ++d)
        b.set ("db" + juce::String (d), 8.0f);
}

void synthProgram (Bench& b)
{
    b.set ("pianoOn", 0.0f);
    b.set ("organOn", 0.0f);
    b.set ("synthOn", 1.0f);
    for (const char* id : { "synthLayer", "synthLayer_B", "dlyOn_sA", "mod2On_sB", "revOn" })
        b.set (id, 1.0f);
}

// Two processors with the same program and the same notes, one with the shortcuts
// and one on the straightforward paths, timed in turn block by block, so the machine's
// load falls on both alike. "core%" is the first, "ref core%" the second, "ratio" the
// one over the other; "peak dBFS" the loudest output sample of the timed blocks.
struct Pair
{
    Bench b[2];
    double busy[2] {};
    float peak = 0.0f;
    int block = kBlock;

    template <typename Program>
    explicit Pair (Program program, int blockLength = kBlock) : block (blockLength)
    {
        for (auto& one : b)
        {
            one.setBlock (block);
            one.p->prepareToPlay (kRate, block);
            program (one);
            one.settle (4);
        }
    }

    void run (juce::MidiBuffer& midi, bool timed)
    {
        for (int k = 0; k < 2; ++k)
        {
            shortcuts::setEnabled (k == 0);
            juce::MidiBuffer copy (midi);
            const auto t0 = std::chrono::steady_clock::now();
            b[k].p->processBlock (b[k].buffer, copy);
            if (timed)
                busy[k] += std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
        }
        shortcuts::setEnabled (true);
        if (timed)
            peak = std::max (peak, b[0].buffer.getMagnitude (0, block));
        midi.clear();
    }

    void settle (int blocks)
    {
        juce::MidiBuffer none;
        for (int i = 0; i < blocks; ++i)
            run (none, false);
    }

    // The timed blocks, then the counters.
    void time (benchmark::State& state)
    {
        juce::MidiBuffer none;
        for (auto _ : state)
            run (none, true);
        report (state);
    }

    void report (benchmark::State& state) const
    {
        const double audio = (double) state.iterations() * block / kRate;
        state.counters["core%"] = 100.0 * busy[0] / audio;
        state.counters["ref core%"] = 100.0 * busy[1] / audio;
        state.counters["ratio"] = busy[0] / busy[1];
        state.counters["peak dBFS"] = peak > 0.0f ? 20.0 * std::log10 (peak) : -999.0;
    }
};

// An idle instance: a chord played and released, then 30 s of nothing, so every tail
// has died away below -120 dBFS before the timing starts. The block length is the
// benchmark's argument.
template <void (*Program) (Bench&)>
void BM_Idle (benchmark::State& state)
{
    Pair pair (Program, (int) state.range (0));
    juce::MidiBuffer midi;
    for (int k : { 48, 55, 60, 64, 67 })
        midi.addEvent (juce::MidiMessage::noteOn (1, k, (juce::uint8) 100), 0);
    pair.run (midi, false);
    pair.settle (100);
    for (int k : { 48, 55, 60, 64, 67 })
        midi.addEvent (juce::MidiMessage::noteOff (1, k), 0);
    pair.run (midi, false);
    pair.settle ((int) (30.0 * kRate / pair.block));
    pair.time (state);
}

// Ten keys of a two-handed chord held at full drawbars (the organ benchmark's keys).
void BM_OrganLayer (benchmark::State& state)
{
    Pair pair (organProgram);
    juce::MidiBuffer midi;
    for (int i = 0; i < 10; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 41 + 4 * i, (juce::uint8) 100), 0);
    pair.run (midi, false);
    pair.settle (40);
    pair.time (state);
}

// The worst case of the benchmark above, as a pair; the block length is the argument.
void BM_WorstPair (benchmark::State& state)
{
    Pair pair (worstCase, (int) state.range (0));
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
    pair.run (midi, false);
    for (int k : { 48, 55, 60, 64, 67, 71, 74, 79 })
        midi.addEvent (juce::MidiMessage::noteOn (1, k, (juce::uint8) 100), 0);
    pair.run (midi, false);
    pair.settle (20);
    pair.time (state);
}
} // namespace

BENCHMARK_TEMPLATE (BM_Idle, defaultProgram)->Name ("ProcessBlock/idle/default")->Arg (256)->Arg (1024);
BENCHMARK_TEMPLATE (BM_Idle, organProgram)->Name ("ProcessBlock/idle/organ")->Arg (256)->Arg (1024);
BENCHMARK_TEMPLATE (BM_Idle, synthProgram)->Name ("ProcessBlock/idle/synth")->Arg (256)->Arg (1024);
BENCHMARK_TEMPLATE (BM_Idle, worstCase)->Name ("ProcessBlock/idle/worst")->Arg (256)->Arg (1024);
BENCHMARK (BM_OrganLayer)->Name ("ProcessBlock/organLayer");
BENCHMARK (BM_WorstPair)->Name ("ProcessBlock/worstPair")->Arg (256)->Arg (1024);
BENCHMARK_TEMPLATE (BM_ProcessBlock, typicalProgram)->Name ("ProcessBlock/typical")->Arg (256);
BENCHMARK_TEMPLATE (BM_ProcessBlock, worstCase)->Name ("ProcessBlock/worst")->Arg (256)->Arg (1024);
BENCHMARK (BM_MasterChain)->Name ("ProcessBlock/masterChain");
BENCHMARK (BM_Push)->Name ("ProcessBlock/push");
