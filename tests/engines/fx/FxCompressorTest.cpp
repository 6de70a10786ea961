// Tests of the compressor's curve, hold and release.
#include <gtest/gtest.h>

#include "FxTestSignals.h"

using namespace fxtest;

namespace
{
fx::Params compressor (float amount, bool fast)
{
    fx::Params p;
    p.compOn = true;
    p.compAmt = amount;
    p.compFast = fast;
    return p;
}
} // namespace

TEST (FxCompressor, SteadyLevelsFollowTheStaticCurve)
{
    // Threshold -6 - 24 a dB, ratio 2:1 .. 8:1, make-up half the reduction at 0 dB.
    struct Case
    {
        const char* what;
        float amount;
        bool fast;
        double inputDb;
        double gainDb;
    };
    const Case cases[] = {
        { "amount 0 at 0 dB: 3 dB over -6 at 2:1, 1.5 made up", 0.0f, false, 0.0, -1.5 },
        { "amount 0 below threshold: make-up only", 0.0f, false, -20.0, 1.5 },
        { "amount 1 at 0 dB: -26.25 + 13.125", 1.0f, false, 0.0, -13.125 },
        { "amount 1 at -20 dB: 10 dB over -30 at 8:1", 1.0f, false, -20.0, 13.125 - 8.75 },
        { "amount 1 below threshold", 1.0f, false, -40.0, 13.125 },
        { "amount 0.5 at -6 dB: 12 dB over -18 at 5:1", 0.5f, false, -6.0, 7.2 - 9.6 },
        { "fast response, same curve", 0.5f, true, -6.0, 7.2 - 9.6 },
        { "amount 0.25 at 0 dB: 12 dB over -12 at 3.5:1", 0.25f, true, 0.0, 0.5 * 12.0 * (1.0 - 1.0 / 3.5) - 12.0 * (1.0 - 1.0 / 3.5) },
        { "amount above 1 is used as 1", 3.0f, false, 0.0, -13.125 },
    };
    for (const Case& c : cases)
    {
        auto e = prepared (compressor (c.amount, c.fast));
        const auto a = (float) std::pow (10.0, c.inputDb / 20.0);
        Stereo s (48000);
        for (size_t i = 0; i < s.size(); ++i)
        {
            s.left[i] = (i & 1) ? a : -a; // constant magnitude, alternating sign
            s.right[i] = 0.5f * s.left[i];
        }
        run (e, Stage::comp, s);
        const size_t last = s.size() - 1;
        EXPECT_NEAR (dB (std::fabs (s.left[last]) / a), c.gainDb, 0.01) << c.what;
        EXPECT_NEAR (s.right[last], 0.5f * s.left[last], 1.0e-6f) << c.what << ": one gain for both channels";
    }
}

TEST (FxCompressor, PeakIsHeldFor25MsThenFallsWithTheEnvelope)
{
    struct Case
    {
        const char* what;
        double rate;
        bool fast;
        int holdSamples;
    };
    const Case cases[] = {
        { "48 kHz", 48000.0, false, 1200 },
        { "48 kHz fast", 48000.0, true, 1200 },
        { "44.1 kHz", 44100.0, false, 1102 },
        { "96 kHz fast", 96000.0, true, 2400 },
    };
    // Amount 1: threshold -30 dB, 8:1 (q = 0.875), 13.125 dB make-up, so the held
    // level can be read back from the gain while it stays above -30 dB.
    const double q = 0.875, threshold = -30.0, makeUp = 13.125;
    const float quiet = 0.01f;
    for (const Case& c : cases)
    {
        auto e = prepared (compressor (1.0f, c.fast), c.rate);
        const auto loud = (size_t) (0.1 * c.rate);
        Stereo s ((size_t) (0.2 * c.rate));
        for (size_t i = 0; i < s.size(); ++i)
            s.left[i] = s.right[i] = i < loud ? 1.0f : quiet;
        run (e, Stage::comp, s);

        auto heldDb = [&] (size_t i) { return threshold + (makeUp - dB (s.left[i] / quiet)) / q; };
        for (int j = 1; j < c.holdSamples; ++j)
            ASSERT_EQ (s.left[loud + (size_t) j], s.left[loud]) << c.what << ": level held at quiet sample " << j;
        EXPECT_GT (s.left[loud + (size_t) c.holdSamples], s.left[loud]) << c.what << ": level falls after the hold";

        // After the hold the held level follows the falling envelope with a 5 ms lag:
        // the envelope E(t) = quiet + (H0 - quiet) e^(-t/tau) seen through a one-pole
        // of 5 ms, solved in closed form.
        const double h0 = std::pow (10.0, heldDb (loud) / 20.0);
        const double tau = c.fast ? 0.08 : 0.25, tauHold = 0.005;
        const double t0 = (c.holdSamples - 1) / c.rate; // last sample still held
        const double e0 = quiet + (h0 - quiet) * std::exp (-(t0 + 1.0 / c.rate) / tau);
        const double follow = (e0 - quiet) * tau / (tau - tauHold);
        for (double after : { 0.005, 0.01, 0.03 })
        {
            const double t = after;
            const double expected = quiet + follow * std::exp (-t / tau)
                                    + (h0 - quiet - follow) * std::exp (-t / tauHold);
            const auto i = loud + (size_t) c.holdSamples - 1 + (size_t) std::lround (t * c.rate);
            EXPECT_NEAR (heldDb (i), dB (expected), 0.1) << c.what << ", " << after * 1000.0 << " ms after the hold";
        }
    }
}

TEST (FxCompressor, AttackFollowsTheChosenResponse)
{
    // From silence a step to 0 dB: the envelope reaches 1 - 1/e of it after the attack time.
    struct Case
    {
        const char* what;
        bool fast;
        double attack;
    };
    const Case cases[] = { { "slow: 10 ms", false, 0.01 }, { "fast: 1 ms", true, 0.001 } };
    for (const Case& c : cases)
    {
        auto e = prepared (compressor (1.0f, c.fast));
        Stereo s (4800, 1.0f, 1.0f);
        run (e, Stage::comp, s);
        const auto i = (size_t) std::lround (c.attack * 48000.0) - 1;
        const double level = -30.0 + (13.125 - dB (s.left[i])) / 0.875;
        EXPECT_NEAR (level, dB (1.0 - std::exp (-1.0)), 0.05) << c.what;
    }
}
