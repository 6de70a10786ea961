// Tests of the effect block's switching, reset and bypass.
#include <gtest/gtest.h>

#include "FxTestSignals.h"

#include <juce_core/juce_core.h>

#include <cstring>
#include <functional>

using namespace fxtest;

namespace
{
// Every member of the block as numbers, lines included, to see whether a call changed any.
std::vector<double> snapshot (const fx::Effects& e)
{
    std::vector<double> v { e.sampleRate, e.mod1Phase, (double) e.modWrite, e.mod2Phase, e.wahEnvelope,
                            e.ringPhase, e.ensemblePhase, e.spinPhase, e.spinSpeed, (double) e.ampBuiltFor,
                            (double) e.dlyWrite, e.dlyTimeNow, e.compHold, e.compEnvelope, (double) e.compHoldCount };
    for (const fx::Ramp* r : { &e.mod1Ramp, &e.mod2Ramp, &e.dlyRamp, &e.compRamp, &e.ampRamp })
        v.insert (v.end(), { r->value, r->step });
    for (int c = 0; c < 2; ++c)
    {
        v.insert (v.end(), { e.flangerFeedback[c], e.phaserFeedback[c], e.wahLow[c], e.wahBand[c], e.dlyDamp[c] });
        v.insert (v.end(), std::begin (e.phaserState[c]), std::end (e.phaserState[c]));
        v.insert (v.end(), std::begin (e.vibeState[c]), std::end (e.vibeState[c]));
        v.insert (v.end(), e.modLine[c].begin(), e.modLine[c].end());
        v.insert (v.end(), e.dlyLine[c].begin(), e.dlyLine[c].end());
    }
    for (const fx::Biquad& b : e.ampFilters)
        v.insert (v.end(), { b.b0, b.b1, b.b2, b.a1, b.a2, b.s1, b.s2 });
    return v;
}

bool bitwiseEqual (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

struct Switch
{
    const char* what;
    Stage stage;
    std::function<void (fx::Params&, bool)> set; // switches the effect on or off
};

const Switch switches[] = {
    { "tremolo", Stage::modAndDelay, [] (fx::Params& p, bool on) { p.mod1On = on; p.mod1Type = 0; p.mod1Amt = 1.0f; } },
    { "auto-wah", Stage::modAndDelay, [] (fx::Params& p, bool on) { p.mod1On = on; p.mod1Type = 4; } },
    { "chorus", Stage::modAndDelay, [] (fx::Params& p, bool on) { p.mod2On = on; p.mod2Type = 0; } },
    { "phaser", Stage::modAndDelay, [] (fx::Params& p, bool on) { p.mod2On = on; p.mod2Type = 2; } },
    { "amp Twin", Stage::amp, [] (fx::Params& p, bool on) { p.ampType = on ? 1 : 0; p.ampDrive = 0.8f; } },
    { "amp JC", Stage::amp, [] (fx::Params& p, bool on) { p.ampType = on ? 2 : 0; p.ampDrive = 0.8f; } },
    { "amp Small", Stage::amp, [] (fx::Params& p, bool on) { p.ampType = on ? 3 : 0; p.ampDrive = 0.8f; } },
    { "compressor", Stage::comp, [] (fx::Params& p, bool on) { p.compOn = on; p.compAmt = 1.0f; } },
};
} // namespace

TEST (Effects, EverySwitchCrossfadesOver20Ms)
{
    // The same input through a block that stays on and one that is switched: the
    // switched output is dry + v (on - dry), v moving linearly over 20 ms.
    for (double rate : { 48000.0, 44100.0, 96000.0 })
        for (const Switch& sw : switches)
            for (bool switchOn : { true, false })
            {
                const std::string what = std::string (sw.what) + (switchOn ? " on" : " off") + " at " + std::to_string ((int) rate);
                const auto fade = (size_t) std::lround (0.02 * rate);
                const size_t warm = switchOn ? 0 : 480, n = warm + 2 * fade;
                const Stereo dry = noise (n);

                fx::Params on;
                sw.set (on, true);
                auto steady = prepared (on, rate);
                Stereo wet = dry;
                run (steady, sw.stage, wet);

                fx::Params start;
                sw.set (start, ! switchOn);
                auto switched = prepared (start, rate);
                Stereo out = dry;
                run (switched, sw.stage, out, 0, warm);
                sw.set (switched.params, switchOn);
                run (switched, sw.stage, out, warm, n, 64);

                int checked = 0;
                for (size_t k = 0; k < 2 * fade; ++k)
                {
                    const size_t i = warm + k;
                    const double target = switchOn ? 1.0 : 0.0;
                    double expected = std::min (1.0, (double) (k + 1) / (double) fade);
                    if (! switchOn)
                        expected = 1.0 - expected;
                    if (k >= fade + 1)
                    {
                        // Done: exactly the on output, or exactly the input.
                        const float want = target > 0.5 ? wet.left[i] : dry.left[i];
                        ASSERT_EQ (out.left[i], want) << what << ", sample " << k;
                        continue;
                    }
                    const double span = wet.left[i] - dry.left[i];
                    if (std::fabs (span) < 0.02)
                        continue;
                    const double v = (out.left[i] - dry.left[i]) / span;
                    ASSERT_NEAR (v, expected, 2.0e-3) << what << ", sample " << k;
                    ++checked;
                }
                EXPECT_GT (checked, (int) fade / 4) << what;
            }
}

TEST (Effects, OffAndFadedOutLeavesBufferAndStateUntouched)
{
    // An effect that is off and faded out costs a comparison: the call returns before
    // it touches the buffer, a line, a phase or a filter.
    struct Case
    {
        const char* what;
        Stage stage;
        std::function<void (fx::Params&)> before; // what ran before everything was switched off
    };
    const Case cases[] = {
        { "mod and delay after a reset", Stage::modAndDelay, [] (fx::Params&) {} },
        { "mod and delay after wah, flanger and delay ran", Stage::modAndDelay,
          [] (fx::Params& p) { p.mod1On = p.mod2On = p.dlyOn = true; p.mod1Type = 4; p.mod2Type = 1; p.dlyPing = true; } },
        { "mod and delay after spin and ring mod", Stage::modAndDelay,
          [] (fx::Params& p) { p.mod1On = p.mod2On = true; p.mod1Type = 2; p.mod2Type = 5; } },
        { "amp after a reset", Stage::amp, [] (fx::Params&) {} },
        { "amp after Small faded out", Stage::amp, [] (fx::Params& p) { p.ampType = 3; } },
        { "compressor after a reset", Stage::comp, [] (fx::Params&) {} },
        { "compressor after it ran", Stage::comp, [] (fx::Params& p) { p.compOn = true; p.compFast = true; } },
    };
    for (const Case& c : cases)
    {
        fx::Params p;
        c.before (p);
        auto e = prepared (p);
        Stereo warm = noise (9600, 7u);
        run (e, c.stage, warm);
        e.params = fx::Params {}; // all off
        Stereo fadeOut = noise (1024, 8u);
        run (e, c.stage, fadeOut);

        const auto before = snapshot (e);
        const Stereo input = noise (4096, 9u);
        Stereo s = input;
        run (e, c.stage, s);
        EXPECT_TRUE (bitwiseEqual (s.left, input.left) && bitwiseEqual (s.right, input.right)) << c.what;
        EXPECT_TRUE (snapshot (e) == before) << c.what;
    }
}

TEST (Effects, EffectThatIsOffPassesTheSignalWhileOthersRun)
{
    // The delay keeps the call running; at mix 0 and with both modulations off the
    // signal passes bit for bit.
    fx::Params p;
    p.dlyOn = true;
    p.dlyMix = 0.0f;
    p.dlyFb = 0.9f;
    auto e = prepared (p);
    const Stereo input = noise (48000);
    Stereo s = input;
    run (e, Stage::modAndDelay, s);
    EXPECT_TRUE (bitwiseEqual (s.left, input.left) && bitwiseEqual (s.right, input.right));
}

TEST (Effects, ResetStartsWhatIsOnAtFullLevelWithEmptyMemory)
{
    fx::Params p;
    p.mod2On = p.dlyOn = p.compOn = true;
    p.mod1On = false;
    p.ampType = 2;
    p.dlyFb = 0.9f;
    auto e = prepared (p);
    Stereo warm = noise (48000);
    run (e, Stage::modAndDelay, warm);
    run (e, Stage::amp, warm);
    run (e, Stage::comp, warm);

    const float spinSpeed = e.spinSpeed;
    e.reset();
    EXPECT_EQ (e.spinSpeed, spinSpeed) << "the spin rotor keeps turning at its speed";
    EXPECT_NE (spinSpeed, 0.8f) << "the rotor had moved toward the rate";

    // Apart from the rotor speed and the amp coefficients (rebuilt at the next buffer),
    // a reset block is the same as a newly prepared one.
    auto fresh = prepared (p);
    fresh.spinSpeed = e.spinSpeed;
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (e.ampFilters[i].s1, 0.0f);
        EXPECT_EQ (e.ampFilters[i].s2, 0.0f);
        fresh.ampFilters[i] = e.ampFilters[i];
    }
    EXPECT_TRUE (snapshot (e) == snapshot (fresh));
    EXPECT_EQ (e.mod2Ramp.value, 1.0f);
    EXPECT_EQ (e.ampRamp.value, 1.0f);
    EXPECT_EQ (e.mod1Ramp.value, 0.0f);
}

