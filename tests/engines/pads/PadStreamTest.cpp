// Tests of a drone-pad stream's looping and resampling.
#include "engines/pads/PadStream.h"
#include "files/SndfileFormat.h"
#include "support/BytesRead.h"
#include "support/Fifo.h"
#include "support/PadRig.h"
#include "support/PadFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include "support/SignalMeasure.h"

#include <cmath>
#include <thread>
#include <vector>

using palisade::PadStream;

namespace
{
struct Fixture
{
    Fixture() { registerPadFormats (formats); } // the pad engine's readers
    juce::AudioFormatManager formats;
    testsupport::TempFolder tmp;
};

PadStream::Request requestFor (const juce::File& f, double hostRate = 48000.0, double crossfade = 2.0,
                               juce::int64 startFrame = 0)
{
    PadStream::Request r;
    r.path = f.getFullPathName();
    r.hostRate = hostRate;
    r.crossfadeSeconds = crossfade;
    r.startFrame = startFrame;
    return r;
}

// Serves the stream on this thread until `frames` frames have been delivered.
void collect (PadStream& s, int frames, std::vector<float>& left, std::vector<float>& right)
{
    left.assign ((size_t) frames, 0.0f);
    right.assign ((size_t) frames, 0.0f);
    int have = 0;
    for (int guard = 0; have < frames && guard < 100000; ++guard)
    {
        s.useTimeSlice();
        have += s.read (left.data() + have, right.data() + have, std::min (4096, frames - have));
    }
    ASSERT_EQ (have, frames);
}

// Frequency from the positive-going zero crossings from frame `from` on.
double measuredHz (const std::vector<float>& x, int from, double rate)
{
    return testsupport::zeroCrossingFrequency (x.data() + from, x.size() - (size_t) from, rate);
}
} // namespace

TEST (PadStream, OpenFailuresNameTheFileAndReason)
{
    Fixture fx;
    testsupport::writeSinePad (fx.tmp.file ("short.wav"), 48000.0, 1000, 440.0, 0.5f);
    testsupport::writeSinePad (fx.tmp.file ("minimum.wav"), 48000.0, 1024, 440.0, 0.5f);
    fx.tmp.file ("text.wav").replaceWithText ("this is no audio file at all, only words");
    fx.tmp.file ("system.m4a").replaceWithData ("\0\0\0\x18" "ftypM4A \0\0\0\0M4A mp42", 24);
    fx.tmp.file ("system.caf").replaceWithData ("caff\0\x01\0\0desc", 12);
    fx.tmp.file ("folder.wav").createDirectory();
    ASSERT_TRUE (testsupport::makeFifo (fx.tmp.file ("fifo.wav")));
    // A header that promises 48000 frames over a file cut to a fifth of them.
    testsupport::writeSinePad (fx.tmp.file ("cut.wav"), 48000.0, 48000, 440.0, 0.5f);
    {
        juce::MemoryBlock whole;
        fx.tmp.file ("cut.wav").loadFileAsData (whole);
        fx.tmp.file ("cut.wav").replaceWithData (whole.getData(), whole.getSize() / 5);
    }

    struct Case
    {
        const char* what;
        const char* name;
        const char* error; // "" when the file plays
    };
    const Case cases[] = {
        { "missing file", "absent.wav", "absent.wav: file not found" },
        { "a directory", "folder.wav", "folder.wav: file not found" },
        { "text with an audio extension", "text.wav", "text.wav: not a readable audio file" },
        { "format of the macOS decoder only", "system.m4a", "system.m4a: not a readable audio file" },
        { "core audio file", "system.caf", "system.caf: not a readable audio file" },
        { "a FIFO named like a pad, never opened", "fifo.wav", "fifo.wav: not a readable audio file" },
        { "1000 frames", "short.wav", "short.wav: file is empty or too short" },
        { "1024 frames plays", "minimum.wav", "" },
        { "a cut-off file plays (its missing part silent)", "cut.wav", "" },
    };
    for (const auto& c : cases)
    {
        PadStream s (fx.formats);
        const int g = s.postRequest (requestFor (fx.tmp.file (c.name)));
        EXPECT_NE (g, 0) << c.what;
        // An open that blocked would hold the disk thread: each case must come back.
        EXPECT_TRUE (testsupport::returnsByItself (fx.tmp.file ("fifo.wav"), [&] {
            for (int i = 0; i < 20; ++i)
                s.useTimeSlice();
        })) << c.what;
        if (juce::String (c.error).isEmpty())
        {
            EXPECT_EQ (s.getErrorText(), "") << c.what;
            EXPECT_EQ (s.getFailedGeneration(), 0) << c.what;
            EXPECT_EQ (s.getReadyGeneration(), g) << c.what;
        }
        else
        {
            EXPECT_EQ (s.getErrorText(), c.error) << c.what;
            EXPECT_EQ (s.getFailedGeneration(), g) << c.what;
            EXPECT_NE (s.getReadyGeneration(), g) << c.what;
            EXPECT_EQ (s.getNumReady(), 0) << c.what;
        }
    }
}

