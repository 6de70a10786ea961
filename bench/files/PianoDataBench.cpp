// Loading a whole piano: decode throughput per worker count and peak memory.
//
//   tavolin_bench --benchmark_filter="PianoData|MachineScaling" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// BM_MachineScaling gives the machine's own ceiling beside the decode's speed-up: the
// same amount of work per thread at 1, 4 and 12 threads, "speedup" over 1 thread.
//
// Counters: "MB/s" file data decoded per second (from the start of the load until the
// workers are joined, which is when the load asks its cancel test the last time),
// "MB/s/worker", "speedup" over the mean 1-worker figure, "load_MB/s" for the whole
// load including the tuning analysis, and "peak/budget": the peak resident memory the
// load added, over the decoded samples plus the mapped file (goal: at most 1.10).
// "machine load" is the one-minute load average when the run ends (Linux), since the
// speed-up only means something beside how busy the other cores were.

#include <benchmark/benchmark.h>

#include "files/PianoData.h"
#include "support/NpnoWriter.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
 #include <malloc.h>
 #include <sys/mman.h>
#endif

namespace
{
using Clock = std::chrono::steady_clock;

struct BenchPiano
{
    juce::File file;
    std::uint64_t fileBytes = 0;
    std::uint64_t decodedBytes = 0; // int16 samples of every stroke and channel

    ~BenchPiano() { file.deleteFile(); }
};

void make (BenchPiano& p);

// 30 zones of 10 strokes (five layers and five releases), stereo, 16-bit residuals of
// first-order prediction in 1022-word blocks, 340 blocks per stroke: 208 MB of strokes.
const BenchPiano& benchPiano()
{
    static BenchPiano piano;
    static const bool made = (make (piano), true);
    (void) made;
    return piano;
}

void make (BenchPiano& p)
{
    {
        p.file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("tavolin-bench-piano-" + juce::String (juce::Time::currentTimeMillis()) + ".npno");

        testsupport::NpnoWriter w;
        w.channels = 2;
        const int words = w.blockWords();
        const int zones = 30, perZone = 10, blocks = 340;
        const auto frames = (std::size_t) (blocks * testsupport::NpnoWriter::framesPerBlock (2, words, 16));

        for (int z = 0; z < zones; ++z)
        {
            w.setZone (20 + 3 * z, 4 * z, 4 * z + 3);
            w.keyCounts[(size_t) (4 * z)] = (std::uint16_t) perZone;
        }

        std::uint32_t x = 12345;
        for (int s = 0; s < zones * perZone; ++s)
        {
            // A decaying tone with noise: residuals of every size up to 16 bits.
            std::vector<std::vector<std::int32_t>> samples (2, std::vector<std::int32_t> (frames));
            for (std::size_t n = 0; n < frames; ++n)
            {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                const double env = 20000.0 * std::exp (-(double) n / 60000.0);
                const double tone = env * std::sin ((double) n * 0.01 * (1 + s % 7));
                samples[0][n] = (std::int32_t) tone + (std::int32_t) (x % 2001) - 1000;
                samples[1][n] = (std::int32_t) (0.8 * tone) + (std::int32_t) ((x >> 11) % 2001) - 1000;
            }
            auto stroke = testsupport::NpnoWriter::coded (2, words, samples, { { 16, 1 } });
            stroke.kindByte = (s % perZone) < 5 ? 0 : 2;
            stroke.attenuationByte = (s % 5) * 30;
            w.strokes.push_back (std::move (stroke));
            p.decodedBytes += 2 * 2 * frames;
        }

        for (const auto& s : w.strokes)
            p.fileBytes += s.data.size();

        w.writeTo (p.file);
        w = {};
    }
   #if defined(__linux__)
    malloc_trim (0);
   #endif
}

// Resident memory in bytes, and its peak since the last reset, from the kernel.
std::int64_t statusField (const char* field)
{
    std::ifstream in ("/proc/self/status");
    std::string line;
    while (std::getline (in, line))
        if (line.rfind (field, 0) == 0)
            return std::stoll (line.substr (std::strlen (field))) * 1024;
    return -1;
}

double loadAverage()
{
    std::ifstream in ("/proc/loadavg");
    double oneMinute = -1.0;
    in >> oneMinute;
    return oneMinute;
}

void resetPeak()
{
    std::ofstream ("/proc/self/clear_refs") << "5";
}

// Mean 1-worker throughput over the repetitions run so far (they run before the others).
double oneWorkerSum = 0.0;
int oneWorkerRuns = 0;

void BM_PianoDataLoad (benchmark::State& state)
{
    const auto& piano = benchPiano();
    PianoData::LoadOptions options;
    options.logicalCpus = (int) state.range (0);
    int started = 0;
    options.workersStarted = &started;

    double decodeSeconds = 0.0, loadSeconds = 0.0, peakRatio = 0.0;

    for (auto _ : state)
    {
       #if defined(__linux__)
        malloc_trim (0);
       #endif
        const auto before = statusField ("VmRSS:");
        resetPeak();

        std::atomic<float> progress { 0.0f };
        juce::String error;
        auto lastPoll = Clock::now();
        const auto start = Clock::now();
        auto result = PianoData::load (piano.file, progress, [&] { lastPoll = Clock::now(); return false; }, error, options);
        const auto end = Clock::now();

        if (result == nullptr)
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }

        const auto peak = statusField ("VmHWM:");
        decodeSeconds += std::chrono::duration<double> (lastPoll - start).count();
        loadSeconds += std::chrono::duration<double> (end - start).count();
        if (before >= 0 && peak >= 0)
            peakRatio = std::max (peakRatio, (double) (peak - before) / (double) (piano.decodedBytes + piano.fileBytes));

        state.PauseTiming();
        result.reset();
        state.ResumeTiming();
    }

