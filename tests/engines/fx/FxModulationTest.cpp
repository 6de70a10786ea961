// Tests of the modulation 1 and modulation 2 effects.
#include <gtest/gtest.h>

#include "FxTestSignals.h"

#include <algorithm>
#include <complex>

using namespace fxtest;

namespace
{
fx::Params mod1 (int type, float rate, float amount)
{
    fx::Params p;
    p.mod1On = true;
    p.mod1Type = type;
    p.mod1Rate = rate;
    p.mod1Amt = amount;
    return p;
}

fx::Params mod2 (int type, float rate, float amount)
{
    fx::Params p;
    p.mod2On = true;
    p.mod2Type = type;
    p.mod2Rate = rate;
    p.mod2Amt = amount;
    return p;
}

// Steady-state gain at hz of the block, through left or right.
double gainAt (const fx::Params& p, double hz, float amplitude, bool right = false, double settle = 0.2, double window = 0.2,
               double rate = 48000.0)
{
    auto e = prepared (p, rate);
    const auto s0 = (size_t) (settle * rate), w = (size_t) (window * rate);
    Stereo s = sine (s0 + w, hz, rate, amplitude);
    run (e, Stage::modAndDelay, s);
    return amplitudeAt (right ? s.right : s.left, s0, w, hz, rate) / amplitude;
}

// Centre of mass of |x| over [from, to), in samples.
double centroid (const std::vector<float>& x, size_t from, size_t to, double* total = nullptr)
{
    double m = 0.0, sum = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        m += (double) i * std::fabs (x[i]);
        sum += std::fabs (x[i]);
    }
    if (total != nullptr)
        *total = sum;
    return sum > 0.0 ? m / sum : -1.0;
}
} // namespace

TEST (FxModulation, AmplitudeTypesSwingTheGainAtTheRate)
{
    // DC in: the output is the gain itself.
    struct Case
    {
        const char* what;
        int type;
        float rate, amount;
        double hz, minGain, maxGain;
    };
    const Case cases[] = {
        { "tremolo, amount 1: between 1 and 0", 0, 4.0f, 1.0f, 4.0, 0.0, 1.0 },
        { "tremolo, amount 0.5", 0, 0.5f, 0.5f, 0.5, 0.5, 1.0 },
        { "tremolo above 20 Hz is used as 20 Hz", 0, 50.0f, 1.0f, 20.0, 0.0, 1.0 },
        { "an unknown kind plays as tremolo", 9, 4.0f, 1.0f, 4.0, 0.0, 1.0 },
        { "pan, amount 1", 1, 3.0f, 1.0f, 3.0, 0.0, 1.0 },
        { "pump, amount 1: drops to 0 at each cycle start", 5, 2.0f, 1.0f, 2.0, 0.0, 1.0 },
        { "pump, amount 0.6", 5, 1.0f, 0.6f, 1.0, 0.4, 1.0 },
        { "amount above 1 is used as 1", 0, 4.0f, 7.0f, 4.0, 0.0, 1.0 },
    };
    const double rate = 48000.0;
    for (const Case& c : cases)
    {
        auto e = prepared (mod1 (c.type, c.rate, c.amount), rate);
        Stereo s ((size_t) (rate * std::max (2.0, 3.0 / c.hz)), 1.0f, 1.0f);
        run (e, Stage::modAndDelay, s);
        const auto [lo, hi] = std::minmax_element (s.left.begin(), s.left.end());
        EXPECT_NEAR (*lo, c.minGain, 2.0e-3) << c.what;
        EXPECT_NEAR (*hi, c.maxGain, 2.0e-3) << c.what;
        EXPECT_NEAR (frequencyOf (s.left, (float) (c.minGain + c.maxGain) / 2.0f, rate), c.hz, 0.002 * c.hz) << c.what;
        if (c.type == 1)
            for (size_t i = 0; i < s.size(); i += 97)
                ASSERT_NEAR (s.left[i] + s.right[i], 1.0f, 1.0e-5f) << c.what << ": the sides move in opposite phase";
        else
            EXPECT_EQ (s.left, s.right) << c.what;
        if (c.type == 5)
        {
            // Half way through a cycle the gain has recovered along the 0.6 power curve.
            const auto half = (size_t) (rate / c.hz / 2.0);
            EXPECT_NEAR (s.left[half], 1.0 - c.amount * (1.0 - std::pow (0.5, 0.6)), 1.0e-4) << c.what;
        }
    }
}

