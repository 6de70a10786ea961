// Tests of the delay's echoes, feedback and ping-pong.
#include <gtest/gtest.h>

#include "FxTestSignals.h"

using namespace fxtest;

namespace
{
fx::Params delay (float time, float fb, float mix, bool ping)
{
    fx::Params p;
    p.dlyOn = true;
    p.dlyTime = time;
    p.dlyFb = fb;
    p.dlyMix = mix;
    p.dlyPing = ping;
    return p;
}

double sum (const std::vector<float>& x, size_t from, size_t count)
{
    double s = 0.0;
    for (size_t i = from; i < from + count && i < x.size(); ++i)
        s += x[i];
    return s;
}

// First index at or after from where |x| exceeds level.
size_t onset (const std::vector<float>& x, size_t from, float level = 1.0e-3f)
{
    for (size_t i = from; i < x.size(); ++i)
        if (std::fabs (x[i]) > level)
            return i;
    return SIZE_MAX;
}
} // namespace

TEST (FxDelay, EchoesArriveAtTheDelayTimeScaledByFeedback)
{
    // An impulse in: echo n starts n delay times later; the damping low-pass keeps its
    // sum (DC gain 1), so echo n sums to mix fb^(n-1) on the side it is heard.
    struct Case
    {
        const char* what;
        double rate;
        float time, fb, mix;
        bool ping;
        float inL, inR;
    };
    const Case cases[] = {
        { "stereo, each side its own", 48000.0, 0.25f, 0.5f, 1.0f, false, 1.0f, 0.5f },
        { "stereo at 44.1 kHz", 44100.0, 0.1f, 0.7f, 0.4f, false, 1.0f, -1.0f },
        { "ping-pong, mono impulse", 48000.0, 0.25f, 0.5f, 1.0f, true, 1.0f, 1.0f },
        { "ping-pong takes the mono sum", 96000.0, 0.5f, 0.9f, 0.6f, true, 1.0f, 0.5f },
        { "feedback 0: one echo", 48000.0, 0.125f, 0.0f, 1.0f, false, 1.0f, 1.0f },
        { "feedback above 0.95 is used as 0.95", 48000.0, 0.125f, 2.0f, 1.0f, false, 1.0f, 1.0f },
    };
    for (const Case& c : cases)
    {
        auto e = prepared (delay (c.time, c.fb, c.mix, c.ping), c.rate);
        const auto t = (size_t) std::lround (c.time * c.rate);
        Stereo s (5 * t);
        s.left[0] = c.inL;
        s.right[0] = c.inR;
        run (e, Stage::modAndDelay, s);
        EXPECT_EQ (s.left[0], c.inL) << c.what << ": the direct sound is unchanged";
        const double fb = std::min (c.fb, 0.95f);
        for (int n = 1; n <= 4; ++n)
        {
            const size_t at = (size_t) n * t;
            double wantL, wantR;
            if (c.ping)
            {
                const double mono = (c.inL + c.inR) / 2.0; // odd echoes left, even right
                wantL = n % 2 == 1 ? mono : 0.0;
                wantR = n % 2 == 0 ? mono : 0.0;
            }
            else
            {
                wantL = c.inL;
                wantR = c.inR;
            }
            const double scale = c.mix * std::pow (fb, n - 1);
            const std::string what = std::string (c.what) + ", echo " + std::to_string (n);
            EXPECT_NEAR (sum (s.left, at - t / 2, t), wantL * scale, 1.0e-4) << what << " left";
            EXPECT_NEAR (sum (s.right, at - t / 2, t), wantR * scale, 1.0e-4) << what << " right";
            if (std::fabs (wantL * scale) > 1.0e-2)
            {
                EXPECT_EQ (onset (s.left, at - t / 2), at) << what << " left starts on time";
            }
            if (n == 1 && ! c.ping && std::fabs (wantL * scale) > 1.0e-2)
            {
                // The damping is a one-pole low-pass at 4500 Hz: the echo opens with its first tap.
                EXPECT_NEAR (s.left[at] / (wantL * scale), 1.0 - std::exp (-2.0 * kPi * 4500.0 / c.rate), 1.0e-3)
                    << what << " left is damped";
            }
            if (std::fabs (wantR * scale) > 1.0e-2)
            {
                EXPECT_EQ (onset (s.right, at - t / 2), at) << what << " right starts on time";
            }
        }
    }
}

TEST (FxDelay, TimeIsLimitedToWhatTheLineHoldsFromTheFirstSample)
{
    // A time taken at reset plays like the same time set later: limited to 0.01..1.99 s.
    struct Case
    {
        const char* what;
        float time;
        double expected; // seconds
    };
    const Case cases[] = {
        { "in range", 0.5f, 0.5 },
        { "below 0.01 s", 0.001f, 0.01 },
        { "negative", -1.0f, 0.01 },
        { "beyond the line", 5.0f, 1.99 },
        { "infinite", HUGE_VALF, 1.99 },
        { "not a number", std::nanf (""), 0.01 },
    };
    for (const Case& c : cases)
    {
        auto e = prepared (delay (c.time, 0.0f, 1.0f, false));
        const auto at = (size_t) std::lround (c.expected * 48000.0);
        Stereo s (at + 4800);
        s.left[0] = s.right[0] = 1.0f;
        run (e, Stage::modAndDelay, s);
        EXPECT_EQ (onset (s.left, 1), at) << c.what;
        EXPECT_NEAR (sum (s.left, 1, s.size()), 1.0, 1.0e-4) << c.what << ": one echo, nothing else";
    }
}

