// Benchmarks of the audio callback on whole programs, the master chain and the push.
#include "processor/PluginProcessor.h"
#include "support/AllocationProbe.h"
#include "support/TempHome.h"
#include "support/TonePiano.h"

#include <benchmark/benchmark.h>

// The audio callback on whole programs, as percent of one core at 48 kHz for blocks
// of 256 samples, and the allocations it makes once running (there must be none).
namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

struct Bench
{
    testsupport::TempHome home;
    std::unique_ptr<CorradoProcessor> p = std::make_unique<CorradoProcessor>();
    juce::AudioBuffer<float> buffer { 2, kBlock };

    void set (const juce::String& id, float v)
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (p->apvts.getParameter (id));
        param->setValueNotifyingHost (param->convertTo0to1 (v));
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

void report (benchmark::State& state, long allocations)
{
    const double audioSeconds = (double) state.iterations() * kBlock / kRate;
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

template <void (*Program) (Bench&)>
void BM_ProcessBlock (benchmark::State& state)
{
    Bench b;
    b.p->prepareToPlay (kRate, kBlock);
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
    report (state, allocations);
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
} // namespace

BENCHMARK_TEMPLATE (BM_ProcessBlock, typicalProgram)->Name ("ProcessBlock/typical");
BENCHMARK_TEMPLATE (BM_ProcessBlock, worstCase)->Name ("ProcessBlock/worst");
BENCHMARK (BM_MasterChain)->Name ("ProcessBlock/masterChain");
BENCHMARK (BM_Push)->Name ("ProcessBlock/push");
