// The output leveler and limiter: look-ahead, gain, ceiling and non-finite input.
#include "processor/OutputVavov.h"

#include "engines/dsp/Shortcuts.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstring>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
struct Run
{
    std::vector<float> left, right;
};

template <typename Signal>
Run runStage (fx::OutputVavov& stage, int n, Signal signal)
{
    Run r { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    for (int i = 0; i < n; ++i)
        r.left[(size_t) i] = r.right[(size_t) i] = signal (i);
    stage.process (r.left.data(), r.right.data(), n);
    return r;
}

float peakOf (const std::vector<float>& v, size_t from = 0)
{
    float p = 0.0f;
    for (size_t i = from; i < v.size(); ++i)
        p = std::max (p, std::abs (v[i]));
    return p;
}
} // namespace

TEST (OutputVavov, LookAheadFollowsTheRate)
{
    struct Case
    {
        double rate;
        int lookahead, hold;
    };
    const Case cases[] = { { 44100.0, 66, 2205 }, { 48000.0, 72, 2400 }, { 96000.0, 144, 4800 }, { 4000.0, 8, 200 } };
    for (const auto& c : cases)
    {
        fx::OutputVavov stage;
        stage.prepare (c.rate);
        EXPECT_EQ (stage.lookahead, c.lookahead) << c.rate;
        EXPECT_EQ (stage.holdSamples, c.hold) << c.rate;
        EXPECT_EQ (stage.delayLine[0].size(), (size_t) c.lookahead);
        EXPECT_DOUBLE_EQ (stage.gainSum, (double) c.lookahead);
    }
}

TEST (OutputVavov, DelaysByTheLookAheadWithTheQuietGain)
{
    fx::OutputVavov stage;
    stage.prepare (48000.0);
    // One small click: it comes out 72 samples later, raised by +4.25 dB.
    auto r = runStage (stage, 200, [] (int i) { return i == 10 ? 0.01f : 0.0f; });
    for (int i = 0; i < 200; ++i)
    {
        const float expected = i == 82 ? 0.01f * 1.6311731f : 0.0f;
        EXPECT_NEAR (r.left[(size_t) i], expected, 1.0e-5f) << i;
    }
}

TEST (OutputVavov, LevelerGainsOnSteadySignals)
{
    struct Case
    {
        const char* what;
        float amplitude; // of a 1 kHz sine, or of a constant for the knee case
        bool sine;
        double gainDb, toleranceDb;
    };
    const Case cases[] = {
        { "-10 dBFS steady level is raised by 4.25 dB", 0.31622776f, false, 4.25, 0.1 },
        { "0 dBFS sine leaves the leveler near -3.25 dB", 1.0f, true, -3.25, 0.6 },
        { "-30 dBFS is raised by 4.25 dB", 0.031622777f, false, 4.25, 0.05 },
        { "-4 dBFS steady level: 4:1 above the knee", 0.63095734f, false, 4.25 - 0.75 * 6.0, 0.05 },
    };
    for (const auto& c : cases)
    {
        fx::OutputVavov stage;
        stage.prepare (48000.0);
        const int n = 48000 * 3;
        const auto r = runStage (stage, n, [&c] (int i) {
            return c.sine ? c.amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0)
                          : c.amplitude;
        });
        // The settled output over the last 100 ms, against the input amplitude.
        const double levelerDb = 20.0 * std::log10 (peakOf (r.left, (size_t) (n - 4800)) / c.amplitude);
        EXPECT_NEAR (levelerDb, c.gainDb, c.toleranceDb) << c.what;
    }
}

TEST (OutputVavov, AFullScaleSquareNeverExceedsTheCeiling)
{
    fx::OutputVavov stage;
    stage.prepare (48000.0);
    const auto r = runStage (stage, 48000, [] (int i) { return i < 1000 ? 0.0f : ((i / 60) % 2 == 0 ? 1.0f : -1.0f); });
    EXPECT_LE (peakOf (r.left), 0.94406086f * 1.0001f);
    EXPECT_LE (peakOf (r.right), 0.94406086f * 1.0001f);
    EXPECT_GT (peakOf (r.left, 24000), 0.6f) << "the leveler brings a full-scale signal to about -3.25 dB";
    // At the onset the quiet gain (+4.25 dB) would lift it far over: it is held at the ceiling.
    const std::vector<float> onset (r.left.begin() + 1000, r.left.begin() + 1200);
    EXPECT_NEAR (peakOf (onset), 0.94406086f, 1.0e-4f) << "-0.5 dBFS";
}

TEST (OutputVavov, NonFiniteInputNeverLatchesTheStage)
{
    struct Case
    {
        const char* what;
        float bad;
    };
    const Case cases[] = { { "NaN", std::numeric_limits<float>::quiet_NaN() },
                           { "+inf", std::numeric_limits<float>::infinity() },
                           { "-inf", -std::numeric_limits<float>::infinity() } };
    for (const auto& c : cases)
    {
        fx::OutputVavov stage;
        stage.prepare (48000.0);
        auto r = runStage (stage, 4800, [&c] (int i) { return i == 100 ? c.bad : 0.1f; });
        for (float v : r.left)
            ASSERT_TRUE (std::isfinite (v)) << c.what;
        EXPECT_TRUE (std::isfinite (stage.envelope) && std::isfinite (stage.level) && std::isfinite (stage.gainSum)) << c.what;
        // Afterwards the stage plays a steady signal normally again.
        r = runStage (stage, 48000 * 2, [] (int) { return 0.1f; });
        EXPECT_NEAR (r.left.back(), 0.1f * 1.6311731f, 0.01f) << c.what;
    }
}

