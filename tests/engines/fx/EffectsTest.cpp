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

TEST (Effects, AtRestTheBlockCarriesOnAsOverSilence)
{
    // Two blocks hear the same music, then ten seconds of silence, by which every tail
    // has died away. One goes on through five more seconds of silence; the other lets
    // go of its tails and rests through them, settings changing on the way. Both then
    // play on: the same sound to float rounding, and the same oscillators and detectors.
    struct Case
    {
        const char* what;
        fx::Params before;
        std::function<void (fx::Params&)> change; // applied halfway through the rest
    };
    const auto with = [] (std::function<void (fx::Params&)> set) {
        fx::Params p;
        set (p);
        return p;
    };
    const Case cases[] = {
        { "tremolo and chorus", with ([] (fx::Params& p) { p.mod1On = p.mod2On = true; }), [] (fx::Params&) {} },
        { "ring mod, ensemble, delay", with ([] (fx::Params& p) { p.mod1On = p.mod2On = p.dlyOn = true; p.mod1Type = 2; p.mod2Type = 4; }),
          [] (fx::Params& p) { p.mod1Rate = 7.0f; } },
        { "auto-wah, spin speeding up", with ([] (fx::Params& p) { p.mod1On = p.mod2On = true; p.mod1Type = 4; p.mod2Type = 5; }),
          [] (fx::Params& p) { p.mod2Rate = 8.0f; } },
        { "wah, phaser, ping-pong", with ([] (fx::Params& p) { p.mod1On = p.mod2On = p.dlyOn = p.dlyPing = true; p.mod1Type = 3; p.mod2Type = 2; }),
          [] (fx::Params& p) { p.dlyTime = 0.9f; } },
        { "pump, vibe, amp and compressor", with ([] (fx::Params& p) { p.mod1On = p.mod2On = p.compOn = true; p.mod1Type = 5; p.mod2Type = 3; p.ampType = 2; }),
          [] (fx::Params& p) { p.compFast = true; } },
        { "flanger switched off at rest", with ([] (fx::Params& p) { p.mod2On = true; p.mod2Type = 1; p.ampType = 1; }),
          [] (fx::Params& p) { p.mod2On = false; p.ampType = 3; } },
        { "everything switched on at rest", with ([] (fx::Params&) {}),
          [] (fx::Params& p) { p.mod1On = p.mod2On = p.dlyOn = p.compOn = true; p.ampType = 1; p.mod2Type = 5; } },
    };
    constexpr double rate = 48000.0;
    for (const auto& c : cases)
    {
        fx::Effects blocks[2] = { prepared (c.before, rate), prepared (c.before, rate) };
        Stereo played[2] = { noise (24000, 3), noise (24000, 3) };
        const auto all = [] (fx::Effects& e, Stereo& s) {
            run (e, Stage::modAndDelay, s);
            run (e, Stage::amp, s);
            run (e, Stage::comp, s);
        };
        for (int k = 0; k < 2; ++k)
        {
            all (blocks[k], played[k]);
            Stereo silence (480000);
            all (blocks[k], silence);
        }

        blocks[1].clearTails();
        for (int half = 0; half < 2; ++half)
        {
            if (half == 1)
                for (auto& b : blocks)
                    c.change (b.params);
            Stereo silence (120000);
            all (blocks[0], silence);
            for (int done = 0; done < 120000; done += 256)
                blocks[1].advanceIdle (std::min (256, 120000 - done));
        }

        // Blocks 0 and 1 play on; copies of block 0 play the same music with one
        // sample a unit in its last place away: the float rounding of the effects
        // themselves (their low filters carry their rounding for long) bounds what a
        // difference of rounding may become.
        Stereo after[2] = { noise (48000, 9), noise (48000, 9) };
        const fx::Effects before = blocks[0];
        all (blocks[0], after[0]);
        all (blocks[1], after[1]);
        double level = 0.0, worst = 0.0, spread = 0.0;
        for (size_t i = 0; i < after[0].size(); ++i)
        {
            level = std::max (level, (double) std::abs (after[0].left[i]));
            worst = std::max ({ worst, (double) std::abs (after[0].left[i] - after[1].left[i]),
                                (double) std::abs (after[0].right[i] - after[1].right[i]) });
        }
        for (size_t at : { 100, 7000, 20000, 33000 })
        {
            fx::Effects nudged = before;
            Stereo music = noise (48000, 9);
            music.left[at] = std::nextafter (music.left[at], 1.0f);
            all (nudged, music);
            for (size_t i = 0; i < music.size(); ++i)
                spread = std::max ({ spread, (double) std::abs (after[0].left[i] - music.left[i]),
                                     (double) std::abs (after[0].right[i] - music.right[i]) });
        }
        ASSERT_GT (level, 0.05) << c.what;
        EXPECT_LT (worst, std::max (level * 1e-5, 4.0 * spread)) << c.what;
        for (const auto phase : { &fx::Effects::mod1Phase, &fx::Effects::mod2Phase, &fx::Effects::ringPhase,
                                   &fx::Effects::ensemblePhase, &fx::Effects::spinPhase })
            EXPECT_NEAR (blocks[0].*phase, blocks[1].*phase, 1e-9) << c.what;
        EXPECT_EQ (blocks[0].modWrite, blocks[1].modWrite) << c.what;
        EXPECT_EQ (blocks[0].dlyWrite, blocks[1].dlyWrite) << c.what;
        EXPECT_EQ (blocks[0].dlyTimeNow, blocks[1].dlyTimeNow) << c.what;
        EXPECT_EQ (blocks[0].spinSpeed, blocks[1].spinSpeed) << c.what;
        EXPECT_EQ (blocks[0].ampBuiltFor, blocks[1].ampBuiltFor) << c.what;
        for (const auto ramp : { &fx::Effects::mod1Ramp, &fx::Effects::mod2Ramp, &fx::Effects::dlyRamp,
                                  &fx::Effects::compRamp, &fx::Effects::ampRamp })
            EXPECT_EQ ((blocks[0].*ramp).value, (blocks[1].*ramp).value) << c.what;
    }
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

TEST (Effects, ABlockPreparedAgainAtAnotherRateSoundsAsOneFreshAtThatRate)
{
    // The delay's glide and damping and the compressor's detector take coefficients
    // of the rate: after a second prepare (or a rate set by hand) they must be those
    // of the new rate, not of the first.
    fx::Params p;
    p.dlyOn = true;
    p.dlyTime = 0.05f;
    p.dlyFb = 0.6f;
    p.dlyMix = 0.5f;
    p.compOn = true;
    p.compAmt = 0.8f;
    for (const bool fast : { false, true })
    {
        p.compFast = fast;
        auto fresh = prepared (p, 96000.0);
        auto again = prepared (p, 44100.0);
        auto signal = noise (4096);
        run (again, Stage::modAndDelay, signal);
        run (again, Stage::comp, signal);
        again.prepare (96000.0);

        Stereo a = noise (20000, 9), b = noise (20000, 9);
        for (auto* e : { &fresh, &again })
        {
            Stereo& s = e == &fresh ? a : b;
            run (*e, Stage::modAndDelay, s);
            run (*e, Stage::comp, s);
        }
        EXPECT_TRUE (bitwiseEqual (a.left, b.left) && bitwiseEqual (a.right, b.right)) << (fast ? "fast" : "slow");
    }
}