TEST (FxModulation, RingModCarrierRunsFrom33To985Hz)
{
    struct Case
    {
        const char* what;
        float rate, amount;
        double carrier;
    };
    const Case cases[] = {
        { "rate 4 Hz", 4.0f, 1.0f, 345.0 },
        { "rate 0.1 Hz and below", 0.01f, 1.0f, 33.0 },
        { "rate 12 Hz and above", 20.0f, 1.0f, 985.0 },
        { "rate 1 Hz, half depth", 1.0f, 0.5f, 105.0 },
    };
    for (const Case& c : cases)
    {
        auto e = prepared (mod1 (2, c.rate, c.amount));
        Stereo s (48000, 1.0f, 1.0f);
        run (e, Stage::modAndDelay, s);
        const auto [lo, hi] = std::minmax_element (s.left.begin(), s.left.end());
        EXPECT_NEAR (*lo, 1.0 - 2.0 * c.amount, 1.0e-3) << c.what;
        EXPECT_NEAR (*hi, 1.0, 1.0e-3) << c.what;
        EXPECT_NEAR (frequencyOf (s.left, 1.0f - c.amount, 48000.0), c.carrier, 0.001 * c.carrier) << c.what;
    }
}

TEST (FxModulation, WahPeaksWhereTheAmountPutsThePedal)
{
    // 350 Hz at amount 0 up to 350 * 2^3.3 Hz at amount 1; the rate plays no part.
    struct Case
    {
        const char* what;
        float amount, rate;
        double peakHz;
    };
    const Case cases[] = {
        { "heel down", 0.0f, 4.0f, 350.0 },
        { "half way", 0.5f, 0.1f, 350.0 * std::pow (2.0, 1.65) },
        { "toe down", 1.0f, 15.0f, 3446.7 },
    };
    for (const Case& c : cases)
    {
        int best = 0;
        double bestGain = 0.0;
        for (int j = -24; j <= 24; ++j) // quarter semitones, two semitones either side
        {
            const double g = gainAt (mod1 (3, c.rate, c.amount), c.peakHz * std::pow (2.0, j / 48.0), 0.1f);
            if (g > bestGain)
                bestGain = g, best = j;
        }
        EXPECT_LE (std::abs (best), 2) << c.what << ": peak " << best << " quarter semitones off";
        EXPECT_GT (bestGain, 4.0) << c.what << ": a resonant peak";

        auto a = prepared (mod1 (3, c.rate, c.amount));
        auto b = prepared (mod1 (3, c.rate * 3.0f + 1.0f, c.amount));
        Stereo x = noise (4800), y = noise (4800);
        run (a, Stage::modAndDelay, x);
        run (b, Stage::modAndDelay, y);
        EXPECT_EQ (x.left, y.left) << c.what << ": the rate changes nothing";
    }
}

TEST (FxModulation, AutoWahPedalFollowsTheLevel)
{
    struct Case
    {
        const char* what;
        float amplitude;
        bool highPeak; // the pedal is toward the top
    };
    const Case cases[] = { { "quiet: heel down", 1.0e-3f, false }, { "loud: toe down", 1.0f, true } };
    for (const Case& c : cases)
    {
        const fx::Params p = mod1 (4, 4.0f, 0.7f);
        const double low = gainAt (p, 350.0, c.amplitude), high = gainAt (p, 3447.0, c.amplitude);
        if (c.highPeak)
            EXPECT_GT (high, 2.0 * low) << c.what;
        else
            EXPECT_GT (low, 2.0 * high) << c.what;
    }
}

