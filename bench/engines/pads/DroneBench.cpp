// Benchmarks of the drone-pad streams and the drone output path.
#include <benchmark/benchmark.h>

#include "engines/pads/DronePad.h"
#include "engines/pads/PadStream.h"
#include "support/PadFiles.h"
#include "support/TempHome.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
bool waitFor (const std::function<bool()>& done, int ms = 10000)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > until)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}
} // namespace

// Stream throughput: host frames delivered per second of disk-thread time, with
// the reader draining the ring so the stream never pauses. Goal: >= 50 x real time.
static void BM_PadStreamThroughput (benchmark::State& state)
{
    const double fileRate = (double) state.range (0), hostRate = (double) state.range (1);
    testsupport::TempFolder tmp;
    const auto file = tmp.file ("C.wav");
    testsupport::writePadFile (file, fileRate, 2, (int) fileRate * 4, [=] (int ch, int i) {
        return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (220.0 + 110.0 * ch) * i / fileRate);
    }, 24);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    palisade::PadStream stream (formats);
    palisade::PadStream::Request request;
    request.path = file.getFullPathName();
    request.hostRate = hostRate;
    stream.postRequest (request);
    stream.useTimeSlice(); // open outside the timing

    std::vector<float> l (4096), r (4096);
    double frames = 0.0;
    for (auto _ : state)
    {
        stream.useTimeSlice();
        while (const int got = stream.read (l.data(), r.data(), 4096))
            frames += got;
    }
    state.counters["frames/s"] = benchmark::Counter (frames, benchmark::Counter::kIsRate);
    state.counters["xRealtime"] = benchmark::Counter (frames / hostRate, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_PadStreamThroughput)->Args ({ 44100, 44100 })->Args ({ 44100, 48000 })->Args ({ 48000, 48000 })->Args ({ 48000, 44100 })->Unit (benchmark::kMillisecond);

// The drone path of one audio block: PadEngine::process(512) with two sounding
// slots (a crossfade in progress), then the user's low and high cut. Goal: <= 1 %
// of one core at 48 kHz.
static void BM_DronePathBlock512 (benchmark::State& state)
{
    testsupport::TempFolder tmp;
    for (const char* name : { "A.wav", "B.wav" })
        testsupport::writePadFile (tmp.file (name), 48000.0, 2, 96000, [] (int ch, int i) {
            return 0.4f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (330.0 + 5.0 * ch) * i / 48000.0);
        }, 24);

    DronePad pad;
    pad.prepare (48000.0, 512);
    pad.setLowCut (80.0f);
    pad.setHighCut (9000.0f);
    const auto play = [&] (int slot, const char* name, float fade) {
        palisade::PadStream::Request request;
        request.path = tmp.file (name).getFullPathName();
        request.hostRate = 48000.0;
        palisade::PadCommand c;
        c.type = palisade::PadCommand::PlaySlot;
        c.slot = slot;
        c.generation = pad.engine.streams[(size_t) slot]->postRequest (request, &pad.engine.diskThread);
        c.serial = slot + 1;
        c.fadeSeconds = fade;
        pad.engine.post (c);
        waitFor ([&] { return pad.engine.streams[(size_t) slot]->getReadyGeneration() == c.generation; });
    };
    std::vector<float> left (512), right (512);
    play (0, "A.wav", 0.01f);
    palisade::PadCommand start;
    start.type = palisade::PadCommand::MasterStart;
    start.fadeSeconds = 0.01f;
    pad.engine.post (start);
    pad.process (left.data(), right.data(), 512);
    play (1, "B.wav", 3600.0f); // an hour-long crossfade: both slots sound throughout
    pad.process (left.data(), right.data(), 512);

    // Both rings full first (8 s each), so the timed blocks never wait for the
    // disk thread and never underrun: 700 blocks are 7.5 s of audio.
    waitFor ([&] {
        return pad.engine.streams[0]->getNumReady() > palisade::PadStream::kRingFrames - 5000
            && pad.engine.streams[1]->getNumReady() > palisade::PadStream::kRingFrames - 5000;
    }, 60000);
    int sounding = 0;
    for (auto _ : state)
    {
        pad.process (left.data(), right.data(), 512);
        benchmark::DoNotOptimize (left.data());
    }
    for (auto& slot : pad.engine.slots)
        sounding += slot.state == palisade::PadEngine::Slot::Sounding ? 1 : 0;
    state.counters["sounding"] = sounding;
    const double blockSeconds = 512.0 / 48000.0;
    // Seconds of processing per second of audio, in percent of one core.
    state.counters["core%"] = benchmark::Counter (blockSeconds / 100.0,
                                                  benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_DronePathBlock512)->Iterations (700);
