// Tests of piano voice rendering: pitch, level, loops, releases and pedal noise.
#include <gtest/gtest.h>

#include "engines/piano/PianoEngine.h"
#include "support/Signal.h"
#include "support/TonePiano.h"

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

using namespace testsupport;

namespace
{
constexpr double kPi = 3.14159265358979323846;

struct Take
{
    std::vector<float> left, right;

    // Renders `samples` more samples in blocks of `block`.
    void run (PianoEngine& e, size_t samples, int block = 256)
    {
        const size_t start = left.size();
        left.resize (start + samples, 0.0f);
        right.resize (start + samples, 0.0f);
        for (size_t done = 0; done < samples;)
        {
            const int n = (int) std::min<size_t> ((size_t) block, samples - done);
            e.render (left.data() + start + done, right.data() + start + done, n);
            done += (size_t) n;
        }
    }
};

std::unique_ptr<PianoEngine> makeEngine (const PianoData* piano, double rate)
{
    auto e = std::make_unique<PianoEngine>();
    e->prepare (rate);
    e->setPiano (piano);
    return e;
}

size_t at (double seconds, double rate)
{
    return (size_t) std::llround (seconds * rate);
}

// An engine whose sustain pedal has just gone down with pedal noise on.
std::unique_ptr<PianoEngine> pedalPressed (const PianoData* piano, double rate)
{
    auto e = makeEngine (piano, rate);
    e->pedalNoise = true;
    e->setPedal (1.0f, false);
    return e;
}

// Decay in dB per second between two windows of a tone.
double dbPerSecond (const std::vector<float>& x, double rate, double t1, double t2, double window = 0.02)
{
    const double a = rms (x, at (t1, rate), at (t1 + window, rate));
    const double b = rms (x, at (t2, rate), at (t2 + window, rate));
    return 20.0 * std::log10 (b / a) / (t2 - t1);
}
} // namespace

TEST (PianoVoice, IntegerPositionAtRateOneReadsTheSampleItself)
{
    auto piano = makeKeyboardPiano (60, 60, 1, false);
    auto e = makeEngine (piano.get(), 44100.0);
    const auto& stroke = piano->strokes[0];
    auto& v = e->voices[0];
    e->startVoice (v, 60, stroke, 0.5f, 0.0, false, 0.0, 0.8f, 0.3f);
    ASSERT_EQ (v.rate, 1.0);
    v.position = 10.0;

    Take t;
    t.run (*e, 5);
    for (int i = 0; i < 5; ++i)
    {
        const float x = (float) stroke.pcm[0][(size_t) (10 + i)];
        EXPECT_NEAR (t.left[(size_t) i], x * 0.5f * 0.8f, std::abs (x) * 1e-6f + 1e-6f) << i;
        EXPECT_NEAR (t.right[(size_t) i], x * 0.5f * 0.3f, std::abs (x) * 1e-6f + 1e-6f) << i;
    }
}

TEST (PianoVoice, PlaysThePitchOfItsKey)
{
    struct Case
    {
        const char* what;
        int key;
        double sampleRate;
        float tune;
        int channels;
    };
    const Case cases[] = {
        { "own key at 44.1 kHz", 60, 44100.0, 0.0f, 1 },
        { "own key at 48 kHz", 60, 48000.0, 0.0f, 1 },
        { "own key at 96 kHz, stereo", 60, 96000.0, 0.0f, 2 },
        { "two keys above the root", 62, 48000.0, 0.0f, 1 },
        { "two keys below the root", 58, 48000.0, 0.0f, 2 },
        { "tuned 50 cents up", 60, 48000.0, 50.0f, 1 },
        { "tuned 30 cents down, transposed", 61, 44100.0, -30.0f, 1 },
    };
    // One zone 58..62 whose recording is at key 60.
    auto piano = makeKeyboardPiano (58, 62, 1, false, 44100, 5);
    auto stereo = makeKeyboardPiano (58, 62, 2, false, 44100, 5);
    const double recorded = loopableHz (keyHz (60), 44100 - 22050);

    for (const auto& c : cases)
    {
        auto e = makeEngine (c.channels == 2 ? stereo.get() : piano.get(), c.sampleRate);
        e->tune = c.tune;
        e->noteOn (c.key, 100);
        Take t;
        t.run (*e, at (2.0, c.sampleRate)); // the loop wraps at 0.5 s and 1.5 s of source time
        const double expected = recorded * std::pow (2.0, (c.key - 60 + c.tune / 100.0) / 12.0);
        const double got = measureHz (t.left, c.sampleRate, at (0.05, c.sampleRate), t.left.size());
        EXPECT_NEAR (1200.0 * std::log2 (got / expected), 0.0, 0.1) << c.what << ": " << got << " Hz";
        if (c.channels == 2)
        {
            EXPECT_NEAR (measureHz (t.right, c.sampleRate, at (0.05, c.sampleRate), t.right.size()), got, got * 1e-5)
                << c.what;
        }
    }
}