    const double iterations = (double) state.iterations();
    const double mbs = (double) piano.fileBytes / 1e6 / (decodeSeconds / iterations);
    if (state.range (0) == 1)
    {
        oneWorkerSum += mbs;
        ++oneWorkerRuns;
    }
    const double oneWorkerMBs = oneWorkerRuns > 0 ? oneWorkerSum / oneWorkerRuns : 0.0;

    state.counters["MB/s"] = mbs;
    state.counters["MB/s/worker"] = mbs / std::max (started, 1);
    state.counters["workers"] = started;
    state.counters["speedup"] = oneWorkerMBs > 0.0 ? mbs / oneWorkerMBs : 0.0;
    state.counters["load_MB/s"] = (double) piano.fileBytes / 1e6 / (loadSeconds / iterations);
    state.counters["file_MB"] = (double) piano.fileBytes / 1e6;
    state.counters["peak/budget"] = peakRatio;
    state.counters["machine load"] = loadAverage();
}

// The machine's own scaling, for reading the decode's beside it: every thread does the
// same fixed work and the wall time of the slowest is taken. Kinds: 0 compute (a chain
// of multiply-adds in registers), 1 memory (reads a 64 MB buffer of its own and writes
// another), 2 fresh pages (allocates 64 MB, writes every page once, frees it: what the
// decode's destination costs the kernel), 3 the same with the pages populated by one
// call first, 4 the same in huge pages where the kernel grants them.
double scalingOneThread[5] {};

void machineWork (int kind, std::vector<char>& from, std::vector<char>& to, double& sink)
{
    constexpr std::size_t bytes = std::size_t (64) << 20;
    if (kind == 0)
    {
        double a = 1.0, b = 1.0, c = 1.0, d = 1.0;
        for (int i = 0; i < 40'000'000; ++i)
        {
            a = a * 0.9999999 + 1e-7;
            b = b * 0.9999998 + 2e-7;
            c = c * 0.9999997 + 3e-7;
            d = d * 0.9999996 + 4e-7;
            benchmark::DoNotOptimize (a);
            benchmark::DoNotOptimize (b);
            benchmark::DoNotOptimize (c);
            benchmark::DoNotOptimize (d);
        }
        sink += a + b + c + d;
    }
    else if (kind == 1)
    {
        for (int pass = 0; pass < 4; ++pass)
            std::memcpy (to.data(), from.data(), bytes);
        sink += to[(std::size_t) sink % bytes];
    }
    else
    {
        for (int pass = 0; pass < 2; ++pass)
        {
            auto* p = static_cast<char*> (std::malloc (bytes));
            if (p == nullptr)
                return;
           #if defined(__linux__) && defined(MADV_POPULATE_WRITE) && defined(MADV_HUGEPAGE)
            void* const pages = (void*) (((std::uintptr_t) p + 4095) & ~(std::uintptr_t) 4095);
            if (kind == 3)
                madvise (pages, bytes - 8192, MADV_POPULATE_WRITE);
            if (kind == 4)
                madvise (pages, bytes - 8192, MADV_HUGEPAGE);
           #endif
            for (std::size_t n = 0; n < bytes; n += 4096)
                p[n] = (char) n;
            sink += p[4096 * 7];
            std::free (p);
        }
    }
}

// args: kind (0 compute, 1 memory, 2 fresh pages, 3 populated, 4 huge pages), threads
void BM_MachineScaling (benchmark::State& state)
{
    const int kind = (int) state.range (0);
    const int threads = (int) state.range (1);
    constexpr std::size_t bytes = std::size_t (64) << 20;
    std::vector<std::vector<char>> from ((std::size_t) threads), to ((std::size_t) threads);
    if (kind == 1)
        for (int t = 0; t < threads; ++t)
        {
            from[(size_t) t].assign (bytes, (char) t);
            to[(size_t) t].assign (bytes, 0);
        }

    std::vector<double> sinks ((std::size_t) threads);
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back ([&, t] { machineWork (kind, from[(size_t) t], to[(size_t) t], sinks[(size_t) t]); });
        for (auto& t : pool)
            t.join();
        seconds += std::chrono::duration<double> (Clock::now() - start).count();
    }
    benchmark::DoNotOptimize (sinks.data());

    const double perRun = seconds / (double) state.iterations();
    if (threads == 1)
        scalingOneThread[kind] = perRun;
    // Work done is threads times one thread's, so the speed-up is threads * t1 / tN.
    state.counters["speedup"] = scalingOneThread[kind] > 0.0 ? threads * scalingOneThread[kind] / perRun : 0.0;
    state.counters["machine load"] = loadAverage();
}
} // namespace

BENCHMARK (BM_MachineScaling)
    ->ArgNames ({ "kind", "threads" })
    ->ArgsProduct ({ { 0, 1, 2, 3, 4 }, { 1, 4, 12 } })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations (3);
BENCHMARK (BM_PianoDataLoad)->Arg (1)->Arg (4)->Arg (12)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
