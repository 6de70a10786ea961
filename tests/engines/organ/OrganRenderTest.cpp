// Tests of the organ's rendered pitch, level, percussion, vibrato and click.
#include <gtest/gtest.h>

#include "engines/dsp/Shortcuts.h"
#include "engines/organ/OrganCore.h"
#include "OrganTestTools.h"
#include "support/OrganSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

using organ::OrganCore;

namespace
{
constexpr double kRate = 48000.0;
const double kHeadroom = std::pow (10.0, -22.0 / 20.0); // -22 dB
const double kMakeup = std::pow (10.0, 12.0 / 20.0);    // +12 dB

organ::Params silentBars (int model)
{
    organ::Params p;
    p.model = model;
    std::fill (std::begin (p.drawbars), std::end (p.drawbars), 0.0f);
    return p;
}

std::unique_ptr<OrganCore> organWith (const organ::Params& p, double rate = kRate)
{
    auto core = std::make_unique<OrganCore>();
    core->setParams (p);
    core->prepare (rate);
    return core;
}

std::vector<float> renderFor (OrganCore& core, double seconds, double rate = kRate)
{
    std::vector<float> out ((size_t) std::lround (seconds * rate));
    core.render (out.data(), (int) out.size());
    return out;
}

// Gear ratio of the tonewheel for a note of the octave from C, times the octave's drive.
double wheelHz (int driving, int driven, double drive) { return driving * drive / driven; }
} // namespace