TEST (PianoVoice, LoopJoinsWithoutAClick)
{
    struct Case
    {
        const char* what;
        std::uint32_t frames, loopStart, loopLength;
        int key; // the recording is at key 69
        double sampleRate;
    };
    const Case cases[] = {
        { "loop to the end, own key", 6000, 3000, 3000, 69, 44100.0 },
        { "loop before the end, own key", 6000, 2000, 2500, 69, 48000.0 },
        { "loop shifted up a fifth", 6000, 2000, 2500, 76, 48000.0 },
        { "loop shifted down an octave", 6000, 3000, 3000, 57, 44100.0 },
        { "short loop two octaves up", 3000, 1000, 300, 93, 48000.0 },
    };
    for (const bool wide : { true, false })
    for (const auto& c : cases)
    {
        if (wide && ! PianoEngine::hasWideVectors())
            continue; // no eight-lane form here: the four lanes are all there is
        SCOPED_TRACE (wide ? "widest vectors" : "four lanes");
        PianoEngine::allowWideVectors (wide);
        ToneZone z { 65, 40, 100, {} };
        ToneStroke s;
        s.frames = c.frames;
        s.loopStart = c.loopStart;
        s.loopLength = c.loopLength;
        s.hz = loopableHz (440.0, c.loopLength);
        z.strokes.push_back (s);
        auto piano = makeTonePiano ({ z });
        // Silence outside the loop: a tap that is not folded into it shows as a dip.
        auto& pcm = piano->strokes[0].pcm[0];
        for (std::uint32_t i = 0; i < c.frames; ++i)
            if (i < c.loopStart || i >= c.loopStart + c.loopLength)
                pcm[i] = 0;

        auto e = makeEngine (piano.get(), c.sampleRate);
        e->noteOn (c.key, 127);
        const double rate = e->voices[0].rate;
        Take t;
        t.run (*e, at (1.0, c.sampleRate));

        // From one loop length past the first wrap on, the output is a steady sine.
        const size_t from = (size_t) std::ceil ((c.loopStart + 2.0 * c.loopLength) / rate);
        ASSERT_LT (from, t.left.size()) << c.what;
        const double outHz = s.hz * rate * c.sampleRate / 44100.0;
        const double w = 2.0 * kPi * outHz / c.sampleRate;
        const double a = peak (t.left, from, t.left.size());
        EXPECT_GT (a, 0.1) << c.what;
        const double smooth = a * 4.0 * std::sin (w / 2.0) * std::sin (w / 2.0);
        EXPECT_LT (maxSecondDifference (t.left, from, t.left.size()), smooth * 1.03 + 1e-4) << c.what;
        const size_t tenth = at (0.1, c.sampleRate);
        EXPECT_NEAR (rms (t.left, from, from + tenth) / (a / std::sqrt (2.0)), 1.0, 0.01) << c.what;
        EXPECT_TRUE (e->voices[0].looped) << c.what;
    }
    PianoEngine::allowWideVectors (true);
}

