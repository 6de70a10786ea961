// A drone-pad folder beside a pad file of 1 GB (an MP3 that does not state its length, the
// worst case: nothing but a walk through it tells its length), with a second file for the
// same key so that the scan opens the large one to choose between them. In milliseconds
// on the calling thread (the message thread in use): opening the large file, scanning the
// folder, building a processor whose pad folder it is (goal for both under 100 ms), and
// destroying a processor while its disk thread walks the large file. The folder is made
// at run time in the temporary folder and deleted at the end; with less than 3 GB free
// there the benchmarks are skipped. Last, a pad that plays beside the walk of a long file
// of its own (64 MB), read in real time as the audio thread reads it.
#include "engines/pads/PadSetScan.h"
#include "engines/pads/PadStream.h"
#include "files/SndfileFormat.h"
#include "processor/PluginProcessor.h"
#include "processor/SettingsFile.h"
#include "support/PadFiles.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{
double msSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

// The folder, made once for every benchmark here.
struct LongPadFolder
{
    LongPadFolder()
    {
        if (tmp.folder().getBytesFreeOnVolume() < (juce::int64) 3 << 30)
            return;
        made = testsupport::writeLongMp3 (tmp.file ("C soft.mp3"), (juce::int64) 1 << 30, false) > 0
            && testsupport::writeLongMp3 (tmp.file ("C.mp3"), 1, false) > 0;
    }
    static LongPadFolder& get()
    {
        static LongPadFolder folder;
        return folder;
    }
    juce::File large() const { return tmp.file ("C soft.mp3"); }

    testsupport::TempFolder tmp;
    bool made = false;
};

bool ready (benchmark::State& state)
{
    if (LongPadFolder::get().made)
        return true;
    state.SkipWithError ("no room for a pad file of 1 GB in the temporary folder");
    return false;
}

// A processor over a fresh user folder whose settings name the pad folder.
struct Instrument
{
    Instrument()
    {
        tvlsettings::shared()->setValue ("padFolder", LongPadFolder::get().tmp.folder().getFullPathName());
        tvlsettings::shared()->saveIfNeeded();
    }
    testsupport::TempHome home;
};
} // namespace

static void BM_LongPadOpen (benchmark::State& state)
{
    if (! ready (state))
        return;
    juce::AudioFormatManager formats;
    registerPadFormats (formats);
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (LongPadFolder::get().large()));
        state.SetIterationTime (msSince (start) / 1000.0);
        if (reader == nullptr)
            state.SkipWithError ("the large pad did not open");
    }
}
BENCHMARK (BM_LongPadOpen)->Name ("LongPad/open")->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);

static void BM_LongPadScan (benchmark::State& state)
{
    if (! ready (state))
        return;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto info = palisade::scanPadSet (LongPadFolder::get().tmp.folder());
        state.SetIterationTime (msSince (start) / 1000.0);
        if (info.files[0] != LongPadFolder::get().large().getFullPathName())
            state.SkipWithError ("the scan did not choose the large pad");
    }
}
BENCHMARK (BM_LongPadScan)->Name ("LongPad/scanPadSet")->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);

static void BM_LongPadProcessor (benchmark::State& state)
{
    if (! ready (state))
        return;
    juce::ScopedJuceInitialiser_GUI framework;
    Instrument instrument;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        auto processor = std::make_unique<CorradoProcessor>();
        state.SetIterationTime (msSince (start) / 1000.0);
        if (processor->dronePad.padSet.files[0] != LongPadFolder::get().large().getFullPathName())
            state.SkipWithError ("the processor did not take the pad folder");
    }
}
BENCHMARK (BM_LongPadProcessor)->Name ("LongPad/constructProcessor")->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);

static void BM_LongPadProcessorDestroyedWhileWalking (benchmark::State& state)
{
    if (! ready (state))
        return;
    juce::ScopedJuceInitialiser_GUI framework;
    Instrument instrument;
    for (auto _ : state)
    {
        auto processor = std::make_unique<CorradoProcessor>();
        processor->dronePad.start();
        // Well into the walk of the 1 GB file (it takes seconds).
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        const auto start = std::chrono::steady_clock::now();
        processor.reset();
        state.SetIterationTime (msSince (start) / 1000.0);
    }
}
BENCHMARK (BM_LongPadProcessorDestroyedWhileWalking)->Name ("LongPad/destroyProcessorWhileItsPadWalks")->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);