TEST (OutputVavov, ShortcutsKeepEverySample)
{
    // The window's minimum from a queue instead of a scan, and blocks of silence that
    // skip the empty delay lines, against the straightforward stage: the same samples
    // and the same state, to the bit, through limiting, recovery and silence.
    juce::Random random (7);
    std::vector<float> input (48000 * 3);
    for (size_t i = 0; i < input.size(); ++i)
    {
        const double t = (double) i / 48000.0;
        const float burst = t < 0.5 ? 1.6f : (t < 1.0 ? 0.3f : (t < 1.2 ? 3.0f : 0.0f));
        input[i] = burst * (float) std::sin (2.0 * 3.14159265358979 * 220.0 * t) * (0.5f + 0.5f * random.nextFloat());
    }
    fx::OutputVavov stages[2];
    std::vector<float> outs[2];
    for (int form = 0; form < 2; ++form)
    {
        shortcuts::setEnabled (form == 0);
        stages[form].prepare (48000.0);
        bool silent = false;
        for (size_t at = 0; at < input.size(); at += 256)
        {
            const int n = (int) std::min<size_t> (256, input.size() - at);
            float l[256], r[256];
            std::memcpy (l, input.data() + at, sizeof (float) * (size_t) n);
            std::memcpy (r, input.data() + at, sizeof (float) * (size_t) n);
            // After a second of silence the lines are empty: from then on the silent form.
            silent = silent || at >= 48000 * 2 + 48000 / 2;
            if (form == 0 && silent)
                stages[form].processSilence (l, r, n);
            else
                stages[form].process (l, r, n);
            outs[form].insert (outs[form].end(), l, l + n);
        }
    }
    shortcuts::setEnabled (true);
    ASSERT_GT (peakOf (outs[1]), 0.5f);
    EXPECT_EQ (outs[0], outs[1]);
    EXPECT_EQ (stages[0].gain, stages[1].gain);
    EXPECT_EQ (stages[0].gainSum, stages[1].gainSum);
    EXPECT_EQ (stages[0].envelope, stages[1].envelope);
    EXPECT_EQ (stages[0].level, stages[1].level);
    EXPECT_EQ (stages[0].writeIndex, stages[1].writeIndex);
    EXPECT_EQ (stages[0].minGains, stages[1].minGains);
}

TEST (OutputVavov, DetectorsAndGainsFollowTheirTimes)
{
    // A steady level from silence: the envelope rises with 2 ms and, once the input
    // stops, falls with 200 ms; the held level waits 50 ms, then follows it with 4 ms.
    // A level that drives the limiter sets its gain at once; when it stops, the gain
    // holds 50 ms and then climbs back to 1 with 200 ms.
    const double rate = 48000.0;
    auto samples = [&] (double seconds) { return (int) std::lround (seconds * rate); };
    {
        fx::OutputVavov stage;
        stage.prepare (rate);
        runStage (stage, samples (0.002), [] (int) { return 0.5f; });
        EXPECT_NEAR (stage.envelope / 0.5, 1.0 - std::exp (-1.0), 0.002) << "attack";
        runStage (stage, samples (0.1), [] (int) { return 0.5f; });
        const float top = stage.envelope;
        runStage (stage, samples (0.2), [] (int) { return 0.0f; });
        EXPECT_NEAR (stage.envelope / top, std::exp (-1.0), 0.002) << "release";
    }
    {
        fx::OutputVavov stage;
        stage.prepare (rate);
        runStage (stage, samples (0.2), [] (int) { return 0.5f; });
        const float held = stage.heldLevel;
        runStage (stage, samples (0.049), [] (int) { return 0.0f; });
        EXPECT_EQ (stage.heldLevel, held) << "held for 50 ms";
        runStage (stage, samples (0.001), [] (int) { return 0.0f; });
        const double start = stage.heldLevel, below = stage.envelope;
        runStage (stage, samples (0.004), [] (int) { return 0.0f; });
        // Following with 4 ms an envelope that falls with 200 ms: h - e after 4 ms is
        // e (k - 1) + (h0 - k e0) / 2.718..., k = 200 / (200 - 4).
        const double k = 0.2 / (0.2 - 0.004), e = below * std::exp (-0.004 / 0.2);
        const double expected = e * (k - 1.0) + (start - k * below) * std::exp (-1.0);
        EXPECT_NEAR ((stage.heldLevel - stage.envelope) / expected, 1.0, 0.01) << "level after the hold";
    }
    {
        fx::OutputVavov stage;
        stage.prepare (rate);
        runStage (stage, 1, [] (int) { return 2.0f; });
        const float low = stage.gain;
        EXPECT_LT (low, 0.5f);
        runStage (stage, samples (0.05) - 1, [] (int) { return 0.001f; });
        EXPECT_EQ (stage.gain, low) << "the limiter holds its gain for 50 ms";
        runStage (stage, samples (0.001), [] (int) { return 0.001f; });
        const float from = stage.gain;
        runStage (stage, samples (0.2), [] (int) { return 0.001f; });
        EXPECT_NEAR ((1.0f - stage.gain) / (1.0f - from), std::exp (-1.0), 0.002) << "the gain climbs back";
    }
}