TEST (PadStream, ReadsEveryPadFormat)
{
    Fixture fx;
    // .m4a and .caf have no reader on this platform.
    EXPECT_EQ (fx.formats.findFormatForFileExtension ("m4a"), nullptr);
    EXPECT_EQ (fx.formats.findFormatForFileExtension ("caf"), nullptr);
    for (const char* name : { "C.wav", "C.aiff", "C.flac", "C.ogg", "C.mp3" })
    {
        const auto f = fx.tmp.file (name);
        ASSERT_TRUE (testsupport::writeSinePad (f, 48000.0, 48000, 480.0, 0.5f, 1)) << name;
        PadStream s (fx.formats);
        const int g = s.postRequest (requestFor (f, 48000.0, 0.0));
        std::vector<float> l, r;
        collect (s, 24000, l, r);
        EXPECT_EQ (s.getReadyGeneration(), g) << name;
        EXPECT_EQ (s.getErrorText(), "") << name;
        float peak = 0.0f, rightPeak = 0.0f;
        for (size_t i = 1000; i < l.size(); ++i)
            peak = std::max (peak, std::abs (l[i])), rightPeak = std::max (rightPeak, std::abs (r[i]));
        EXPECT_NEAR (peak, 0.5f, 0.02f) << name;
        EXPECT_LT (rightPeak, 0.01f) << name;
        EXPECT_NEAR (measuredHz (l, 1000, 48000.0), 480.0, 0.5) << name;
    }
}

TEST (PadStream, ChannelsBecomeAStereoPair)
{
    Fixture fx;
    struct Case
    {
        const char* what;
        int channels;
        float left, right; // levels expected on the two outputs
    };
    const Case cases[] = {
        { "mono copies its channel", 1, 0.3f, 0.3f },
        { "six channels give the first two", 6, 0.1f, 0.2f },
    };
    for (const auto& c : cases)
    {
        const auto f = fx.tmp.file (juce::String (c.channels) + ".wav");
        testsupport::writePadFile (f, 48000.0, c.channels, 4800, [&] (int ch, int) {
            return c.channels == 1 ? 0.3f : 0.1f * (float) (ch + 1);
        });
        PadStream s (fx.formats);
        s.postRequest (requestFor (f, 48000.0, 0.0));
        std::vector<float> l, r;
        collect (s, 2000, l, r);
        // The resampler's gain is a little under 1, the same on both channels.
        EXPECT_NEAR (l[1500], c.left, 0.02f * c.left) << c.what;
        EXPECT_NEAR (r[1500] / l[1500], c.right / c.left, 1e-5f) << c.what;
    }
}