TEST (OrganRender, SingleStopSoundsAtItsPitchAndLevel)
{
    struct Case
    {
        const char* what;
        int model;
        int bar;       // drawbar index 0..8
        float position;
        int secondBar; // -1 for none (the Vox tone drawbars)
        double hz;
        double level;  // expected RMS
    };
    const double unit = std::sqrt (0.5) * kHeadroom * kMakeup; // a unit-RMS table at 0 dB
    const Case cases[] = {
        { "B3 8' at 8", organ::B3, 2, 8.0f, -1, 440.0, unit * 0.11 },
        { "B3 8' at 7", organ::B3, 2, 7.0f, -1, 440.0, unit * 0.11 * 87.0 / 127.0 },
        { "B3 8' at 4.5", organ::B3, 2, 4.5f, -1, 440.0, unit * 0.11 * 30.5 / 127.0 },
        { "B3 8' at 1", organ::B3, 2, 1.0f, -1, 440.0, unit * 0.11 * 3.0 / 127.0 },
        { "B3 8' beyond 8 stays at full", organ::B3, 2, 9.5f, -1, 440.0, unit * 0.11 },
        { "B3 Bass 8'", organ::B3Bass, 2, 8.0f, -1, 440.0, unit * 0.11 },
        { "B3 4' on key 57", organ::B3, 3, 8.0f, -1, 440.0, unit * 0.11 },
        { "Vox 8' with the flute tone", organ::Vox, 1, 8.0f, 4, 440.0, unit * 0.1 },
        { "Vox 8' without a tone drawbar is silent", organ::Vox, 1, 8.0f, -1, 440.0, 0.0 },
        { "Vox 8' with the reed tone", organ::Vox, 1, 8.0f, 5, 440.0, unit * 0.1 * 0.6 },
        { "Farfisa flute tab at 4", organ::Farfisa, 2, 4.0f, -1, 440.0, unit * 0.1 * 0.8 },
        { "Farfisa flute tab at 8, the same", organ::Farfisa, 2, 8.0f, -1, 440.0, unit * 0.1 * 0.8 },
        { "Farfisa tab at 3.9 is off", organ::Farfisa, 2, 3.9f, -1, 440.0, 0.0 },
        { "Pipe 1 principal 8'", organ::Pipe1, 2, 8.0f, -1, 440.0, unit * 0.09 },
        { "Pipe 2 flute 8'", organ::Pipe2, 2, 8.0f, -1, 440.0, unit * 0.09 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = silentBars (c.model);
        p.drawbars[c.bar] = c.position;
        if (c.secondBar >= 0)
            p.drawbars[c.secondBar] = 8.0f;
        auto core = organWith (p);
        core->noteOn (c.bar == 3 ? 57 : 69);
        renderFor (*core, 0.3); // contacts, attack and chiff are over
        const auto out = renderFor (*core, 1.0);

        EXPECT_NEAR (organtest::rms (out.data(), out.size()), c.level, c.level * 0.01 + 1e-7);
        if (c.level > 0.0)
        {
            EXPECT_NEAR (organtest::peakFrequency (out, kRate, 20.0, 10000.0), c.hz, 0.05);
        }
    }
}

TEST (OrganRender, FootagesFoldIntoTheWheelsAndRanks)
{
    struct Case
    {
        const char* what;
        int model;
        int key;
        int bar;
        double hz;
    };
    const Case cases[] = {
        // 16' of key 30 wants wheel -5: B3 folds up to 19 (F#, 2nd octave), B3 Bass to 7.
        { "B3 16' on key 30", organ::B3, 30, 0, wheelHz (74, 64, 80) },
        { "B3 Bass 16' on key 30", organ::B3Bass, 30, 0, wheelHz (74, 64, 40) },
        // Key 24 wants wheel -11: B3 stops at 13, B3 Bass at 1.
        { "B3 16' on key 24", organ::B3, 24, 0, wheelHz (85, 104, 80) },
        { "B3 Bass 16' on key 24", organ::B3Bass, 24, 0, wheelHz (85, 104, 40) },
        { "B3 16' on key 48 needs no folding", organ::B3, 48, 0, wheelHz (85, 104, 80) },
        // Key 60: the 5 1/3' drawbar sounds wheel 44 (G), the 1 1/3' wheel 68 (G two octaves up).
        { "B3 5 1/3' on key 60", organ::B3, 60, 1, wheelHz (98, 80, 320) },
        { "B3 1 1/3' on key 60", organ::B3, 60, 7, wheelHz (98, 80, 1280) },
        { "Pipe 1 5 1/3' on key 60", organ::Pipe1, 60, 1, 440.0 * std::pow (2.0, -9.0 / 12.0) * 1.5 },
        // 1' of key 108 wants wheel 121: folds down to 85.
        { "B3 1' on key 108", organ::B3, 108, 8, wheelHz (84, 77, 3840) },
        { "B3 1' on key 96", organ::B3, 96, 8, wheelHz (84, 77, 3840) },
        { "B3 1' on key 78 reaches the top wheel", organ::B3, 78, 8, wheelHz (108, 70, 3840) },
        // Rank 9 of key 84 is 8.37 kHz, just over the limit: one octave down.
        { "Pipe 1 1' on key 84", organ::Pipe1, 84, 8, 440.0 * std::pow (2.0, 15.0 / 12.0) * 4.0 },
        // Rank 9 (x 8) of key 100 is 21.1 kHz: two octaves down to 5.27 kHz.
        { "Pipe 1 1' on key 100", organ::Pipe1, 100, 8, 440.0 * std::pow (2.0, 31.0 / 12.0) * 2.0 },
        // Rank 1 (x 0.5) of key 0 is 4 Hz: three octaves up to 32.7 Hz.
        { "Pipe 2 16' on key 0", organ::Pipe2, 0, 0, 440.0 * std::pow (2.0, -69.0 / 12.0) * 0.5 * 8.0 },
        { "Vox 16' on key 30 folds into 24..120", organ::Vox, 30, 0, 440.0 * std::pow (2.0, (30 - 69) / 12.0) },
        { "Vox 16' on key 36 stays at the bottom of the range", organ::Vox, 36, 0, 440.0 * std::pow (2.0, (24 - 69) / 12.0) },
        { "Vox 4' on key 108 stays at the top of the range", organ::Vox, 108, 2, 440.0 * std::pow (2.0, (120 - 69) / 12.0) },
        { "Farfisa 2 2/3' on key 101 stays at the top of the range", organ::Farfisa, 101, 8, 440.0 * std::pow (2.0, (120 - 69) / 12.0) },
        // Key 20 wants note 8: two octaves up into 24..120.
        { "Farfisa 16' flute on key 20", organ::Farfisa, 20, 0, 440.0 * std::pow (2.0, (32 - 69) / 12.0) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = silentBars (c.model);
        p.drawbars[c.bar] = 8.0f;
        if (c.model == organ::Vox)
            p.drawbars[4] = 8.0f;
        auto core = organWith (p);
        core->noteOn (c.key);
        renderFor (*core, 0.3);
        const auto out = renderFor (*core, 1.4);
        EXPECT_NEAR (organtest::peakFrequency (out, kRate, 20.0, 12000.0), c.hz, 0.02 + c.hz * 1e-4);
    }
}

namespace
{
// Percussion envelope from its continuous law: falls with the time constant T plus a
// linear drain of D per second while keys are held, so it reaches 0 after
// T ln(1 + 1 / (D T)); recharges toward 1.0112 with 25.8 ms when no key is held.
struct PercLaw
{
    double k, d;
    explicit PercLaw (bool fast) : k (1.0 / (fast ? 0.252 : 0.869)), d (fast ? 2.865 : 0.967) {}
    double held (double e0, double t) const { return std::max (0.0, (e0 + d / k) * std::exp (-k * t) - d / k); }
    static double released (double e0, double t)
    {
        return std::min (1.0, 1.0112 - (1.0112 - e0) * std::exp (-t / 0.0258));
    }
    // Mean of the squared envelope over [t0, t0 + len] after reaching e0.
    double meanSquare (double e0, double t0, double len) const
    {
        double sum = 0.0;
        for (int i = 0; i < 100; ++i)
        {
            const double e = held (e0, t0 + (i + 0.5) * len / 100.0);
            sum += e * e;
        }
        return sum / 100.0;
    }
};

const double kPercHz = wheelHz (88, 64, 640);   // wheel 58, 12 semitones over key 69
const double kPerc3Hz = wheelHz (103, 100, 1280); // wheel 65, 19 semitones over key 69
} // namespace

TEST (OrganRender, PercussionTriggersOnceAndRechargesWhenAllKeysAreUp)
{
    struct Case
    {
        const char* what;
        double holdMs;   // first key held this long
        double gapMs;    // then all keys up for this long; < 0: second key struck legato
    };
    const Case cases[] = {
        { "legato after 20 ms continues the decay", 20.0, -1.0 },
        { "legato after 400 ms continues the decay", 400.0, -1.0 },
        { "legato after 800 ms is silent", 800.0, -1.0 },
        { "strike 30 ms after release", 800.0, 30.0 },
        { "strike 60 ms after release", 800.0, 60.0 },
        { "strike 200 ms after release is full", 800.0, 200.0 },
        { "short touch then 10 ms gap", 20.0, 10.0 },
    };
    const PercLaw law (false);
    const double window = 4.0 / kPercHz; // four periods of one strike, eight of the other
    const double offset = 0.0005;              // past the attack of the bus

    auto strikeLevel = [&] (OrganCore& core, int key) {
        core.noteOn (key);
        renderFor (core, offset);
        const auto w = renderFor (core, window);
        const double hz = key == 69 ? kPercHz : 2.0 * kPercHz; // key 81: wheel 70
        return organtest::amplitudeAt (w.data(), w.size(), hz, kRate);
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = silentBars (organ::B3);
        p.click = 0.0f; // the contacts' click would sit under the percussion
        p.percOn = true;
        p.percFast = false;
        auto core = organWith (p);

        const double first = strikeLevel (*core, 69);
        ASSERT_GT (first, 1e-3);
        renderFor (*core, c.holdMs / 1000.0 - offset - window);
        const double atRelease = law.held (1.0, c.holdMs / 1000.0);

        double second, e0;
        if (c.gapMs < 0.0)
        {
            second = strikeLevel (*core, 81);
            e0 = atRelease;
        }
        else
        {
            core->noteOff (69);
            renderFor (*core, c.gapMs / 1000.0);
            second = strikeLevel (*core, 69);
            e0 = PercLaw::released (atRelease, c.gapMs / 1000.0);
        }
        const double expected = law.meanSquare (e0, offset, window) / law.meanSquare (1.0, offset, window);
        EXPECT_NEAR (second / first, expected, 0.02) << "envelope at the strike " << e0;
    }
}

TEST (OrganRender, PercussionDecaysWithItsSetting)
{
    struct Case
    {
        const char* what;
        bool fast;
        bool third;
        bool soft;
        double atMs;
    };
    const Case cases[] = {
        { "slow, 5 ms", false, false, false, 5.0 },
        { "slow, 100 ms", false, false, false, 100.0 },
        { "slow, 200 ms", false, false, false, 200.0 },
        { "slow, 500 ms", false, false, false, 500.0 },
        { "slow, gone by 700 ms", false, false, false, 700.0 },
        { "fast, 20 ms", true, false, false, 20.0 },
        { "fast, 60 ms", true, false, false, 60.0 },
        { "fast, 150 ms", true, false, false, 150.0 },
        { "fast, gone by 230 ms", true, false, false, 230.0 },
        { "fast third, 20 ms", true, true, false, 20.0 },
        { "soft fast, 20 ms", true, false, true, 20.0 },
        { "soft slow, 100 ms", false, false, true, 100.0 },
    };
    const double unit = std::sqrt (2.0) * std::sqrt (0.5) * kHeadroom * 0.11 * kMakeup; // peak of a unit table
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = silentBars (organ::B3);
        p.click = 0.0f;
        p.percOn = true;
        p.percFast = c.fast;
        p.perc3rd = c.third;
        p.percSoft = c.soft;
        auto core = organWith (p);
        core->noteOn (69);
        const double hz = c.third ? kPerc3Hz : kPercHz;
        const double window = 4.0 / hz;
        renderFor (*core, c.atMs / 1000.0 - window / 2.0);
        const auto w = renderFor (*core, window);

        const PercLaw law (c.fast);
        const double e = law.held (1.0, c.atMs / 1000.0);
        const double busLevel = (c.fast ? 1.0 : 0.69) * (c.soft ? 0.231 : 1.0);
        const double expected = unit * busLevel * e * e;
        EXPECT_NEAR (organtest::amplitudeAt (w.data(), w.size(), hz, kRate), expected, 0.003 * unit * busLevel + 1e-6);
    }
}

TEST (OrganRender, PercussionOnlyWhereTheModelHasIt)
{
    struct Case
    {
        const char* what;
        int model;
        int bar;      // drawbar pulled, -1 none
        double hz;    // where to listen
        bool sounds;
    };
    const double oneFootHz = wheelHz (88, 64, 2560); // wheel 82: key 69 + 36 - 23
    const Case cases[] = {
        { "B3 sounds its percussion", organ::B3, -1, kPercHz, true },
        { "B3 silences the 1' drawbar under percussion", organ::B3, 8, oneFootHz, false },
        { "B3 Bass has none", organ::B3Bass, -1, kPercHz, false },
        { "B3 Bass keeps its 1' drawbar", organ::B3Bass, 8, oneFootHz, true },
        { "Vox has none", organ::Vox, -1, kPercHz, false },
        { "Farfisa has none", organ::Farfisa, -1, kPercHz, false },
        { "Pipe 1 has none", organ::Pipe1, -1, kPercHz, false },
        { "Pipe 2 has none", organ::Pipe2, -1, kPercHz, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = silentBars (c.model);
        p.percOn = true;
        if (c.bar >= 0)
            p.drawbars[c.bar] = 8.0f;
        auto core = organWith (p);
        core->noteOn (69);
        renderFor (*core, 0.005);
        const auto w = renderFor (*core, 0.02);
        const double a = organtest::amplitudeAt (w.data(), w.size(), c.hz, kRate);
        if (c.sounds)
            EXPECT_GT (a, 5e-3);
        else
            EXPECT_LT (a, 2e-4);
    }
}

namespace
{
organ::Params busyParams (int model)
{
    auto p = testsupport::fullOrgan (model);
    p.click = 1.0f;
    return p;
}
} // namespace

TEST (OrganRender, ChunkingDoesNotChangeTheSound)
{
    const int chord[] = { 41, 48, 55, 60, 64, 67, 72, 79 };
    const int chunks[] = { 1, 17, 64, 5, 300, 256, 63, 1000, 2, 129 };
    constexpr int total = 48000;
    constexpr int releaseAt = 30011; // keys go up between two calls in both runs

    for (int model = 0; model < organ::kModels; ++model)
    {
        SCOPED_TRACE (model);
        std::vector<float> whole ((size_t) total), pieces ((size_t) total);

        auto a = organWith (busyParams (model));
        for (int k : chord)
            a->noteOn (k);
        a->render (whole.data(), releaseAt);
        for (int k : chord)
            a->noteOff (k);
        a->render (whole.data() + releaseAt, total - releaseAt);

        auto b = organWith (busyParams (model));
        for (int k : chord)
            b->noteOn (k);
        int pos = 0;
        for (size_t i = 0; pos < total; ++i)
        {
            const int limit = pos < releaseAt ? releaseAt : total;
            const int n = std::min (chunks[i % std::size (chunks)], limit - pos);
            b->render (pieces.data() + pos, n);
            pos += n;
            if (pos == releaseAt)
                for (int k : chord)
                    b->noteOff (k);
        }

        double worst = 0.0, peak = 0.0;
        for (int i = 0; i < total; ++i)
        {
            worst = std::max (worst, (double) std::abs (whole[(size_t) i] - pieces[(size_t) i]));
            peak = std::max (peak, (double) std::abs (whole[(size_t) i]));
        }
        EXPECT_GT (peak, 0.01);
        EXPECT_LT (worst, 2e-5) << "largest difference";
        EXPECT_EQ (a->clock, b->clock);
    }
}

TEST (OrganRender, RenderWritesExactlyTheSamplesAskedFor)
{
    auto core = organWith (busyParams (organ::B3));
    core->noteOn (60);
    std::vector<float> out (1002, 12345.0f);
    core->render (out.data() + 1, 1000);
    EXPECT_EQ (out.front(), 12345.0f);
    EXPECT_EQ (out.back(), 12345.0f);
    EXPECT_EQ (core->clock, 1000);
    core->render (out.data() + 1, 0);
    core->render (out.data() + 1, -5);
    EXPECT_EQ (core->clock, 1000);
    EXPECT_EQ (out.back(), 12345.0f);
}

TEST (OrganRender, LargeChordsAreNormalisedAndReleaseRestoresTheGain)
{
    // Ten keys on every rank of Pipe 1: 90 distinct oscillators at level 1, a load of 90.
    auto core = organWith (busyParams (organ::Pipe1));
    for (int k = 48; k < 58; ++k)
        core->noteOn (k);
    const double expected = kMakeup / std::sqrt (90.0 / 6.0);

    // The gain falls with a quarter of the 35 ms attack as its pace, re-aimed every 64 samples.
    renderFor (*core, 0.004);
    EXPECT_GT (core->gain, expected * 1.05) << "still falling at 4 ms";
    renderFor (*core, 0.006);
    EXPECT_LT (core->gain, kMakeup * 0.5) << "more than half way by 10 ms";
    renderFor (*core, 0.07);
    EXPECT_NEAR (core->gain, expected, expected * 5e-3) << "settled by 80 ms";

    for (int k = 48; k < 58; ++k)
        core->noteOff (k);
    renderFor (*core, 0.2);
    EXPECT_LT (core->gain, kMakeup * 0.8) << "rises with a 150 ms time constant";
    renderFor (*core, 1.5);
    EXPECT_NEAR (core->gain, kMakeup, kMakeup * 1e-3);
}

TEST (OrganRender, OutputStaysWithinTheSoftClip)
{
    for (int model = 0; model < organ::kModels; ++model)
    {
        SCOPED_TRACE (model);
        auto p = busyParams (model);
        p.levelDb = 30.0f;
        auto core = organWith (p);
        for (int k = 36; k <= 96; ++k)
            core->noteOn (k);
        const auto out = renderFor (*core, 0.5);
        float peak = 0.0f;
        for (float v : out)
        {
            ASSERT_TRUE (std::isfinite (v));
            peak = std::max (peak, std::abs (v));
        }
        EXPECT_LE (peak, 1.0f);
        EXPECT_GT (peak, 0.6f) << "the clipper was reached";
    }
}

TEST (OrganRender, SilencingLevelsGiveSilence)
{
    struct Case
    {
        const char* what;
        float levelDb;
    };
    const Case cases[] = {
        { "-120 dB", -120.0f },
        { "below -120 dB", -300.0f },
        { "not a number", std::numeric_limits<float>::quiet_NaN() },
        { "infinite", std::numeric_limits<float>::infinity() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = busyParams (organ::B3);
        p.levelDb = c.levelDb;
        auto core = organWith (p);
        core->noteOn (60);
        const auto out = renderFor (*core, 0.1);
        for (float v : out)
            ASSERT_EQ (v, 0.0f);
    }
}

TEST (OrganRender, VibratoSwingsThePitchByItsDepthAndRate)
{
    struct Case
    {
        const char* what;
        int model;
        bool on;
        int type;
        double deviation; // largest relative frequency swing
    };
    // A delay swept by depth d: a triangle at rate f changes the delay by 2 d f per second,
    // a raised cosine at most by pi d f; the pitch moves by that rate of change.
    const Case cases[] = {
        { "B3 off", organ::B3, false, organ::V3, 0.0 },
        { "B3 V1", organ::B3, true, organ::V1, 0.35e-3 * 2.0 * 6.9 },
        { "B3 V2", organ::B3, true, organ::V2, 0.65e-3 * 2.0 * 6.9 },
        { "B3 V3", organ::B3, true, organ::V3, 1.0e-3 * 2.0 * 6.9 },
        { "Vox V2", organ::Vox, true, organ::V2, 0.65e-3 * 2.0 * 6.1 },
        { "Farfisa V3, raised cosine", organ::Farfisa, true, organ::V3, 1.0e-3 * organtest::kPi * 6.2 },
        { "Pipe 2 V1, raised cosine", organ::Pipe2, true, organ::V1, 0.35e-3 * organtest::kPi * 5.2 },
        { "Pipe 1 V2, raised cosine", organ::Pipe1, true, organ::V2, 0.65e-3 * organtest::kPi * 5.2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = silentBars (c.model);
        // One 8' source: the wheel on B3, the flute on Farfisa and Pipe 2, the Vox flute tone.
        if (c.model == organ::Vox)
        {
            p.drawbars[1] = 8.0f;
            p.drawbars[4] = 8.0f;
        }
        else
            p.drawbars[2] = 8.0f;
        p.vibOn = c.on;
        p.vibType = c.type;
        auto core = organWith (p);
        core->noteOn (69);
        renderFor (*core, 0.3);
        const auto out = renderFor (*core, 1.0);

        // Period by period, from interpolated rising zero crossings.
        double previous = -1.0, lowest = 1e9, highest = 0.0;
        for (size_t i = 1; i < out.size(); ++i)
            if (out[i - 1] < 0.0f && out[i] >= 0.0f)
            {
                const double t = (double) (i - 1) + out[i - 1] / (out[i - 1] - out[i]);
                if (previous >= 0.0)
                {
                    const double hz = kRate / (t - previous);
                    lowest = std::min (lowest, hz);
                    highest = std::max (highest, hz);
                }
                previous = t;
            }
        EXPECT_NEAR (highest / 440.0 - 1.0, c.deviation, 0.0001);
        EXPECT_NEAR (1.0 - lowest / 440.0, c.deviation, 0.0001);
    }
}

TEST (OrganRender, KeyClickFollowsItsSettingOnTheTonewheelModels)
{
    struct Case
    {
        const char* what;
        int model;
        float click;
        float bars;   // every drawbar at this position
        double ratio; // RMS of the first 20 ms against B3 at full click, drawbars in
    };
    // The same contact times and noise draws, so the click scales exactly with its setting.
    const Case cases[] = {
        { "B3 half click", organ::B3, 0.5f, 0.0f, 0.5 },
        { "B3 no click", organ::B3, 0.0f, 0.0f, 0.0 },
        { "B3 Bass clicks alike", organ::B3Bass, 1.0f, 0.0f, 1.0 },
        // A drawbar that is out at all makes its contact click four times as loud.
        { "B3 drawbars a hair out", organ::B3, 1.0f, 1e-6f, 4.0 },
        { "Vox never clicks", organ::Vox, 1.0f, 0.0f, 0.0 },
        { "Farfisa never clicks", organ::Farfisa, 1.0f, 0.0f, 0.0 },
    };
    auto burst = [] (int model, float click, float bars) {
        auto p = silentBars (model); // no tone to speak of: only the click sounds
        std::fill (std::begin (p.drawbars), std::end (p.drawbars), bars);
        p.click = click;
        auto core = organWith (p);
        core->noteOn (60);
        const auto out = renderFor (*core, 0.02);
        return organtest::rms (out.data(), out.size());
    };
    const double reference = burst (organ::B3, 1.0f, 0.0f);
    ASSERT_GT (reference, 1e-5);
    for (const auto& c : cases)
        EXPECT_NEAR (burst (c.model, c.click, c.bars) / reference, c.ratio, 1e-3) << c.what;
}

TEST (OrganRender, WideAndPortableOscillatorsRenderTheSame)
{
    if (! OrganCore::hasWideVectors())
        GTEST_SKIP() << "no wide oscillator loop in this build on this processor";
    // Every model with the full registration: attacks, steady tones, percussion and a
    // release, each rendered with the widest vectors and with the portable loop.
    for (int model = 0; model < organ::kModels; ++model)
    {
        SCOPED_TRACE (model);
        std::vector<float> takes[2];
        for (int w = 0; w < 2; ++w)
        {
            OrganCore::allowWideVectors (w == 0);
            auto core = std::make_unique<OrganCore>();
            core->setParams (testsupport::fullOrgan (model));
            core->prepare (48000.0);
            for (int i = 0; i < 10; ++i)
                core->noteOn (41 + 4 * i);
            std::vector<float> block (253); // not a multiple of the vector width
            for (int b = 0; b < 60; ++b)
            {
                if (b == 40)
                    for (int i = 0; i < 10; i += 2)
                        core->noteOff (41 + 4 * i);
                core->render (block.data(), (int) block.size());
                takes[w].insert (takes[w].end(), block.begin(), block.end());
            }
        }
        OrganCore::allowWideVectors (true);

        float peak = 0.0f, difference = 0.0f;
        for (size_t i = 0; i < takes[0].size(); ++i)
        {
            peak = std::max (peak, std::abs (takes[1][i]));
            difference = std::max (difference, std::abs (takes[0][i] - takes[1][i]));
        }
        EXPECT_GT (peak, 0.05f);
        EXPECT_LT (difference, 1.0e-5f * peak); // the order of float additions only
    }
}

TEST (OrganRender, AtRestTheClockAndScannerRunOn)
{
    // With no key sounding and the scanner line empty, render only runs the clock and
    // the scanner on; against the straightforward path, through a change of registration
    // at rest, the organ plays the next chord with the same tonewheel phases and scan.
    struct Case
    {
        const char* what;
        int model;
        int vibType;
    };
    const Case cases[] = { { "B3 with chorus", organ::B3, organ::C3 }, { "Vox with vibrato", organ::Vox, organ::V2 },
                           { "pipe without scanner", organ::Pipe1, -1 } };
    for (const auto& c : cases)
    {
        std::vector<float> outs[2];
        for (int form = 0; form < 2; ++form)
        {
            shortcuts::setEnabled (form == 0);
            auto p = testsupport::fullOrgan (c.model);
            p.vibOn = c.vibType >= 0;
            p.vibType = std::max (0, c.vibType);
            auto core = organWith (p);
            for (int k : { 48, 55, 64 })
                core->noteOn (k);
            renderFor (*core, 0.3);
            for (int k : { 48, 55, 64 })
                core->noteOff (k);
            renderFor (*core, 1.0);
            if (form == 0)
                core->clearTails();
            p.drawbars[3] = 0.0f;
            core->setParams (p);
            renderFor (*core, 1.5);
            for (int k : { 50, 57, 66 })
                core->noteOn (k);
            outs[form] = renderFor (*core, 0.3);
        }
        shortcuts::setEnabled (true);
        double level = 0.0, worst = 0.0;
        for (size_t i = 0; i < outs[0].size(); ++i)
        {
            level = std::max (level, (double) std::abs (outs[1][i]));
            worst = std::max (worst, (double) std::abs (outs[0][i] - outs[1][i]));
        }
        ASSERT_GT (level, 0.05) << c.what;
        EXPECT_LT (worst, level * 1e-5) << c.what;
    }
}

TEST (OrganRender, EachModelRampsItsTonesOverItsOwnTimes)
{
    // One source per model: its level moves to the key's contribution at a steady pace;
    // the pace, as the time a full swing from 0 to the level would take, is the model's
    // attack, release or sustain release.
    struct Case
    {
        const char* what;
        int model;
        bool sustain;
        bool release; // measured after the note-off, else after the note-on
        double ms;
    };
    const Case cases[] = {
        { "B3 attack", organ::B3, false, false, 0.15 },
        { "B3 release", organ::B3, false, true, 0.3 },
        { "B3 sustain release", organ::B3, true, true, 500.0 },
        { "B3 Bass attack", organ::B3Bass, false, false, 0.15 },
        { "Vox attack", organ::Vox, false, false, 2.0 },
        { "Vox release", organ::Vox, false, true, 8.0 },
        { "Vox sustain release", organ::Vox, true, true, 500.0 },
        { "Farfisa attack", organ::Farfisa, false, false, 1.5 },
        { "Farfisa release", organ::Farfisa, false, true, 6.0 },
        { "Pipe 1 attack", organ::Pipe1, false, false, 35.0 },
        { "Pipe 1 release", organ::Pipe1, false, true, 90.0 },
        { "Pipe 1 sustain release", organ::Pipe1, true, true, 900.0 },
        { "Pipe 2 attack", organ::Pipe2, false, false, 55.0 },
        { "Pipe 2 release", organ::Pipe2, false, true, 90.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = silentBars (c.model);
        p.drawbars[2] = 8.0f;
        if (c.model == organ::Vox)
        {
            p.drawbars[1] = 8.0f; // the 8' footage, with the flute tone only
            p.drawbars[2] = 0.0f;
            p.drawbars[4] = 8.0f;
        }
        p.sustain = c.sustain;
        p.click = 0.0f;
        auto core = organWith (p);
        core->noteOn (69);
        if (c.release)
        {
            renderFor (*core, 0.3);
            core->noteOff (69);
        }
        // Sample by sample until the level moves, then one sample more for the step.
        float one = 0.0f;
        double before = -1.0, step = 0.0, full = 0.0;
        for (int s = 0; s < 48000 && step == 0.0; ++s)
        {
            core->render (&one, 1);
            if (core->activeCount == 0)
                continue; // the contact has not closed yet
            const auto& o = *core->active[0];
            if (before >= 0.0 && o.level != before)
            {
                step = std::abs (o.level - before);
                full = std::max (before, o.target); // the swing: up to the target, or down from where it was
            }
            before = o.level;
        }
        ASSERT_GT (step, 0.0);
        core->render (&one, 1); // the first step may have been cut short by the target
        const double next = std::abs (core->active[0]->level - before);
        const double perSample = std::max (step, next);
        EXPECT_NEAR (full / perSample / (kRate / 1000.0), c.ms, c.ms * 0.02);
    }
}

TEST (OrganRender, ClickAndChiffBurstsDecayWithTheirTimesFromTheirLevels)
{
    // The bursts, read off the engine as they decay: each contact of a tonewheel key adds
    // its share of the click setting (a quarter for a drawbar that is in); every pipe
    // note-on adds its model's chiff. Both fall with their time constants.
    struct Case
    {
        const char* what;
        int model;
        bool chiff;
        double perEvent; // burst added by one contact or one note-on
        double tauMs;
    };
    const Case cases[] = {
        { "B3 click of a drawbar that is in", organ::B3, false, 0.35 * 0.25 / 9.0, 1.2 },
        { "B3 Bass click alike", organ::B3Bass, false, 0.35 * 0.25 / 9.0, 1.2 },
        { "Pipe 1 chiff", organ::Pipe1, true, 0.05, 30.0 },
        { "Pipe 2 chiff", organ::Pipe2, true, 0.03, 30.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = silentBars (c.model);
        p.click = 1.0f;
        auto core = organWith (p);
        core->noteOn (60);
        float one = 0.0f;
        double first = 0.0;
        for (int s = 0; s < 480 && first == 0.0; ++s)
        {
            first = c.chiff ? core->chiff : core->click;
            core->render (&one, 1);
        }
        if (first == 0.0)
            first = c.chiff ? core->chiff : core->click;
        EXPECT_NEAR (first, c.perEvent, c.perEvent * 0.02);

        renderFor (*core, 0.004); // every contact has closed
        const double a = c.chiff ? core->chiff : core->click;
        const double span = c.tauMs / 1000.0;
        renderFor (*core, span);
        const double b = c.chiff ? core->chiff : core->click;
        ASSERT_GT (a, 0.0);
        EXPECT_NEAR (b / a, std::exp (-1.0), 0.01);
    }
}

TEST (OrganRender, ScannerDelaysAndMixesTheToneByItsSetting)
{
    // A near-sine tone through the scanner against the same tone with the scanner off
    // (the dry path, 8 samples late): the component at the tone's frequency turns by the
    // wet path's extra delay, 0.05 ms plus the sweep times the depth, averaged over the
    // sweep; the chorus adds the dry path back and scales the sum by 0.6.
    struct Case
    {
        const char* what;
        int model;
        int type;
        double scanHz; // the window spans whole sweeps
    };
    const Case cases[] = {
        { "B3 V1", organ::B3, organ::V1, 6.9 },  { "B3 V2", organ::B3, organ::V2, 6.9 },
        { "B3 V3", organ::B3, organ::V3, 6.9 },  { "B3 C1", organ::B3, organ::C1, 6.9 },
        { "B3 C3", organ::B3, organ::C3, 6.9 },  { "Farfisa V1, raised cosine", organ::Farfisa, organ::V1, 6.2 },
        { "Pipe 1 C2, raised cosine", organ::Pipe1, organ::C2, 5.2 },
    };
    const int key = 81; // a high tone turns far for a small delay
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto take = [&] (bool on, double& hz) {
            auto p = silentBars (c.model);
            p.drawbars[2] = 8.0f;
            p.vibOn = on;
            p.vibType = c.type;
            p.click = 0.0f;
            auto core = organWith (p);
            core->noteOn (key);
            renderFor (*core, 0.3);
            auto out = renderFor (*core, std::round (2.0 * c.scanHz) / c.scanHz);
            hz = organtest::peakFrequency (out, kRate, 100.0, 4000.0);
            return out;
        };
        double hz = 0.0, unused = 0.0;
        const auto dry = take (false, hz);
        const auto wet = take (true, unused);

        auto component = [&] (const std::vector<float>& x) {
            std::complex<double> sum;
            for (size_t i = 0; i < x.size(); ++i)
                sum += (double) x[i] * std::polar (1.0, -2.0 * organtest::kPi * hz * (double) i / kRate);
            return sum;
        };
        const auto measured = component (wet) / component (dry);

        const bool triangle = c.model == organ::B3;
        const double depth = (c.type % 3 == 0 ? 0.35 : (c.type % 3 == 1 ? 0.65 : 1.0)) * kRate / 1000.0;
        const double base = 0.05 * kRate / 1000.0;
        const double w = 2.0 * organtest::kPi * hz / kRate;
        std::complex<double> turn;
        const int steps = 4096;
        for (int i = 0; i < steps; ++i)
        {
            const double ph = (i + 0.5) / steps;
            const double sweep = triangle ? (ph < 0.5 ? 2.0 * ph : 2.0 - 2.0 * ph) : 0.5 - 0.5 * std::cos (2.0 * organtest::kPi * ph);
            turn += std::polar (1.0, -w * (base + sweep * depth)) / (double) steps;
        }
        const auto expected = c.type > 2 ? 0.6 * (1.0 + turn) : turn;
        EXPECT_NEAR (measured.real(), expected.real(), 0.01);
        EXPECT_NEAR (measured.imag(), expected.imag(), 0.01);
    }
}

TEST (OrganRender, NormalVolumePercussionLowersTheDrawbars)
{
    struct Case
    {
        const char* what;
        bool percOn;
        bool soft;
        double ratio; // the 8' tone against the same tone without percussion
    };
    const Case cases[] = {
        { "percussion at normal volume", true, false, 0.7 },
        { "soft percussion keeps the drawbars", true, true, 1.0 },
        { "percussion off", false, false, 1.0 },
    };
    auto tone = [] (bool percOn, bool soft) {
        auto p = silentBars (organ::B3);
        p.drawbars[2] = 8.0f;
        p.click = 0.0f;
        p.percOn = percOn;
        p.percSoft = soft;
        auto core = organWith (p);
        core->noteOn (69);
        renderFor (*core, 1.0); // the percussion has died away
        const auto out = renderFor (*core, 0.5);
        return organtest::amplitudeAt (out.data(), out.size(), 440.0, kRate);
    };
    const double plain = tone (false, false);
    ASSERT_GT (plain, 1e-3);
    for (const auto& c : cases)
        EXPECT_NEAR (tone (c.percOn, c.soft) / plain, c.ratio, 0.005) << c.what;
}

TEST (OrganRender, NormalisationGainFallsInAQuarterOfTheAttackAndRisesWith150Ms)
{
    // Every drawbar of ten keys: a load well over 6. Every 64 samples the gain is aimed
    // anew to reach its lower level within a quarter of the model's attack time, so a
    // quarter attack of N samples leaves (1 - 64 / N) of the way after each 64 (and gets
    // there within the first 64 when N is shorter). Once the keys are up and the tones
    // have gone, the gain climbs back to the make-up gain with a 150 ms time constant.
    struct Case
    {
        const char* what;
        int model;
        double attackMs;
        double releaseMs;
    };
    const Case cases[] = {
        { "Pipe 1", organ::Pipe1, 35.0, 90.0 },
        { "Pipe 2", organ::Pipe2, 55.0, 90.0 },
        { "Farfisa", organ::Farfisa, 1.5, 6.0 },
        { "Vox", organ::Vox, 2.0, 8.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = silentBars (c.model);
        std::fill (std::begin (p.drawbars), std::end (p.drawbars), 8.0f);
        p.click = 0.0f;
        auto core = organWith (p);
        for (int k = 48; k < 58; ++k)
            core->noteOn (k);
        const double quarter = c.attackMs / 4.0 * kRate / 1000.0; // samples
        if (quarter < 64.0)
        {
            float one = 0.0f;
            int samples = 0;
            do
            {
                core->render (&one, 1);
                ++samples;
            } while (core->gain > core->gainTarget && samples < 64);
            EXPECT_NEAR (samples, quarter, 1.0);
        }
        else
        {
            renderFor (*core, 640.0 / kRate);
            const double low = core->gainTarget;
            ASSERT_LT (low, kMakeup * 0.9);
            EXPECT_NEAR ((core->gain - low) / (kMakeup - low), std::pow (1.0 - 64.0 / quarter, 10.0), 0.005);
        }

        for (int k = 48; k < 58; ++k)
            core->noteOff (k);
        renderFor (*core, c.releaseMs / 1000.0 + 0.01);
        const double a = kMakeup - core->gain;
        renderFor (*core, 0.15);
        const double b = kMakeup - core->gain;
        ASSERT_GT (a, 0.1);
        EXPECT_NEAR (b / a, std::exp (-1.0), 0.01);
    }
}

TEST (OrganRender, PipeChiffIsLowPassedNoiseOfItsModelsLevel)
{
    // A pipe note with every drawbar in: only the chiff sounds. Its energy over the burst
    // is that of noise through a one-pole low-pass of coefficient 0.25, under an envelope
    // that starts at the model's chiff and falls with 30 ms.
    struct Case
    {
        const char* what;
        int model;
        double chiff;
    };
    const Case cases[] = { { "Pipe 1", organ::Pipe1, 0.05 }, { "Pipe 2", organ::Pipe2, 0.03 } };
    const double a = 0.25;
    const double noiseVariance = 1.0 / 3.0 * a / (2.0 - a); // uniform noise through the low-pass
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto core = organWith (silentBars (c.model));
        const double outputGain = kHeadroom * 0.09 * kMakeup;
        double energy = 0.0, expected = 0.0;
        const int notes = 20, length = (int) (0.2 * kRate);
        for (int n = 0; n < notes; ++n)
        {
            core->noteOn (60);
            const auto out = renderFor (*core, 0.2);
            core->noteOff (60);
            renderFor (*core, 0.3); // the burst has gone
            for (float v : out)
                energy += (double) v * v;
            for (int i = 0; i < length; ++i)
            {
                const double envelope = c.chiff * std::exp (-(double) i / (0.03 * kRate));
                expected += envelope * envelope * noiseVariance * outputGain * outputGain;
            }
        }
        EXPECT_NEAR (std::sqrt (energy / expected), 1.0, 0.05);
    }
}

TEST (OrganRender, VoxMixtureSoundsItsFourPitchesAlike)
{
    // The fourth footage drawbar of the transistor organ: 19, 24, 28 and 36 semitones over
    // the key, each at 1 / sqrt 4 of a single footage, with the flute tone.
    auto take = [] (int bar) {
        auto p = silentBars (organ::Vox);
        p.drawbars[bar] = 8.0f;
        p.drawbars[4] = 8.0f;
        auto core = organWith (p);
        core->noteOn (48);
        renderFor (*core, 0.3);
        return renderFor (*core, 1.0);
    };
    auto hz = [] (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); };
    const auto single = take (1);
    const double full = organtest::amplitudeAt (single.data(), single.size(), hz (48), kRate);
    ASSERT_GT (full, 1e-3);
    const auto mixture = take (3);
    for (int s : { 19, 24, 28, 36 })
        EXPECT_NEAR (organtest::amplitudeAt (mixture.data(), mixture.size(), hz (48 + s), kRate) / full, 0.5, 0.01)
            << s << " semitones up";
    for (int s : { 26, 29, 31 })
        EXPECT_LT (organtest::amplitudeAt (mixture.data(), mixture.size(), hz (48 + s), kRate) / full, 0.01)
            << "nothing at " << s << " semitones";
}