TEST (PianoVoice, EveryVectorWidthRendersTheSame)
{
    // Stereo, transposed, through a short loop and past the end of a loopless stroke.
    std::vector<ToneZone> zones;
    ToneZone looping { 65, 60, 72, {} };
    ToneStroke s;
    s.frames = 3000;
    s.loopStart = 1200;
    s.loopLength = 700;
    s.hz = loopableHz (440.0, 700);
    s.rightScale = 0.6;
    looping.strokes.push_back (s);
    ToneZone loopless { 80, 73, 90, {} };
    s.loopLength = 0;
    s.frames = 2000;
    loopless.strokes.push_back (s);
    auto piano = makeTonePiano ({ looping, loopless }, 2);

    Take takes[2];
    for (int w = 0; w < 2; ++w)
    {
        PianoEngine::allowWideVectors (w == 0);
        auto e = makeEngine (piano.get(), 48000.0);
        e->noteOn (62, 127);
        e->noteOn (71, 90);
        e->noteOn (88, 127);
        takes[w].run (*e, 6000, 100);
        e->noteOff (62);
        takes[w].run (*e, 4000, 100);
    }
    PianoEngine::allowWideVectors (true);

    const double top = peak (takes[0].left, 0, takes[0].left.size());
    ASSERT_GT (top, 0.1);
    for (size_t i = 0; i < takes[0].left.size(); ++i)
    {
        ASSERT_NEAR (takes[0].left[i], takes[1].left[i], top * 1e-6) << i;
        ASSERT_NEAR (takes[0].right[i], takes[1].right[i], top * 1e-6) << i;
    }
}

TEST (PianoVoice, StrokeWithoutLoopEndsWhenItsPositionReachesTheEnd)
{
    struct Case
    {
        const char* what;
        int key;       // the recording is at key 69
        size_t lastSample; // the last sample rendered
    };
    const Case cases[] = {
        { "own key", 69, 999 },
        { "an octave up", 81, 499 },
        { "an octave down", 57, 1999 },
    };
    for (const auto& c : cases)
    {
        ToneZone z { 65, 40, 100, {} };
        ToneStroke s;
        s.frames = 1000;
        z.strokes.push_back (s);
        auto piano = makeTonePiano ({ z });
        auto e = makeEngine (piano.get(), 44100.0);
        e->noteOn (c.key, 127);
        Take t;
        t.run (*e, c.lastSample + 1);
        EXPECT_TRUE (e->voices[0].active) << c.what;
        t.run (*e, 1);
        EXPECT_FALSE (e->voices[0].active) << c.what;
        EXPECT_EQ (t.left.back(), 0.0f) << c.what;
    }
}

TEST (PianoVoice, DecaysOverTheTimesOfDampersPedalAndLoop)
{
    const double damper = 0.0015 * std::pow (10.0, 44.0 / 20.0); // 0.238 s
    enum Release { Keep, KeyUp };
    struct Case
    {
        const char* what;
        float pedal;
        int key;           // firstUndampedKey is 100
        Release release;
        double loopGain;   // per 22050 source frames... as stored
        double seconds;    // expected 60 dB time; 0 = no decay
    };
    const double halfDb = std::pow (0.5, 1.0 / 22050.0); // loses 6 dB per second
    const Case cases[] = {
        { "held key sustains", 0.0f, 69, Keep, 1.0, 0.0 },
        { "damper after key up", 0.0f, 69, KeyUp, 1.0, damper },
        { "half pedal at 0.4", 0.4f, 69, KeyUp, 1.0, damper * (40.0 * std::pow (0.25 / 0.45, 2.0) + 1.0) },
        { "full pedal sustains", 1.0f, 69, KeyUp, 1.0, 0.0 },
        { "a key without damper fades over 9 s", 0.0f, 100, KeyUp, 1.0, 9.0 },
        { "loop gain fades a held key", 0.0f, 69, Keep, halfDb, 60.0 / (20.0 * std::log10 (2.0)) },
    };
    for (const auto& c : cases)
    {
        ToneZone z { 65, 40, 104, {} };
        ToneStroke s;
        s.frames = 44100;
        s.loopStart = 4410;
        s.loopLength = 44100 - 4410;
        s.hz = loopableHz (440.0, s.loopLength);
        s.loopGain = c.loopGain;
        z.strokes.push_back (s);
        auto piano = makeTonePiano ({ z }, 1, 100);
        const double rate = 48000.0;
        auto e = makeEngine (piano.get(), rate);
        e->keyoff = 0.0f;
        e->setPedal (c.pedal, true);
        e->noteOn (c.key, 127);
        Take t;
        t.run (*e, at (0.2, rate));
        if (c.release == KeyUp)
            e->noteOff (c.key);
        t.run (*e, at (1.0, rate));

        // Measure across a span where a fast decay is still well above the end level.
        const double span = c.seconds > 0.0 && c.seconds < 1.0 ? 0.15 : 0.7;
        const double slope = dbPerSecond (t.left, rate, 0.21, 0.21 + span);
        const double expected = c.seconds > 0.0 ? -60.0 / c.seconds : 0.0;
        EXPECT_NEAR (slope, expected, std::abs (expected) * 0.03 + 0.05) << c.what;
    }
}