// The right channel holds the frame number / 1e5, the left a constant 0.5, so
// the delivered frames show which file frame they came from and how the seam is
// weighted. The resampler's own latency (constant) is measured, not assumed.
TEST (PadStream, LoopSeamHidesTheSpliceWithAnEqualPowerCrossfade)
{
    Fixture fx;
    struct Case
    {
        const char* what;
        int frames;
        double rate;
        double crossfadeSeconds;
        int expectedCrossfade; // X frames
    };
    const Case cases[] = {
        { "1000-frame seam", 8000, 48000.0, 1000.0 / 48000.0, 1000 },
        { "2 s on a 3 s file limited to a quarter", 24000, 8000.0, 2.0, 6000 },
        { "no crossfade is a plain splice", 6000, 48000.0, 0.0, 0 },
    };
    for (const auto& c : cases)
    {
        const auto f = fx.tmp.file ("ramp.wav");
        testsupport::writePadFile (f, c.rate, 2, c.frames, [] (int ch, int i) { return ch == 0 ? 0.5f : (float) i * 1e-5f; });
        PadStream s (fx.formats);
        s.postRequest (requestFor (f, c.rate, c.crossfadeSeconds, 0));

        const int X = c.expectedCrossfade, F = c.frames, L = F - X, seam = F - 2 * X;
        std::vector<float> l, r;
        collect (s, 2 * L + 2000, l, r);

        // The resampler passes a constant at its own gain (slightly under 1) and
        // delays by a constant latency; both are measured here, not assumed.
        const float gain = l[(size_t) (std::min (seam, 700) + 200)] / 0.5f;
        ASSERT_NEAR (gain, 1.0f, 0.02f) << c.what;
        const auto frameAt = [&] (size_t d) { return r[d] / gain * 1e5f; };
        int latency = -1;
        for (int d = 500; d < 1000 && latency < 0; ++d)
            if (std::abs (frameAt ((size_t) d) - (float) (X + 500)) < 0.05f)
                latency = d - 500;
        ASSERT_GE (latency, 0) << c.what << ": delivery starts at file frame X";
        ASSERT_LE (latency, 128) << c.what;

        // One pass: plain frames, then the seam, then back to frame X after L frames.
        // The first frames ring from the abrupt start and are left out.
        for (int p = 150; p < L; p += 37)
        {
            if (X == 0 && p > L - 120)
                break; // the test's ramp jumps at a plain splice, and the resampler rings there
            const size_t d = (size_t) (latency + p);
            double expectedFrame = p + X, expectedLeft = 0.5;
            if (p >= seam)
            {
                const double t = (double) (p - seam) / X;
                const double out = std::cos (t * juce::MathConstants<double>::halfPi);
                const double in = std::sin (t * juce::MathConstants<double>::halfPi);
                expectedFrame = (p + X) * out + (p - seam) * in;
                expectedLeft = 0.5 * (out + in);
            }
            ASSERT_NEAR (frameAt (d), expectedFrame, 0.5) << c.what << " at loop position " << p;
            ASSERT_NEAR (l[d] / gain, expectedLeft, 1e-3) << c.what << " at loop position " << p;
            ASSERT_NEAR (r[d + (size_t) L], r[d], 1e-5f) << c.what << ": the loop lasts F - X frames";
        }
        if (X > 0)
        {
            EXPECT_NEAR (l[(size_t) (latency + seam + X / 2)] / gain, 0.5f * std::sqrt (2.0f), 1e-3f)
                << c.what << ": +3 dB in the middle of the seam for a constant signal";
        }
    }
}