TEST (FxDelay, InputFadesInOver20Ms)
{
    // Constant input, no feedback: the echo replays the input crossfade, reaching
    // full level 20 ms after its start.
    fx::Params p = delay (0.1f, 0.0f, 1.0f, false);
    p.dlyOn = false;
    auto e = prepared (p);
    e.params.dlyOn = true;
    Stereo s (9600, 1.0f, 1.0f);
    run (e, Stage::modAndDelay, s);
    const size_t t = 4800;
    for (size_t k : { 96u, 240u, 480u, 720u })
        EXPECT_NEAR (s.left[t + k] - 1.0f, (double) k / 960.0, 0.01) << k << " samples in";
    EXPECT_NEAR (s.left[t + 1000] - 1.0f, 1.0, 1.0e-4);
}

TEST (FxDelay, SwitchingOffStopsInputAndEchoesFollowTheChain)
{
    // Alone, a delay switched off goes silent when its fade ends (the call is skipped)
    // and keeps its lines; with a modulation running its echoes die away by feedback.
    struct Case
    {
        const char* what;
        bool modulationOn;
    };
    const Case cases[] = { { "delay alone", false }, { "modulation running", true } };
    const size_t t = 12000; // 0.25 s
    for (const Case& c : cases)
    {
        fx::Params p = delay (0.25f, 0.5f, 1.0f, false);
        p.mod1On = c.modulationOn;
        p.mod1Amt = 0.0f; // a tremolo of depth 0 leaves the signal as it is
        auto e = prepared (p);
        Stereo s (8 * t);
        s.left[0] = s.right[0] = 1.0f;
        s.left[t / 2 + 2048] = 1.0f; // arrives after the switch-off: must not echo
        run (e, Stage::modAndDelay, s, 0, t / 2);
        e.params.dlyOn = false;
        run (e, Stage::modAndDelay, s, t / 2, 4 * t);
        if (c.modulationOn)
        {
            for (int n = 1; n <= 3; ++n)
                EXPECT_NEAR (sum (s.left, (size_t) n * t - t / 4, t / 2), std::pow (0.5, n - 1), 1.0e-4)
                    << c.what << ", echo " << n;
            EXPECT_NEAR (sum (s.left, t / 2 + 2049 + t - t / 4, t / 2), 0.0, 1.0e-4) << c.what << ": new input does not enter";
        }
        else
        {
            EXPECT_NEAR (sum (s.left, t / 2 + 2049, 4 * t - t / 2 - 2049), 0.0, 1.0e-9) << c.what << ": silent after the fade";
            // Switched on again: what was left in the lines plays on.
            e.params.dlyOn = true;
            run (e, Stage::modAndDelay, s, 4 * t, 8 * t);
            EXPECT_NEAR (sum (s.left, 4 * t, 4 * t), 1.0 + 0.5 + 0.25 + 0.125, 0.1) << c.what << ": the old echo replays";
        }
    }
}

TEST (FxDelay, NewTimeIsReachedWithAn80MsGlide)
{
    // The time in use moves to a new setting as T + (T0 - T) e^(-t / 0.08 s); an impulse
    // sent as the setting changes returns when t equals the time in use at t.
    struct Case
    {
        const char* what;
        float from, to;
    };
    const Case cases[] = { { "shorter", 0.5f, 0.25f }, { "longer", 0.1f, 0.3f }, { "much shorter", 1.9f, 0.2f } };
    const double rate = 48000.0;
    for (const Case& c : cases)
    {
        auto e = prepared (delay (c.from, 0.0f, 1.0f, false), rate);
        Stereo warm (4800);
        run (e, Stage::modAndDelay, warm);
        e.params.dlyTime = c.to;
        Stereo s ((size_t) (2.0 * rate));
        s.left[0] = s.right[0] = 1.0f;
        run (e, Stage::modAndDelay, s);

        double t = c.to;
        for (int k = 0; k < 100; ++k)
            t = c.to + (c.from - c.to) * std::exp (-t / 0.08);
        const double groupDelay = std::exp (-2.0 * kPi * 4500.0 / rate) / (1.0 - std::exp (-2.0 * kPi * 4500.0 / rate));
        double m = 0.0, total = 0.0;
        for (size_t i = 1; i < s.size(); ++i)
        {
            m += (double) i * s.left[i];
            total += s.left[i];
        }
        ASSERT_GT (total, 0.1) << c.what << ": an echo (squeezed or stretched by the glide)";
        EXPECT_NEAR (m / total - groupDelay, t * rate, 2.0) << c.what << ": instant change would be " << c.to * rate;
    }
}
