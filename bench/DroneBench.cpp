/*
 * Measures how fast a PadStream turns a sound file into host-rate frames. The benchmark writes a
 * short test file, posts a request for it, then plays both roles on its own thread: it runs the
 * stream's time slice and drains the output. The frame total becomes two rates, one absolute and
 * one relative to the host rate.
 */
#include <benchmark/benchmark.h>

#include "engines/DronePad.h"
#include "engines/PadStream.h"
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
        // Channel 0 carries 220 Hz and channel 1 carries 330 Hz, over four seconds of file.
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
        // Reads until the stream has nothing left, so the next time slice finds room to fill
        // again.
        while (const int got = stream.read (l.data(), r.data(), 4096))
            frames += got;
    }
    state.counters["frames/s"] = benchmark::Counter (frames, benchmark::Counter::kIsRate);
    // Frames over host rate is seconds of audio: 480000 frames at 48000 are 10 s, and 0.1 s of
    // measured time makes that 100.
    state.counters["xRealtime"] = benchmark::Counter (frames / hostRate, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_PadStreamThroughput)->Args ({ 44100, 44100 })->Args ({ 44100, 48000 })->Args ({ 48000, 48000 })->Args ({ 48000, 44100 })->Unit (benchmark::kMillisecond);