TEST (PadStream, ResamplesToTheHostRateAtTheRightPitch)
{
    Fixture fx;
    struct Case
    {
        const char* what;
        double fileRate, hostRate;
    };
    const Case cases[] = {
        { "44.1 kHz file at 48 kHz", 44100.0, 48000.0 },
        { "48 kHz file at 44.1 kHz", 48000.0, 44100.0 },
        { "96 kHz file at 48 kHz", 96000.0, 48000.0 },
        { "same rate", 48000.0, 48000.0 },
    };
    for (const auto& c : cases)
    {
        // 100 frames per period and a whole number of periods, so the loop is seamless.
        const double tone = c.fileRate / 100.0;
        const auto f = fx.tmp.file ("tone.wav");
        testsupport::writeSinePad (f, c.fileRate, (int) c.fileRate, tone, 0.5f);
        PadStream s (fx.formats);
        s.postRequest (requestFor (f, c.hostRate, 0.0));
        std::vector<float> l, r;
        collect (s, (int) c.hostRate * 2, l, r);
        EXPECT_NEAR (measuredHz (l, 2000, c.hostRate), tone, tone * 1e-4) << c.what;
        float peak = 0.0f;
        for (size_t i = 2000; i < l.size(); ++i)
            peak = std::max (peak, std::abs (l[i]));
        EXPECT_NEAR (peak, 0.5f, 0.01f) << c.what;
    }
}

TEST (PadStream, RandomStartLiesInsideTheLoop)
{
    Fixture fx;
    const auto f = fx.tmp.file ("ramp.wav");
    const int F = 20000, X = 2000;
    testsupport::writePadFile (f, 48000.0, 2, F, [] (int, int i) { return (float) i * 1e-5f; });
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        PadStream s (fx.formats);
        s.postRequest (requestFor (f, 48000.0, X / 48000.0, -1));
        std::vector<float> l, r;
        collect (s, 3000, l, r);
        // With the latency at most 128 frames, frame 2000 comes from loop position
        // 1872..2000 past the random start: a file frame between X and F - 1. Where the
        // seam's fade, steep on this ramp, meets the loop's start, the resampler's sinc
        // rings up to 20 frames' worth below X.
        const float frame = r[2000] * 1e5f;
        EXPECT_GE (frame, (float) X - 32.0f);
        EXPECT_LT (frame, (float) F);
    }
}

TEST (PadStream, OnlyTheLatestOfTwoQuickRequestsIsOpened)
{
    Fixture fx;
    testsupport::writeSinePad (fx.tmp.file ("B.wav"), 48000.0, 48000, 480.0, 0.5f);
    PadStream s (fx.formats);
    const int first = s.postRequest (requestFor (fx.tmp.file ("missing.wav")));
    const int second = s.postRequest (requestFor (fx.tmp.file ("B.wav")));
    EXPECT_EQ (second, first + 1);
    for (int i = 0; i < 10; ++i)
        s.useTimeSlice();
    EXPECT_EQ (s.getFailedGeneration(), 0) << "the overwritten request was never opened";
    EXPECT_EQ (s.getReadyGeneration(), second);
    EXPECT_EQ (s.getErrorText(), "");

    // A failure after a success: readyGeneration keeps the older generation only.
    const int third = s.postRequest (requestFor (fx.tmp.file ("missing.wav")));
    for (int i = 0; i < 3; ++i)
        s.useTimeSlice();
    EXPECT_EQ (s.getFailedGeneration(), third);
    EXPECT_EQ (s.getReadyGeneration(), second);
    EXPECT_EQ (s.getNumReady(), 0) << "the ring was emptied for the new request";
}