TEST (PianoVoice, VoiceEndsEightyDecibelsDown)
{
    // A Damping voice ends when its level falls below 1e-4: after 4/3 of its 60 dB time.
    ToneZone z { 65, 40, 104, {} };
    ToneStroke s;
    s.loopStart = 4410;
    s.loopLength = 44100 - 4410;
    z.strokes.push_back (s);
    auto piano = makeTonePiano ({ z });
    const double rate = 48000.0;
    auto e = makeEngine (piano.get(), rate);
    e->keyoff = 0.0f;
    e->noteOn (69, 127);
    e->noteOff (69);
    const double damper = 0.0015 * std::pow (10.0, 44.0 / 20.0);
    Take t;
    t.run (*e, at (damper * 4.0 / 3.0 * 0.99, rate));
    EXPECT_TRUE (e->voices[0].active);
    t.run (*e, at (damper * 4.0 / 3.0 * 0.02, rate));
    EXPECT_FALSE (e->voices[0].active);
}

TEST (PianoVoice, ChannelsAndPansFeedBothSides)
{
    struct Case
    {
        const char* what;
        int channels;
        bool dropRight; // a stereo piano whose stroke has no second channel
        float panLeft, panRight;
        double rightOverLeft;
    };
    const Case cases[] = {
        { "mono feeds both sides", 1, false, 1.0f, 1.0f, 1.0 },
        { "mono through its pans", 1, false, 1.0f, 0.35f, 0.35 },
        { "stereo reads its second channel", 2, false, 1.0f, 1.0f, 0.8 },
        { "stereo through its pans", 2, false, 0.5f, 1.0f, 1.6 },
        { "stereo piano, mono stroke", 2, true, 1.0f, 0.5f, 0.5 },
    };
    for (const auto& c : cases)
    {
        auto piano = makeKeyboardPiano (69, 69, c.channels, false); // right channel at 0.8
        if (c.dropRight)
            piano->strokes[0].pcm[1].clear();
        auto e = makeEngine (piano.get(), 48000.0);
        e->startVoice (e->voices[0], 69, piano->strokes[0], 0.5f, 0.0, false, 0.0, c.panLeft, c.panRight);
        Take t;
        t.run (*e, 4800);
        EXPECT_NEAR (rms (t.right, 480, 4800) / rms (t.left, 480, 4800), c.rightOverLeft, 1e-3) << c.what;
    }
}