TEST (Effects, LineReadWrapsFromEitherSide)
{
    const std::vector<float> line { 0.0f, 1.0f, 2.0f, 3.0f };
    struct Case
    {
        const char* what;
        double pos;
        float expected;
    };
    const Case cases[] = {
        { "inside", 1.5, 1.5f },
        { "between last and first", 3.75, 0.75f },
        { "just below 0", -0.5, 1.5f },
        { "one line back", -2.5, 1.5f },
        { "past the end", 4.25, 0.25f },
        { "several lines on", 9.5, 1.5f },
        { "far back", -4.0e9 + 1.0, 1.0f },
        { "tiny negative rounds onto the end", -1.0e-20, 0.0f },
        { "not a number", std::nan (""), 0.0f },
        { "infinite", HUGE_VAL, 0.0f },
        { "minus infinite", -HUGE_VAL, 0.0f },
    };
    for (const Case& c : cases)
        EXPECT_NEAR (fx::readLine (line, c.pos), c.expected, 1.0e-5f) << c.what;
}

TEST (Effects, ABlockNotYetPreparedIsSilentAndStaysInItsMemory)
{
    // Every effect on, its lines not yet sized: each stage leaves silence and reads or
    // writes nothing (a line of no length has nothing to read).
    fx::Effects e;
    for (const auto& s : switches)
        s.set (e.params, true);
    e.params.dlyOn = true;
    e.params.dlyMix = 1.0f;
    ASSERT_FALSE (e.isPrepared());
    for (const auto* stage : { "mod and delay", "amp", "comp" })
    {
        std::vector<float> left (512, 0.5f), right (512, -0.5f);
        const juce::String which (stage);
        if (which == "amp")
            e.processAmp (left.data(), right.data(), 512);
        else if (which == "comp")
            e.processComp (left.data(), right.data(), 512);
        else
            e.processModAndDelay (left.data(), right.data(), 512);
        EXPECT_TRUE (bitwiseEqual (left, std::vector<float> (512, 0.0f))) << stage;
        EXPECT_TRUE (bitwiseEqual (right, std::vector<float> (512, 0.0f))) << stage;
    }
    e.prepare (48000.0);
    EXPECT_TRUE (e.isPrepared());
}