TEST (FxModulation, ChorusAndFlangerDelaysSpanTheirRanges)
{
    // An impulse in at a very slow rate: the left delay sits mid-range (LFO at 0),
    // the right a quarter cycle on at its top. Chorus 12 + 6 dc ms, flanger 2.5 + 2 dc ms,
    // dc = 0.8 a + 0.2; the flanger feeds 0.6 a + 0.2 of its delayed sample back.
    struct Case
    {
        const char* what;
        int type;
        float amount;
        double leftMs, rightMs, echoLevel, feedback;
    };
    const Case cases[] = {
        { "chorus, amount 1", 0, 1.0f, 15.0, 18.0, 0.55, 0.0 },
        { "chorus, amount 0", 0, 0.0f, 12.6, 13.2, 0.55, 0.0 },
        { "flanger, amount 1", 1, 1.0f, 3.5, 4.5, 0.5, 0.8 },
        { "flanger, amount 0", 1, 0.0f, 2.7, 2.9, 0.5, 0.2 },
    };
    const double rate = 48000.0;
    for (const Case& c : cases)
    {
        auto e = prepared (mod2 (c.type, 0.02f, c.amount), rate);
        Stereo s (4800);
        s.left[0] = s.right[0] = 1.0f;
        run (e, Stage::modAndDelay, s);
        for (int side = 0; side < 2; ++side)
        {
            const auto& x = side == 0 ? s.left : s.right;
            const double d = (side == 0 ? c.leftMs : c.rightMs) * 0.001 * rate;
            double first = 0.0, second = 0.0;
            const double at = centroid (x, 1, (size_t) (1.5 * d), &first);
            centroid (x, (size_t) (1.5 * d), (size_t) (2.5 * d), &second);
            const char* name = side == 0 ? " left" : " right";
            EXPECT_NEAR (at, d, 0.5) << c.what << name;
            EXPECT_NEAR (x[0], c.type == 0 ? 0.75 : 0.5, 1.0e-4) << c.what << name << ": the direct sound";
            EXPECT_NEAR (first, c.echoLevel, 1.0e-3) << c.what << name;
            EXPECT_NEAR (second / first, c.feedback, 2.0e-3) << c.what << name;
        }
    }
}

TEST (FxModulation, EnsembleVoicesSitAroundEightMilliseconds)
{
    // Three voices a third of a cycle apart: delay (0.003 slow_i + 0.0004 fast_i) dv + 0.008 s,
    // dv = 0.7 a + 0.3; the slow sweep is offset by 1/6 cycle on the right, the 6 Hz
    // vibrato is the same on both sides. Each voice's echo of an impulse is 0.33 high.
    struct Case
    {
        const char* what;
        float amount;
    };
    const Case cases[] = { { "amount 1", 1.0f }, { "amount 0.3", 0.3f } };
    const double rate = 48000.0, sweepHz = 0.02;
    for (const Case& c : cases)
    {
        auto e = prepared (mod2 (4, (float) sweepHz, c.amount), rate);
        Stereo s (960);
        s.left[0] = s.right[0] = 1.0f;
        run (e, Stage::modAndDelay, s);
        const double dv = 0.7 * c.amount + 0.3;
        EXPECT_NEAR (s.left[0], 0.6, 1.0e-4) << c.what << ": the direct sound";
        EXPECT_NEAR (s.right[0], 0.6, 1.0e-4) << c.what << ": the direct sound";
        for (int side = 0; side < 2; ++side)
            for (int voice = 0; voice < 3; ++voice)
            {
                // The echo is heard at t where t equals the voice's delay at t.
                const double o = side == 1 ? 1.0 / 6.0 : 0.0;
                double t = 0.008;
                for (int k = 0; k < 50; ++k)
                    t = (0.003 * std::sin (2.0 * kPi * (o + sweepHz * t + voice / 3.0))
                         + 0.0004 * std::sin (2.0 * kPi * (6.0 * t + voice / 3.0)))
                            * dv
                        + 0.008;
                const auto& x = side == 0 ? s.left : s.right;
                const double at = t * rate;
                double level = 0.0;
                const double found = centroid (x, (size_t) (at - 24.0), (size_t) (at + 24.0), &level);
                const std::string what = std::string (c.what) + (side == 0 ? " left" : " right") + " voice " + std::to_string (voice);
                EXPECT_NEAR (found, at, 1.0) << what;
                EXPECT_NEAR (level, 0.33, 5.0e-3) << what;
            }
    }
}