TEST (PianoVoice, PedalDownNoiseThumpsAt72HzAndFades)
{
    auto piano = makeKeyboardPiano (69, 69, 1, false);
    const double rate = 48000.0;
    auto e = pedalPressed (piano.get(), rate);
    const float r = e->noise.thumpGain / 0.007f;
    EXPECT_GE (r, 0.8f);
    EXPECT_LT (r, 1.2f);
    EXPECT_FLOAT_EQ (e->noise.bandGain, 0.012f * r);

    // The thump alone: a 72 Hz sine falling 60 dB in 0.1 s.
    auto thumpOnly = pedalPressed (piano.get(), rate);
    thumpOnly->noise.bandGain = 0.0f;
    Take t;
    t.run (*thumpOnly, at (0.1, rate));
    EXPECT_NEAR (measureHz (t.left, rate, 0, t.left.size()), 72.0, 0.05);
    const size_t period = at (1.0 / 72.0, rate);
    const double drop = peak (t.left, period, 2 * period) / peak (t.left, 0, period);
    EXPECT_NEAR (20.0 * std::log10 (drop), -60.0 / 0.1 / 72.0, 0.3);
    // The first crest, a quarter period in, is already 60 / 0.1 / 288 dB down.
    const double crest = 0.007 * r * std::pow (10.0, -3.0 / 0.1 / 288.0);
    EXPECT_NEAR (peak (t.left, 0, period), crest, crest * 0.02);

    // Band and thump together end once their levels fall below 1e-5 (100 dB down).
    Take all;
    all.run (*e, at (0.9 * 5.0 / 3.0 + 0.01, rate));
    EXPECT_GT (peak (all.left, at (1.0, rate), at (1.2, rate)), 0.0);
    Take after;
    after.run (*e, 4800);
    EXPECT_EQ (peak (after.left, 0, 4800), 0.0);
    EXPECT_EQ (peak (after.right, 0, 4800), 0.0);
}

TEST (PianoVoice, PedalUpNoiseCutsADownNoiseShort)
{
    auto piano = makeKeyboardPiano (69, 69, 1, false);
    const double rate = 48000.0;
    auto e = pedalPressed (piano.get(), rate);
    Take t;
    t.run (*e, at (0.05, rate));
    e->setPedal (0.0f, false);
    EXPECT_EQ (e->noise.upLevel, 1.0);
    // The band now falls 60 dB in 0.08 s, the up noise in 0.07 s: both are below 1e-5
    // (100 dB down) within 5/3 of that; the up thump (0.14 s) still sounds.
    t.run (*e, at (0.08 * 5.0 / 3.0 + 0.002, rate));
    EXPECT_LT (e->noise.bandLevel, 1e-5);
    EXPECT_LT (e->noise.upLevel, 1e-5);
    EXPECT_GT (e->noise.thumpLevel, 1e-3);
    t.run (*e, at (0.14 * 5.0 / 3.0 - 0.133, rate));
    EXPECT_LT (e->noise.thumpLevel, 1e-5);
}

TEST (PianoVoice, PedalNoisesHaveTheirLevelsPitchesAndTimes)
{
    // The sizes drawn for each press: r = 0.8 + 0.4 (seed >> 8) / 2^24 from the engine's
    // linear congruential generator, seeded 625341585 and stepped once per press here.
    std::uint32_t seed = 625341585u;
    auto draw = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (float) (seed >> 8) * 0.4f * (1.0f / 16777216.0f) + 0.8f;
    };
    auto piano = makeKeyboardPiano (69, 69, 1, false);
    const double rate = 48000.0;
    auto e = pedalPressed (piano.get(), rate);
    const float down = draw();
    EXPECT_FLOAT_EQ (e->noise.thumpGain, 0.007f * down);
    EXPECT_FLOAT_EQ (e->noise.bandGain, 0.012f * down);
    e->setPedal (0.0f, false);
    const float up = draw();
    EXPECT_FLOAT_EQ (e->noise.thumpGain, 0.011f * up);
    EXPECT_FLOAT_EQ (e->noise.upGain, 0.03f * up);

    // The up thump starts at 92 Hz and glides to 0.6 of it over 0.1 s; the up noise falls
    // 60 dB in 0.07 s.
    EXPECT_NEAR (e->noise.thumpStep * rate / (2.0 * kPi), 92.0, 1e-9);
    Take t;
    t.run (*e, at (0.07, rate));
    EXPECT_NEAR (e->noise.upLevel, 1.0e-3, 1.0e-5);
    t.run (*e, at (0.03, rate));
    EXPECT_NEAR (e->noise.thumpStep * rate / (2.0 * kPi), 92.0 * 0.6, 0.01);

    // Many presses: the sizes fill 0.8 .. 1.2.
    float lowest = 2.0f, highest = 0.0f;
    auto f = makeEngine (piano.get(), rate);
    f->pedalNoise = true;
    for (int i = 0; i < 200; ++i)
    {
        f->setPedal (1.0f, false);
        const float r = f->noise.bandGain / 0.012f;
        lowest = std::min (lowest, r);
        highest = std::max (highest, r);
        f->setPedal (0.0f, false);
    }
    EXPECT_GE (lowest, 0.8f);
    EXPECT_LT (lowest, 0.81f);
    EXPECT_LT (highest, 1.2f);
    EXPECT_GT (highest, 1.19f);
}