TEST (PadStream, PacesItselfByTheRingsFill)
{
    Fixture fx;
    testsupport::writeSinePad (fx.tmp.file ("C.wav"), 48000.0, 48000, 480.0, 0.5f);
    PadStream s (fx.formats);
    EXPECT_EQ (s.useTimeSlice(), 20) << "idle";
    s.postRequest (requestFor (fx.tmp.file ("C.wav")));
    EXPECT_EQ (s.useTimeSlice(), 1) << "more than half the ring empty";
    const int firstCall = s.getNumReady();
    EXPECT_GE (firstCall, 32768);
    EXPECT_LE (firstCall, 32768 + 4096);
    int wait = 1;
    for (int i = 0; i < 40 && wait == 1; ++i)
        wait = s.useTimeSlice();
    EXPECT_EQ (wait, 20);
    EXPECT_GT (s.getNumReady(), PadStream::kRingFrames / 2);
    EXPECT_LT (s.getNumReady(), PadStream::kRingFrames);
    int before = -1;
    for (int i = 0; i < 40 && s.getNumReady() != before; ++i)
    {
        before = s.getNumReady();
        s.useTimeSlice();
    }
    EXPECT_EQ (s.getNumReady(), 384000 - 1) << "8 s at 48 kHz, one position always empty";
    s.postRequest (requestFor (fx.tmp.file ("C.wav")));
    EXPECT_NE (s.useTimeSlice(), 20) << "a new request is served at once";
}

// A disk thread asked to stop (its engine is being deleted, and waits for it) ends the
// slice under way at the next step rather than filling half the ring first.
TEST (PadStream, ASliceEndsAtOnceWhenItsThreadIsAskedToStop)
{
    Fixture fx;
    testsupport::writeSinePad (fx.tmp.file ("C.wav"), 48000.0, 48000, 480.0, 0.5f);

    struct Disk : juce::Thread
    {
        Disk (PadStream& s, bool stopFirst) : juce::Thread ("pad disk test"), stream (s), stop (stopFirst) {}
        void run() override
        {
            stream.useTimeSlice(); // takes the request and opens the file
            if (stop)
                signalThreadShouldExit();
            stream.useTimeSlice();
        }
        PadStream& stream;
        const bool stop;
    };

    for (const bool stop : { false, true })
    {
        SCOPED_TRACE (stop ? "asked to stop" : "running");
        PadStream s (fx.formats);
        s.postRequest (requestFor (fx.tmp.file ("C.wav")));
        Disk disk (s, stop);
        disk.startThread();
        ASSERT_TRUE (disk.waitForThreadToExit (testsupport::kHangGuardMs));
        if (stop)
            EXPECT_LE (s.getNumReady(), 32768 + PadStream::kStepFrames) << "one slice, not two";
        else
            EXPECT_GT (s.getNumReady(), 32768 + PadStream::kStepFrames);
    }
}

