// Benchmarks of loading a sample instrument and mapping damaged zones.
#include <benchmark/benchmark.h>

#include "files/NsmpFile.h"
#include "files/SampleData.h"
#include "support/NsmpWriter.h"

#include <cmath>

using namespace testsupport::nsmpw;

namespace
{
// A synthesized instrument of about 100 MB: stereo strokes of a noisy decaying tone,
// coded like a real recording (order-2 blocks of 1024 frames, about 12 bits each).
juce::File instrumentFile (std::uint32_t version)
{
    const auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("tavolin-bench-" + juce::String (version) + ".nsmp");
    if (f.existsAsFile() && f.getSize() > 99'000'000)
        return f;

    const size_t frames = 1 << 20;
    std::vector<std::int32_t> pcm[2] { std::vector<std::int32_t> (frames), std::vector<std::int32_t> (frames) };
    std::uint32_t seed = 1;
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
        {
            seed = seed * 1664525u + 1013904223u;
            const double t = double (i) / 44100.0;
            pcm[c][i] = std::int32_t (std::lround (12000.0 * std::exp (-t * 0.2) * std::sin (2.0 * M_PI * (220.0 + 110.0 * c) * t)
                                                   + double (int (seed >> 21) - 1024)));
        }
    StreamSpec spec;
    spec.coding = version / 100 == 4 ? Coding::words4 : Coding::samples4;
    spec.channels = 2;
    spec.framesPerBlock = 1024;
    const auto stream = encode (pcm, spec);

    std::vector<SectionSpec> sections { { "shdr", 1, hdrData ("Bench Strings") }, { "smap", 15, mapHead() } };
    size_t total = 0;
    for (std::uint32_t id = 1; total < 100'000'000; ++id)
    {
        StrokeFields fields;
        fields.id = id;
        fields.rootKey = 24 + id % 96;
        fields.hint = 2;
        sections.push_back ({ "sstk", 1, strokeData (fields, stream.bytes, 96) });
        total += sections.back().data.size();
    }
    const auto bytes = file (version, Layout::marker44, sections);
    f.replaceWithData (bytes.data(), bytes.size());
    return f;
}

void BM_SampleDataLoad (benchmark::State& state)
{
    const auto f = instrumentFile (std::uint32_t (state.range (0)));
    const auto megabytes = double (f.getSize()) / 1.0e6;
    for (auto _ : state)
    {
        std::atomic<float> progress { 0.0f };
        juce::String error;
        auto data = SampleData::load (f, progress, {}, error);
        if (data == nullptr)
        {
            state.SkipWithError (error.toRawUTF8());
            break;
        }
        benchmark::DoNotOptimize (data.get());
    }
    state.counters["MB/s"] = benchmark::Counter (megabytes, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

// Argument: the file version (generation 3 codes samples, generation 4 words).
BENCHMARK (BM_SampleDataLoad)->Arg (305)->Arg (405)->Unit (benchmark::kMillisecond)->UseRealTime();

namespace
{
// A damaged 4 MB zone map in which almost every byte starts a run of plausible
// records: the run search must stay linear in the map's size (MB/s of map data).
void BM_NsmpZonesDamagedMap (benchmark::State& state)
{
    auto map = mapHead();
    while (map.size() < 4'000'000)
    {
        append (map, record16 (60, 0, 127, 1, 0, 127));
        if (map.size() % 997 < 16)
            map.push_back (200); // breaks the run and shifts the alignment
    }
    Bytes stroke (49, 0);
    put32 (stroke, 0, 1);
    const auto image = file (405, Layout::marker44, { { "smap", 30, map }, { "sstk", 1, stroke } });
    const auto info = nsmp::readInfo (image.data(), image.size());
    for (auto _ : state)
        benchmark::DoNotOptimize (nsmp::readZones (image.data(), image.size(), info).size());
    state.counters["MB/s"] = benchmark::Counter (double (map.size()) / 1.0e6, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK (BM_NsmpZonesDamagedMap)->Unit (benchmark::kMillisecond);