// The disk thread's slices while a stream walks the 1 GB file that states no length (to
// learn it, then to find its random start): each is meant to last 10 ms at most. Counters
// in ms: the longest walk slice and the mean one (the first, the open, and the last, the
// first fill of the ring once the walk is over, left out), and that first fill.
static void BM_LongPadWalkSlices (benchmark::State& state)
{
    if (! ready (state))
        return;
    juce::AudioFormatManager formats;
    registerPadFormats (formats);
    double worst = 0.0, total = 0.0, fill = 0.0;
    juce::int64 slices = 0;
    for (auto _ : state)
    {
        palisade::PadStream stream (formats);
        palisade::PadStream::Request request;
        request.path = LongPadFolder::get().large().getFullPathName();
        const int g = stream.postRequest (request);
        const auto began = std::chrono::steady_clock::now();
        stream.useTimeSlice();
        std::vector<double> times;
        while (stream.getReadyGeneration() != g && stream.getFailedGeneration() != g && msSince (began) < 120000.0)
        {
            const auto start = std::chrono::steady_clock::now();
            stream.useTimeSlice();
            times.push_back (msSince (start));
        }
        state.SetIterationTime (msSince (began) / 1000.0);
        if (stream.getReadyGeneration() != g || times.empty())
        {
            state.SkipWithError ("the large pad did not become ready");
            return;
        }
        fill = std::max (fill, times.back());
        times.pop_back();
        for (const double ms : times)
        {
            worst = std::max (worst, ms);
            total += ms;
        }
        slices += (juce::int64) times.size();
    }
    state.counters["worst walk slice ms"] = worst;
    state.counters["mean walk slice ms"] = slices > 0 ? total / (double) slices : 0.0;
    state.counters["walk slices"] = (double) slices;
    state.counters["first fill ms"] = fill;
}
BENCHMARK (BM_LongPadWalkSlices)->Name ("LongPad/walkSlices")->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);

// A pad that streams on the disk thread beside the walk of a long MP3 (64 MB) that states
// no length: read as the audio thread reads it, a block of 512 frames every 512 frames'
// time at 48 kHz, from when it is ready until the walk has ended. Goal: "short blocks" 0
// (no block of the pad comes short: it never runs dry); "least held ms" is the least audio
// the pad held for the reader over the walk, "walk s" how long the walk lasted.
static void BM_PadBesideALongWalk (benchmark::State& state)
{
    testsupport::TempFolder tmp;
    testsupport::writeSinePad (tmp.file ("C.wav"), 48000.0, 48000 * 4, 440.0, 0.5f);
    const auto mp3 = tmp.file ("unstated.mp3");
    if (testsupport::writeLongMp3 (mp3, 64 << 20, false) <= 0)
    {
        state.SkipWithError ("the long pad could not be written");
        return;
    }
    juce::AudioFormatManager formats;
    registerPadFormats (formats);
    double shortBlocks = 0.0, blocks = 0.0, leastHeld = 1.0e9, walkSeconds = 0.0;
    for (auto _ : state)
    {
        juce::TimeSliceThread thread ("Tavolin pad disk");
        palisade::PadStream playing (formats), walking (formats);
        thread.addTimeSliceClient (&playing);
        thread.addTimeSliceClient (&walking);
        thread.startThread (juce::Thread::Priority::high);

        palisade::PadStream::Request pad;
        pad.path = tmp.file ("C.wav").getFullPathName();
        pad.startFrame = 0;
        const int g = playing.postRequest (pad, &thread);
        const auto began = std::chrono::steady_clock::now();
        while (playing.getNumReady() < palisade::PadStream::kRingFrames / 2 && msSince (began) < 60000.0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        palisade::PadStream::Request walk;
        walk.path = mp3.getFullPathName();
        walk.startFrame = -1;
        const int w = walking.postRequest (walk, &thread);
        std::vector<float> l (512), r (512);
        const auto walkBegan = std::chrono::steady_clock::now();
        auto next = walkBegan;
        while (playing.getReadyGeneration() == g && walking.getReadyGeneration() != w
               && walking.getFailedGeneration() != w && msSince (walkBegan) < 600000.0)
        {
            next += std::chrono::microseconds (512 * 1000000 / 48000);
            std::this_thread::sleep_until (next);
            leastHeld = std::min (leastHeld, playing.getNumReady() * 1000.0 / 48000.0);
            ++blocks;
            if (playing.read (l.data(), r.data(), 512) < 512)
                ++shortBlocks;
        }
        walkSeconds = std::max (walkSeconds, msSince (walkBegan) / 1000.0);
        state.SetIterationTime (msSince (walkBegan) / 1000.0);
        const bool walked = walking.getReadyGeneration() == w;
        thread.stopThread (4000);
        thread.removeTimeSliceClient (&walking);
        thread.removeTimeSliceClient (&playing);
        if (playing.getReadyGeneration() != g || ! walked)
        {
            state.SkipWithError ("the pad or the walk did not become ready");
            return;
        }
    }
    state.counters["short blocks"] = shortBlocks;
    state.counters["blocks"] = blocks;
    state.counters["least held ms"] = leastHeld;
    state.counters["walk s"] = walkSeconds;
}
BENCHMARK (BM_PadBesideALongWalk)->Name ("LongPad/padBesideALongWalk")->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (1);