TEST (FxModulation, ChorusSweepsAtTheRate)
{
    // Impulses every 40 ms; each echo's delay is read back and compared with the sweep
    // 12 + 3 (1 + sin(2 pi (o + r t))) ms at the time the echo is heard.
    struct Case
    {
        const char* what;
        float rate;
        double hz;
    };
    const Case cases[] = { { "1 Hz", 1.0f, 1.0 }, { "0.3 Hz", 0.3f, 0.3 }, { "above 10 Hz is used as 10 Hz", 25.0f, 10.0 } };
    const double rate = 48000.0;
    const size_t spacing = 1920;
    for (const Case& c : cases)
    {
        auto e = prepared (mod2 (0, c.rate, 1.0f), rate);
        Stereo s (spacing * 80);
        for (size_t i = 0; i < s.size(); i += spacing)
            s.left[i] = s.right[i] = 1.0f;
        run (e, Stage::modAndDelay, s);
        for (int side = 0; side < 2; ++side)
        {
            const auto& x = side == 0 ? s.left : s.right;
            double worst = 0.0;
            for (size_t i = 0; i + spacing < s.size(); i += spacing)
            {
                const double at = centroid (x, i + 500, i + 1000); // 10.4 .. 20.8 ms after
                const double phase = (side == 0 ? 0.0 : 0.25) + c.hz * at / rate;
                const double expected = (0.012 + 0.003 * (1.0 + std::sin (2.0 * kPi * phase))) * rate;
                worst = std::max (worst, std::fabs ((at - (double) i) - expected));
            }
            EXPECT_LT (worst, 0.05 * 0.001 * rate) << c.what << (side == 0 ? " left" : " right") << ": worst error in samples";
        }
    }
}

TEST (FxModulation, PhaserAtTheTopOfItsSweepIsSixAllPassesInAFeedbackLoop)
{
    // Right channel at the start: the LFO is at its top, so every stage turns a
    // quarter cycle at 3000 Hz. With A the six stages and a one-sample loop delay,
    // the response is (1 + pw A / (1 - pf z^-1 A)) / 2, pf = 0.4 a + 0.3, pw = 0.6 a + 0.4.
    struct Case
    {
        const char* what;
        float amount;
        double pf, pw;
    };
    const Case cases[] = { { "amount 0", 0.0f, 0.3, 0.4 }, { "amount 1", 1.0f, 0.7, 1.0 }, { "amount 0.5", 0.5f, 0.5, 0.7 } };
    const double rate = 48000.0;
    const double t = std::tan (kPi * 3000.0 / rate), a = (t - 1.0) / (t + 1.0);
    for (const Case& c : cases)
    {
        const fx::Params p = mod2 (2, 0.02f, c.amount);
        double deepest = 0.0;
        for (double hz : { 300.0, 1000.0, 2000.0, 2800.0, 3000.0, 3200.0, 3600.0, 5000.0, 9000.0 })
        {
            const std::complex<double> z1 = std::polar (1.0, -2.0 * kPi * hz / rate);
            const std::complex<double> A = std::pow ((a + z1) / (1.0 + a * z1), 6);
            const double expected = std::abs ((1.0 + c.pw * A / (1.0 - c.pf * z1 * A)) / 2.0);
            const double measured = gainAt (p, hz, 0.1f, true, 0.02, 0.05);
            EXPECT_NEAR (dB (measured), dB (expected), 0.1) << c.what << " at " << hz << " Hz";
            deepest = std::min (deepest, dB (measured));
        }
        EXPECT_LT (deepest, -9.0) << c.what << ": a deep dip near 3000 Hz";
    }
}