// The disk thread fills while this thread reads and posts: the concurrency the
// engine relies on (run under ThreadSanitizer).
TEST (PadStream, StreamsOnTheDiskThreadWhileTheReaderDrains)
{
    Fixture fx;
    testsupport::writeSinePad (fx.tmp.file ("C.wav"), 44100.0, 44100, 441.0, 0.5f);
    juce::TimeSliceThread thread ("Tavolin pad disk");
    PadStream s (fx.formats);
    thread.addTimeSliceClient (&s);
    thread.startThread (juce::Thread::Priority::high);

    std::vector<float> l (512), r (512), all;
    for (int round = 0; round < 3; ++round)
    {
        const int g = s.postRequest (requestFor (fx.tmp.file ("C.wav"), 48000.0, 0.1, -1), &thread);
        ASSERT_TRUE (testsupport::waitUntil ([&] { return s.getReadyGeneration() == g; }));
        all.clear();
        const auto until = juce::Time::getMillisecondCounterHiRes() + testsupport::kHangGuardMs;
        while (all.size() < 96000 && juce::Time::getMillisecondCounterHiRes() < until)
        {
            const int got = s.read (l.data(), r.data(), 512);
            all.insert (all.end(), l.begin(), l.begin() + got);
            if (got == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        ASSERT_GE (all.size(), 96000u);
        EXPECT_NEAR (measuredHz (all, 2000, 48000.0), 441.0, 1.0);
        (void) s.getErrorText();
    }
    thread.stopThread (4000);
    thread.removeTimeSliceClient (&s);
}

// A long MP3 pad opens on its first frames and is walked a slice at a time, to learn the
// length its file does not state and to find the way to where it starts: no slice reads
// much of the file, so the disk thread serves the other streams and can stop in between.
TEST (PadStream, ALongMp3PadIsWalkedASliceAtATime)
{
    Fixture fx;
    for (const bool stated : { true, false })
    {
        const auto f = fx.tmp.file (stated ? "stated.mp3" : "unstated.mp3");
        const auto frames = testsupport::writeLongMp3 (f, 16 << 20, stated);
        ASSERT_GT (frames, 0);
        PadStream s (fx.formats);
        const int g = s.postRequest (requestFor (f, 48000.0, 2.0, frames * testsupport::kLongMp3FrameSamples * 3 / 4));
        juce::int64 most = 0;
        int slices = 0;
        for (; s.getReadyGeneration() != g && s.getFailedGeneration() != g && slices < 10000; ++slices)
        {
            const auto before = testsupport::bytesReadByThisThread();
            s.useTimeSlice();
            most = std::max (most, testsupport::bytesReadByThisThread() - before);
        }
        ASSERT_EQ (s.getReadyGeneration(), g) << s.getErrorText();
        EXPECT_GT (slices, 2) << stated;
        EXPECT_LT (most, f.getSize() / 4) << (stated ? "stated" : "unstated") << ": the most one slice read";

        std::vector<float> l (4096), r (4096);
        ASSERT_EQ (s.read (l.data(), r.data(), 4096), 4096);
        float peak = 0.0f;
        for (const float x : l)
            peak = std::max (peak, std::abs (x));
        EXPECT_GT (peak, 0.3f) << "the tone plays";
    }
}

namespace
{
// The frames an MP3 holds, read from its start until it ends (a frame of 1152 samples
// takes 96 bytes at the least); -1 when no read ends it.
juce::int64 heldFrames (juce::AudioFormatManager& formats, const juce::File& f)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (f));
    const auto most = f.getSize() * 12;
    reader->lengthInSamples = most + 1;
    juce::AudioBuffer<float> b (2, 65536);
    for (juce::int64 at = 0; at < reader->lengthInSamples; at += 65536)
        reader->read (&b, 0, 65536, at, true, true);
    return reader->lengthInSamples > most ? -1 : reader->lengthInSamples;
}
} // namespace

// A pad whose file does not state its length (the decoder's estimate falls short), or
// states more than it holds (a file cut off), loops exactly what the file holds: no sound
// is left out and no silence looped.
TEST (PadStream, AnMp3PadLoopsWhatItsFileHolds)
{
    Fixture fx;
    const auto unstated = fx.tmp.file ("unstated.mp3"), cut = fx.tmp.file ("cut.mp3"), stated = fx.tmp.file ("stated.mp3");
    ASSERT_GT (testsupport::writeLongMp3 (unstated, 1, false), 0);
    ASSERT_GT (testsupport::writeLongMp3 (stated, 1, true), 0);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (stated.loadFileAsData (bytes));
    ASSERT_TRUE (cut.replaceWithData (bytes.getData(), bytes.getSize() / 2));
    for (const auto& f : { unstated, cut })
    {
        const auto F = heldFrames (fx.formats, f);
        ASSERT_GT (F, 0) << f.getFileName() << ": a read beyond its end ends it";
        std::unique_ptr<juce::AudioFormatReader> reader (fx.formats.createReaderFor (f));
        EXPECT_NE (reader->lengthInSamples, F) << f.getFileName() << ": the length opening gives is not the file's";
        PadStream s (fx.formats);
        s.postRequest (requestFor (f, 48000.0, 0.0, 0));
        std::vector<float> l, r;
        collect (s, (int) F * 2 + 4000, l, r);
        // Loop after loop the same frames: the loop lasts what the file holds.
        for (juce::int64 p = 2000; p < F; p += 97)
            ASSERT_NEAR (l[(size_t) (p + F)], l[(size_t) p], 1e-5f) << f.getFileName() << " at " << p << " of " << F;
    }
}