TEST (PianoVoice, PedalDownNoiseRisesWith20Ms)
{
    auto piano = makeKeyboardPiano (69, 69, 1, false);
    const double rate = 48000.0;
    auto e = pedalPressed (piano.get(), rate);
    Take t;
    t.run (*e, at (0.02, rate));
    EXPECT_NEAR (e->noise.bandEnv, 1.0 - std::exp (-1.0), 1e-3);
}

TEST (PianoVoice, PedalNoisesAreWhiteNoiseThroughTheirFilters)
{
    // Held at a steady level, each noise's power is that of uniform white noise (variance
    // 1/3) through its filters: the down noise through a one-pole low-pass at 1.4 kHz less
    // a 180 Hz one-pole low-pass of that; the up noise through a 350 Hz one-pole low-pass.
    // The down noise's low end is read through a 50 Hz one-pole low-pass of the test's own.
    const double rate = 48000.0;
    auto onePole = [rate] (double hz, double w) {
        const double c = 1.0 - std::exp (-2.0 * kPi * hz / rate);
        return c / (1.0 - (1.0 - c) * std::polar (1.0, -w));
    };
    struct Case { const char* what; bool up; bool lowEnd; };
    const Case cases[] = { { "down noise", false, false }, { "down noise, its low end", false, true }, { "up noise", true, false } };
    auto piano = makeKeyboardPiano (69, 69, 1, false);
    for (const auto& c : cases)
    {
        auto e = pedalPressed (piano.get(), rate);
        if (c.up)
            e->setPedal (0.0f, false);
        // Every level held where it starts; the thump, and for the up noise the band, out.
        e->noise.bandDecay = e->noise.upDecay = 1.0;
        e->noise.bandEnv = 1.0;
        e->noise.thumpGain = 0.0f;
        if (c.up)
            e->noise.bandGain = 0.0f;
        const double gain = c.up ? e->noise.upGain : e->noise.bandGain;
        Take t;
        t.run (*e, 1 << 19);
        const double c50 = 1.0 - std::exp (-2.0 * kPi * 50.0 / rate);
        double power = 0.0, y = 0.0;
        for (size_t i = 4800; i < t.left.size(); ++i)
        {
            y += (t.left[i] - y) * c50;
            const double v = c.lowEnd ? y : t.left[i];
            power += v * v;
        }
        power /= (double) (t.left.size() - 4800);
        double expected = 0.0;
        const int steps = 1 << 16;
        for (int k = 0; k < steps; ++k)
        {
            const double w = kPi * (k + 0.5) / steps;
            auto h = c.up ? onePole (350.0, w) : onePole (1400.0, w) * (1.0 - onePole (180.0, w));
            if (c.lowEnd)
                h *= onePole (50.0, w);
            expected += std::norm (h) / steps;
        }
        expected *= gain * gain / 3.0;
        EXPECT_NEAR (10.0 * std::log10 (power / expected), 0.0, c.lowEnd ? 0.3 : 0.1) << c.what;
    }
}