TEST (FxModulation, VibeAtTheTopOfItsSweepIsFourSpreadAllPasses)
{
    // Right channel at the start: LFO at its top, so q = 1 and k = 1 + 3 dv; the four
    // stages turn a quarter cycle at 90, 207, 459 and 990 Hz times k (at most 0.4 sr),
    // and the response is 0.55 (1 + A).
    struct Case
    {
        const char* what;
        float amount;
        double rate;
        bool right;
    };
    const Case cases[] = { { "amount 1", 1.0f, 48000.0, true },
                           { "amount 0", 0.0f, 48000.0, true },
                           { "amount 1 at 8 kHz: top stage limited", 1.0f, 8000.0, true },
                           { "amount 1, left: the middle of the sweep", 1.0f, 48000.0, false },
                           { "amount 0.4, left: the middle of the sweep", 0.4f, 48000.0, false } };
    for (const Case& c : cases)
    {
        // The left side starts half way up its sweep; its LFO at the middle of the window.
        const double lfo = c.right ? 1.0 : std::sin (2.0 * kPi * 0.02 * 0.045);
        const double k = 1.0 + 3.0 * std::pow ((lfo + 1.0) / 2.0, 1.8) * (0.7 * c.amount + 0.3);
        const double bases[4] = { 90.0, 207.0, 459.0, 990.0 };
        for (double hz : { 100.0, 300.0, 700.0, 1500.0, 2500.0, 3800.0 })
        {
            if (hz >= 0.45 * c.rate)
                continue;
            const std::complex<double> z1 = std::polar (1.0, -2.0 * kPi * hz / c.rate);
            std::complex<double> A = 1.0;
            for (double b : bases)
            {
                const double t = std::tan (kPi * std::min (b * k, 0.4 * c.rate) / c.rate), a = (t - 1.0) / (t + 1.0);
                A *= (a + z1) / (1.0 + a * z1);
            }
            const double expected = std::abs (0.55 * (1.0 + A));
            const double measured = gainAt (mod2 (3, 0.02f, c.amount), hz, 0.1f, c.right, 0.02, 0.05, c.rate);
            EXPECT_NEAR (dB (measured), dB (expected), 0.1) << c.what << " at " << hz << " Hz";
        }
    }
}

