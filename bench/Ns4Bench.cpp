#include <benchmark/benchmark.h>

#include "ns4/Ns4Program.h"
#include "ns4/Ns4Tables.h"
#include "support/Ns4ImageWriter.h"

#include <random>
#include <vector>

// NS4 programs: decoding one image and reading every field instance by name, with
// its text, as the import and the dump tool do. "images/s" is the goal's unit.
namespace
{
std::vector<std::vector<std::uint8_t>> randomImages (int count)
{
    std::mt19937 random (7);
    std::vector<std::vector<std::uint8_t>> images;
    for (int n = 0; n < count; ++n)
    {
        testsupport::Ns4ImageWriter w;
        for (size_t b = 48; b < w.bytes.size(); ++b)
            w.bytes[b] = (std::uint8_t) random();
        images.push_back (w.bytes);
    }
    return images;
}

void decodeAndReadEveryField (benchmark::State& state)
{
    const auto images = randomImages (64);
    size_t next = 0;
    std::int64_t reads = 0;
    for (auto _ : state)
    {
        const auto& image = images[next++ % images.size()];
        const ns4::Program program (image.data(), image.size());
        for (const auto& f : ns4gen::fields)
            for (int k = 0; k < f.instances; ++k)
            {
                auto t = program.text (f.section, f.name, k);
                benchmark::DoNotOptimize (t);
                benchmark::DoNotOptimize (program.raw (f.section, f.name, k));
                ++reads;
            }
    }
    state.counters["images/s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    state.counters["fields/image"] = (double) reads / (double) state.iterations();
}
BENCHMARK (decodeAndReadEveryField)->Unit (benchmark::kMicrosecond);
} // namespace