TEST (FxModulation, SpinRotorTurnsAtItsSpeedAndFollowsTheRateSlowly)
{
    // DC in: the left gain is 1 - ds (1 + cos(2 pi rotor)) / 2, ds = 0.35 a, lowest each
    // time the rotor passes 0. The rotor starts at 0.8 Hz and moves toward the rate
    // with a time constant of 50000 samples: s(t) = r - (r - 0.8) e^(-t / tau).
    struct Case
    {
        const char* what;
        float rate, amount;
    };
    const Case cases[] = { { "already at 0.8 Hz", 0.8f, 1.0f },
                           { "speeding up to 8 Hz", 8.0f, 1.0f },
                           { "slowing to 0.1 Hz", 0.1f, 0.5f },
                           { "slowing to 0.02 Hz, held at 0.05 Hz", 0.02f, 1.0f } };
    const double rate = 48000.0, tau = 50000.0 / rate;
    for (const Case& c : cases)
    {
        // Time of the first full turn: solve r t - (r - 0.8) tau (1 - e^(-t/tau)) = 1.
        const double r = std::max (c.rate, 0.05f); // the rotor's own range
        auto turned = [&] (double t) { return r * t - (r - 0.8) * tau * (1.0 - std::exp (-t / tau)); };
        double lo = 0.0, hi = 20.0;
        for (int k = 0; k < 60; ++k)
            (turned ((lo + hi) / 2.0) < 1.0 ? lo : hi) = (lo + hi) / 2.0;
        const double expected = lo;

        auto e = prepared (mod2 (5, c.rate, c.amount), rate);
        Stereo s ((size_t) ((expected + 0.5) * rate), 1.0f, 1.0f);
        run (e, Stage::modAndDelay, s);
        const size_t from = (size_t) (0.25 * expected * rate);
        const auto lowest = std::min_element (s.left.begin() + (long) from, s.left.end());
        EXPECT_NEAR ((double) (lowest - s.left.begin()) / rate, expected, 0.005 * expected) << c.what;
        EXPECT_NEAR (*lowest, 1.0 - 0.35 * c.amount, 1.0e-4) << c.what;
        if (turned ((double) from / rate) <= 0.5) // the window holds the half turn
            EXPECT_NEAR (*std::max_element (s.left.begin() + (long) from, s.left.end()), 1.0, 1.0e-4) << c.what;
    }
}

TEST (FxModulation, SpinRotorKeepsTurningUnderOtherKinds)
{
    // 5 s of chorus at rate 8 Hz bring the rotor from 0.8 Hz to 8 - 7.2 e^(-4.8) Hz;
    // switched to Spin it turns at that speed at once.
    const double rate = 48000.0;
    auto e = prepared (mod2 (0, 8.0f, 1.0f), rate);
    Stereo warm ((size_t) (5.0 * rate));
    run (e, Stage::modAndDelay, warm);
    e.params.mod2Type = 5;
    Stereo s ((size_t) (0.5 * rate), 1.0f, 1.0f);
    run (e, Stage::modAndDelay, s);
    const double expected = 8.0 - 7.2 * std::exp (-5.25 * rate / 50000.0); // speed half way through
    EXPECT_NEAR (frequencyOf (s.left, 0.825f, rate, 200), expected, 0.05);
}

TEST (FxModulation, SpinDelaysEachSideByItsRotorAngle)
{
    // An impulse at the start: the rotor at 0 puts the left pick-up at the middle of its
    // Doppler swing (1.2 ms) at the lowest gain, the right one a quarter turn on at its
    // longest delay (1.2 + 0.6 dv ms, dv = 0.7 a + 0.3) with half the amplitude dip.
    struct Case
    {
        const char* what;
        float amount;
    };
    const Case cases[] = { { "amount 1", 1.0f }, { "amount 0", 0.0f }, { "amount 0.5", 0.5f } };
    const double rate = 48000.0;
    for (const Case& c : cases)
    {
        auto e = prepared (mod2 (5, 0.8f, c.amount), rate);
        Stereo s (480);
        s.left[0] = s.right[0] = 1.0f;
        run (e, Stage::modAndDelay, s);
        const double dv = 0.7 * c.amount + 0.3, ds = 0.35 * c.amount;
        const double delays[2] = { 0.0012 * rate, (0.0006 * dv + 0.0012) * rate };
        const double levels[2] = { 1.0 - ds, 1.0 - ds / 2.0 };
        for (int side = 0; side < 2; ++side)
        {
            const auto& x = side == 0 ? s.left : s.right;
            double level = 0.0;
            const double at = centroid (x, 1, x.size(), &level);
            const char* name = side == 0 ? " left" : " right";
            EXPECT_NEAR (at, delays[side], 0.3) << c.what << name;
            EXPECT_NEAR (level, levels[side], 2.0e-3) << c.what << name;
        }
    }
}

TEST (FxModulation, WahIsAResonantBandPassOverTheDirectSignal)
{
    // The wah's state-variable filter (band := band + g (x - low - 0.22 band), low :=
    // low + g band, g = 2 sin(pi f / sr)) as a transfer function, under a quarter of the
    // direct signal: 0.25 + 1.6 band. The pedal sets f = 350 * 2^(3.3 p): for "Wah" p is
    // the amount; for "Auto-Wah" it is 6 e (a + 0.3), e the level a steady input holds it at.
    struct Case
    {
        const char* what;
        int type;
        float amount;
        double pedal;
        float offset; // a steady level beside the probe, for the auto-wah's detector
    };
    const Case cases[] = {
        { "wah at amount 0.5", 3, 0.5f, 0.5, 0.0f },
        { "wah at amount 0.2", 3, 0.2f, 0.2, 0.0f },
        { "auto-wah held by a level of 0.05", 4, 0.5f, 6.0 * 0.05 * 0.8, 0.05f },
        { "auto-wah held by a level of 0.1", 4, 0.2f, 6.0 * 0.1 * 0.5, 0.1f },
    };
    const double rate = 48000.0;
    for (const Case& c : cases)
    {
        const double f = 350.0 * std::pow (2.0, 3.3 * c.pedal);
        const double g = 2.0 * std::sin (kPi * f / rate);
        for (double ratio : { 0.1, 0.5, 0.8, 0.95, 1.0, 1.05, 1.25, 2.0, 8.0 })
        {
            const double hz = f * ratio;
            const std::complex<double> z1 = std::polar (1.0, -2.0 * kPi * hz / rate);
            const auto band = g * (1.0 - z1) / ((1.0 - (1.0 - 0.22 * g) * z1) * (1.0 - z1) + g * g * z1);
            const double expected = std::abs (0.25 + 1.6 * band);

            auto e = prepared (mod1 (c.type, 4.0f, c.amount), rate);
            const size_t settle = (size_t) (0.3 * rate), window = (size_t) (0.2 * rate);
            // The probe on the left, the steady level on the right: the detector takes the
            // louder side, so it holds still at the level.
            const float probe = 0.002f;
            Stereo s = sine (settle + window, hz, rate, probe);
            std::fill (s.right.begin(), s.right.end(), c.offset);
            run (e, Stage::modAndDelay, s);
            const double measured = amplitudeAt (s.left, settle, window, hz, rate) / probe;
            EXPECT_NEAR (dB (measured), dB (expected), 0.15) << c.what << " at " << ratio << " of the peak";
        }
    }
}

TEST (FxModulation, AutoWahDetectorRisesTwentyTimesFasterThanItFalls)
{
    // A steady level in: the detector approaches it with 20 k per sample, k = 1 -
    // e^(-4 rate / sr); once the input stops it falls with k.
    struct Case
    {
        const char* what;
        float rate;
    };
    const Case cases[] = { { "rate 4 Hz", 4.0f }, { "rate 1 Hz", 1.0f }, { "rate 20 Hz, held at 12 Hz", 20.0f } };
    const double sr = 48000.0;
    for (const Case& c : cases)
    {
        const double k = 1.0 - std::exp (-4.0 * std::min (c.rate, 12.0f) / sr);
        auto e = prepared (mod1 (4, c.rate, 0.5f), sr);
        const int rise = 100, fall = 2000;
        Stereo up ((size_t) rise, 0.5f, 0.5f);
        run (e, Stage::modAndDelay, up);
        EXPECT_NEAR (e.wahEnvelope / 0.5, 1.0 - std::pow (1.0 - 20.0 * k, rise), 0.002) << c.what << ": rising";
        const double top = e.wahEnvelope;
        Stereo down ((size_t) fall);
        run (e, Stage::modAndDelay, down);
        EXPECT_NEAR (e.wahEnvelope / top, std::pow (1.0 - k, fall), 0.002) << c.what << ": falling";
    }
}
