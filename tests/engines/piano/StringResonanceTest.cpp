// Tests of the piano's string resonance.
#include <gtest/gtest.h>

#include "engines/dsp/Shortcuts.h"
#include "engines/piano/PianoEngine.h"
#include "support/Signal.h"
#include "support/TonePiano.h"

#include <cmath>
#include <memory>
#include <vector>

using namespace testsupport;

namespace
{
constexpr double kPi = 3.14159265358979323846;

std::unique_ptr<PianoEngine> makeEngine (const PianoData* piano, double rate)
{
    auto e = std::make_unique<PianoEngine>();
    e->prepare (rate);
    e->setPiano (piano);
    e->stringRes = true;
    return e;
}

// Keys 21..108 with normal and pedal-down strokes: a 0.1 s tone at 262 Hz (key 60)
// without a loop, silence on every other key.
std::unique_ptr<PianoData> middleCTone()
{
    std::vector<ToneZone> zones;
    for (int k = 21; k <= 108; ++k)
    {
        ToneZone z { k - 4, k, k, {} };
        ToneStroke s;
        s.frames = 4410;
        s.hz = k == 60 ? 262.0 : 0.0;
        z.strokes.push_back (s);
        s.kind = 1;
        z.strokes.push_back (s);
        zones.push_back (z);
    }
    return makeTonePiano (zones);
}

void run (PianoEngine& e, int samples, int block = 256, std::vector<float>* keep = nullptr)
{
    float l[512], r[512];
    for (int done = 0; done < samples; done += block)
    {
        const int n = std::min (block, samples - done);
        std::fill (l, l + n, 0.0f);
        std::fill (r, r + n, 0.0f);
        e.render (l, r, n);
        if (keep != nullptr)
            keep->insert (keep->end(), l, l + n);
    }
}

double stringEnergy (const PianoEngine& e, int key)
{
    double sum = 0.0;
    for (const auto& p : e.strings[key].partials)
        sum += std::abs (p.y1) + std::abs (p.y2);
    return sum;
}

// Resonant frequency and 60 dB time of a two-pole resonator.
double resonatorHz (const PianoEngine::Partial& p, double rate)
{
    const double r = std::sqrt (-p.a2);
    return std::acos (p.a1 / (2.0 * r)) * rate / (2.0 * kPi);
}

double resonatorSeconds (const PianoEngine::Partial& p, double rate)
{
    return -3.0 / (rate * std::log10 (std::sqrt (-p.a2)));
}

// Middle C struck under the full pedal, rendered for 0.1 s: every string rings.
std::unique_ptr<PianoEngine> ringing (const PianoData* piano)
{
    auto e = makeEngine (piano, 48000.0);
    e->setPedal (1.0f, true);
    e->noteOn (60, 127);
    run (*e, 4800);
    return e;
}

// Every stroke of the zone holding `key` made silent, so the key can be held
// without sounding.
void silence (PianoData& piano, int key)
{
    const int z = piano.header.zoneForKey (key);
    for (auto& s : piano.strokes)
        if (s.info.group == z)
        {
            std::fill (s.pcm[0].begin(), s.pcm[0].end(), (std::int16_t) 0);
            std::fill (s.pcm[1].begin(), s.pcm[1].end(), (std::int16_t) 0);
            s.gain = 0.0f;
        }
}
} // namespace

TEST (StringResonance, ResonatorsSitOnTheStretchedPartials)
{
    struct Case
    {
        const char* what;
        int key;
        int partial; // 1-based
        double rate;
        float tune;
        double hz;      // 0: the partial is silent
        double seconds;
    };
    const double b108 = std::exp (-0.0847 * 108 - 5.82) + std::exp (0.0926 * 108 - 13.64);
    const double f108 = 440.0 * std::pow (2.0, 39.0 / 12.0);
    const Case cases[] = {
        { "key 69 partial 1", 69, 1, 48000.0, 0.0f, 440.0 * std::sqrt (1.0), 4.0 - 2.8 * 48.0 / 87.0 },
        { "key 69 partial 2", 69, 2, 48000.0, 0.0f, 880.95, 2.455 / 1.5 },
        { "key 69 partial 5", 69, 5, 48000.0, 0.0f, 2218.9, 0.818 },
        { "key 69 has five partials", 69, 6, 48000.0, 0.0f, 0.0, 0.0 },
        { "key 21 partial 8", 21, 8, 48000.0, 0.0f, 8 * 27.5 * std::sqrt ((64 * (std::exp (-0.0847 * 21 - 5.82) + std::exp (0.0926 * 21 - 13.64)) + 1) / ((std::exp (-0.0847 * 21 - 5.82) + std::exp (0.0926 * 21 - 13.64)) + 1)), 4.0 / 4.5 },
        { "key 48 has eight partials", 48, 8, 48000.0, 0.0f, -1.0, 0.0 },
        { "key 49 has five", 49, 6, 48000.0, 0.0f, 0.0, 0.0 },
        { "key 72 has five", 72, 5, 48000.0, 0.0f, -1.0, 0.0 },
        { "key 73 has three", 73, 4, 48000.0, 0.0f, 0.0, 0.0 },
        { "key 108 partial 3 at 32 kHz", 108, 3, 32000.0, 0.0f, 3 * f108 * std::sqrt ((9 * b108 + 1) / (b108 + 1)), 1.2 / 2.0 },
        { "key 108 partial 3 dropped at 30 kHz", 108, 3, 30000.0, 0.0f, 0.0, 0.0 },
        { "tune moves every partial", 69, 1, 48000.0, 25.0f, 440.0 * std::pow (2.0, 25.0 / 1200.0), 4.0 - 2.8 * 48.0 / 87.0 },
    };
    auto piano = makeKeyboardPiano (21, 108, 1, true, 4410, 4);
    for (const auto& c : cases)
    {
        auto e = makeEngine (piano.get(), c.rate);
        e->tune = c.tune;
        run (*e, 64);
        EXPECT_EQ (e->stringsTune, (double) c.tune) << c.what;
        const auto& p = e->strings[c.key].partials[c.partial - 1];
        if (c.hz == 0.0)
        {
            EXPECT_EQ (p.gain, 0.0) << c.what;
            continue;
        }
        EXPECT_NEAR (p.gain, 1.0 / (1.0 + 0.7 * (c.partial - 1)), 1e-12) << c.what;
        if (c.hz > 0.0)
        {
            EXPECT_NEAR (resonatorHz (p, c.rate), c.hz, c.hz * 5e-5) << c.what;
            EXPECT_NEAR (resonatorSeconds (p, c.rate), c.seconds, c.seconds * 1e-3) << c.what;
        }
    }
}

TEST (StringResonance, MeasuredTuningOfTheZoneRetunesItsStrings)
{
    auto piano = makeKeyboardPiano (21, 108, 1, true, 4410, 4);
    const int z = piano->header.zoneForKey (69);
    piano->tuning[(size_t) z] = { 10.0f, 0.002f, true };
    auto e = makeEngine (piano.get(), 48000.0);
    e->tune = 5.0f;
    run (*e, 64);
    const double f0 = 440.0 * std::pow (2.0, 15.0 / 1200.0);
    const double b = (double) 0.002f;
    EXPECT_NEAR (resonatorHz (e->strings[69].partials[0], 48000.0), f0, f0 * 5e-5);
    EXPECT_NEAR (resonatorHz (e->strings[69].partials[2], 48000.0), 3.0 * f0 * std::sqrt ((9.0 * b + 1.0) / (b + 1.0)), f0 * 2e-4);
    // A neighbouring zone without a valid measurement keeps the nominal pitch plus tune.
    const double f60 = 440.0 * std::pow (2.0, (5.0 / 100.0 - 9.0) / 12.0);
    EXPECT_NEAR (resonatorHz (e->strings[60].partials[0], 48000.0), f60, f60 * 5e-5);
}

TEST (StringResonance, PlacesLowStringsLeftAndHighStringsRight)
{
    auto piano = makeKeyboardPiano (21, 108, 1, true, 4410, 4);
    auto e = makeEngine (piano.get(), 48000.0);
    run (*e, 64);
    struct Case { int key; float left, right; };
    const Case cases[] = { { 21, 1.0f, 21.0f / 64.0f }, { 64, 1.0f, 1.0f }, { 96, 0.5f, 1.0f }, { 108, 20.0f / 64.0f, 1.0f } };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (e->strings[c.key].gainLeft, c.left) << c.key;
        EXPECT_FLOAT_EQ (e->strings[c.key].gainRight, c.right) << c.key;
    }
}

TEST (StringResonance, RingsOnlyUndampedStrings)
{
    enum Hold { None, Held48, Sostenuto48 };
    struct Case
    {
        const char* what;
        bool stringRes;
        bool pedalDownSet;
        float level;
        float pedal;
        Hold hold;
        int firstUndamped;
        std::vector<int> ringing; // strings that must ring; every other probe stays silent
    };
    const std::vector<int> probes = { 36, 47, 48, 49, 72, 89, 90 };
    const Case cases[] = {
        { "pedal up: the other strings stay damped", true, true, 0.5f, 0.0f, None, 109, {} },
        { "pedal at 0.59 keeps them damped", true, true, 0.5f, 0.59f, None, 109, {} },
        { "pedal at 0.6 frees every string", true, true, 0.5f, 0.6f, None, 109, { 36, 47, 48, 49, 72, 89, 90 } },
        { "a held key frees its own string", true, true, 0.5f, 0.0f, Held48, 109, { 48 } },
        { "the sostenuto keeps a caught key's string free", true, true, 0.5f, 0.0f, Sostenuto48, 109, { 48 } },
        { "strings above the dampers are always free", true, true, 0.5f, 0.0f, None, 90, { 90 } },
        { "string resonance off", false, true, 0.5f, 1.0f, None, 90, {} },
        { "a piano without pedal-down strokes", true, false, 0.5f, 1.0f, None, 90, {} },
        { "level 0", true, true, 0.0f, 1.0f, None, 90, {} },
    };

    for (const auto& c : cases)
    {
        auto piano = makeKeyboardPiano (21, 108, 1, c.pedalDownSet, 44100);
        piano->header.firstUndampedKey = c.firstUndamped;
        silence (*piano, 48);
        auto e = makeEngine (piano.get(), 48000.0);
        e->stringRes = c.stringRes;
        e->stringResLvl = c.level;
        e->keyoff = 0.0f;
        e->setPedal (c.pedal, true);
        if (c.hold != None)
            e->noteOn (48, 100);
        if (c.hold == Sostenuto48)
        {
            e->setSostenuto (true);
            e->noteOff (48);
        }
        e->noteOn (60, 127);
        run (*e, 24000);

        for (int key : probes)
        {
            const bool rings = std::find (c.ringing.begin(), c.ringing.end(), key) != c.ringing.end();
            if (rings)
                EXPECT_GT (stringEnergy (*e, key), 0.0) << c.what << ": string " << key;
            else
                EXPECT_EQ (stringEnergy (*e, key), 0.0) << c.what << ": string " << key;
        }
        if (c.stringRes && c.pedalDownSet)
            EXPECT_TRUE (e->stringOpen[60]) << c.what << ": a held key's voices feed its string";
        else
            EXPECT_FALSE (e->stringOpen[60]) << c.what;
    }
}

TEST (StringResonance, AStringDoesNotHearItsOwnKey)
{
    // Key 60 held alone with the pedal up: its string is free, but its own voice is
    // taken out of what it hears. Key 48 held silently hears the same tone as an
    // octave partial.
    auto piano = makeKeyboardPiano (21, 108, 1, true, 44100);
    silence (*piano, 48);
    auto own = makeEngine (piano.get(), 48000.0);
    own->noteOn (60, 127);
    run (*own, 24000);

    auto other = makeEngine (piano.get(), 48000.0);
    other->noteOn (48, 127);
    other->noteOn (60, 127);
    run (*other, 24000);

    ASSERT_GT (stringEnergy (*other, 48), 1e-3);
    EXPECT_LT (stringEnergy (*own, 60), stringEnergy (*other, 48) * 1e-4);
}

TEST (StringResonance, FreedStringsRingOnAfterTheToneAtItsPitch)
{
    struct Case
    {
        const char* what;
        bool stringRes;
        float pedal;
        bool rings;
    };
    const Case cases[] = {
        { "pedal down: the strings ring on", true, 1.0f, true },
        { "pedal up: silence", true, 0.0f, false },
        { "string resonance off: silence", false, 1.0f, false },
    };
    for (const auto& c : cases)
    {
        auto piano = middleCTone();
        const double rate = 48000.0;
        auto e = makeEngine (piano.get(), rate);
        e->stringRes = c.stringRes;
        e->setPedal (c.pedal, true);
        e->noteOn (60, 127);
        std::vector<float> out;
        run (*e, 4800 + 256, 256, &out);
        ASSERT_FALSE (e->voices[0].active) << c.what;
        std::vector<float> tail;
        run (*e, 24000, 256, &tail);
        const double level = rms (tail, 0, tail.size());
        if (c.rings)
        {
            EXPECT_GT (level, 1e-3) << c.what;
            // Once the neighbours' off-tune ringing has faded, the strings tuned to
            // middle C and its subharmonics carry the tail.
            EXPECT_NEAR (measureHz (tail, rate, 12000, tail.size()), keyHz (60), keyHz (60) * 0.003) << c.what;
        }
        else
        {
            EXPECT_LT (level, 1e-6) << c.what;
        }
    }
}

TEST (StringResonance, StringsOpenAndCloseWithin30ms)
{
    struct Case
    {
        const char* what;
        int block;
    };
    const Case cases[] = { { "blocks of 64", 64 }, { "blocks of 100", 100 }, { "blocks of 256", 256 }, { "blocks of 512", 512 } };
    for (const auto& c : cases)
    {
        auto piano = makeKeyboardPiano (21, 108, 1, true, 4410, 4);
        auto e = makeEngine (piano.get(), 48000.0);
        const int full = (1440 + c.block - 1) / c.block; // blocks to cover 30 ms

        e->setPedal (1.0f, true);
        run (*e, (full - 1) * c.block, c.block);
        for (int k = 21; k <= 108; ++k)
            ASSERT_LT (e->strings[k].level, 1.0f) << c.what << " key " << k;
        run (*e, c.block, c.block);
        for (int k = 21; k <= 108; ++k)
            ASSERT_EQ (e->strings[k].level, 1.0f) << c.what << " key " << k;

        e->setPedal (0.0f, true);
        run (*e, full * c.block, c.block);
        for (int k = 21; k <= 108; ++k)
            ASSERT_EQ (e->strings[k].level, 0.0f) << c.what << " key " << k;
    }
}

TEST (StringResonance, RetuningKeepsTheStringsRinging)
{
    auto piano = makeKeyboardPiano (21, 108, 1, true, 44100);
    auto e = ringing (piano.get());
    const double before = stringEnergy (*e, 48);
    ASSERT_GT (before, 1e-4);
    const double hz = resonatorHz (e->strings[48].partials[0], 48000.0);

    e->tune = 5.0f;
    run (*e, 1);
    EXPECT_EQ (e->stringsTune, 5.0);
    EXPECT_NEAR (resonatorHz (e->strings[48].partials[0], 48000.0), hz * std::pow (2.0, 5.0 / 1200.0), hz * 1e-6);
    EXPECT_GT (stringEnergy (*e, 48), before * 0.5);
}

TEST (StringResonance, AllSoundOffSilencesTheStrings)
{
    auto piano = makeKeyboardPiano (21, 108, 1, true, 44100);
    auto e = ringing (piano.get());
    ASSERT_GT (stringEnergy (*e, 48), 0.0);
    e->allSoundOff();
    for (int k = 21; k <= 108; ++k)
    {
        EXPECT_EQ (stringEnergy (*e, k), 0.0) << k;
        EXPECT_EQ (e->strings[k].level, 0.0f) << k;
    }
    std::vector<float> out;
    run (*e, 2400, 256, &out);
    EXPECT_EQ (peak (out, 0, out.size()), 0.0);
}

TEST (StringResonance, WideResonatorsSoundLikeTheStraightforwardOnes)
{
    // Where the processor has them, the resonators run four to a vector with fused
    // multiply-adds and the closing strings' damping folded into their coefficients:
    // the same sound to float rounding, on every path a string takes.
    struct Case
    {
        const char* what;
        int channels;
        int block;
        bool pedal;
        int releaseAfter; // samples after which the pedal comes up (closing, damped strings); 0 never
    };
    const Case cases[] = {
        { "chord under the pedal", 2, 256, true, 0 },
        { "pedal released: strings close and damp", 2, 256, true, 9600 },
        { "keys held without the pedal", 1, 256, false, 0 },
        { "odd block lengths", 2, 37, true, 7000 },
        { "blocks of 100", 1, 100, true, 0 },
    };
    for (const auto& c : cases)
    {
        auto piano = makeKeyboardPiano (21, 108, c.channels, true, 22050, 3);
        // Renders 0 and 1 are the two forms; render 2 plays the same voices with the
        // resonance at level 0, so that the resonance alone is compared.
        std::vector<float> outs[3][2];
        for (int form = 0; form < 3; ++form)
        {
            shortcuts::setEnabled (form == 0);
            auto e = makeEngine (piano.get(), 48000.0);
            if (form == 2)
                e->stringResLvl = 0.0f;
            e->setPedal (c.pedal ? 1.0f : 0.0f, true);
            for (int k : { 33, 45, 52, 60, 64, 67, 76, 88, 100 })
                e->noteOn (k, 90);
            float l[512], r[512];
            for (int done = 0; done < 24000; done += c.block)
            {
                if (c.releaseAfter > 0 && done >= c.releaseAfter && done - c.block < c.releaseAfter)
                    e->setPedal (0.0f, true);
                std::fill (l, l + c.block, 0.0f);
                std::fill (r, r + c.block, 0.0f);
                e->render (l, r, c.block);
                outs[form][0].insert (outs[form][0].end(), l, l + c.block);
                outs[form][1].insert (outs[form][1].end(), r, r + c.block);
            }
        }
        shortcuts::setEnabled (true);
        double level = 0.0, worst = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < outs[0][ch].size(); ++i)
            {
                level = std::max (level, (double) std::abs (outs[1][ch][i] - outs[2][ch][i]));
                worst = std::max (worst, (double) std::abs (outs[0][ch][i] - outs[1][ch][i]));
            }
        ASSERT_GT (level, 1e-3) << c.what;
        EXPECT_LT (worst, level * 1e-5) << c.what;
    }
}

TEST (StringResonance, StringsRingingBelowHearingInSilenceAreLetGo)
{
    // Under a held pedal the strings of a silent engine ring on at levels far below
    // hearing. Once a string's states are below 1e-7 and nothing plays, it is let go
    // (as a closed string is) and costs nothing; the sound stays that of the
    // straightforward path within float rounding, or below -120 dBFS.
    // Short strokes without a loop: the voices end on their own under the pedal.
    std::vector<ToneZone> zones;
    for (int low = 21; low <= 108; low += 12)
    {
        ToneZone z;
        z.lowKey = low;
        z.highKey = std::min (108, low + 11);
        z.id = low + 2;
        for (int kind : { 0, 1 })
        {
            ToneStroke t;
            t.kind = kind;
            t.hz = keyHz (low + 6);
            t.frames = 8820;
            z.strokes.push_back (t);
        }
        zones.push_back (z);
    }
    auto piano = makeTonePiano (zones, 2);
    std::vector<float> outs[2];
    for (int form = 0; form < 2; ++form)
    {
        shortcuts::setEnabled (form == 0);
        auto e = makeEngine (piano.get(), 48000.0);
        e->setPedal (1.0f, true);
        for (int k : { 40, 52, 59, 64 })
            e->noteOn (k, 100);
        std::vector<float> quiet;
        run (*e, 48000 * 14, 256, &quiet); // voices end, the strings die away, the pedal still down
        if (form == 0)
            for (int k = 21; k <= 108; ++k)
                EXPECT_EQ (stringEnergy (*e, k), 0.0) << k;
        EXPECT_LT (peak (quiet, quiet.size() - 48000, quiet.size()), 1e-6);
        for (int k : { 45, 57 })
            e->noteOn (k, 90);
        run (*e, 24000, 256, &outs[form]);
    }
    shortcuts::setEnabled (true);
    const double level = peak (outs[1], 0, outs[1].size());
    ASSERT_GT (level, 0.05);
    double worst = 0.0;
    for (size_t i = 0; i < outs[0].size(); ++i)
        worst = std::max (worst, (double) std::abs (outs[0][i] - outs[1][i]));
    EXPECT_LT (worst, std::max (level * 1e-5, 1e-6));
}

TEST (StringResonance, StringsRingingSideBySideSoundLikeOneAtATime)
{
    // On the wide path the ringing strings take the block's chunks in a wavefront,
    // several at once. Whatever strings ring and whatever the block length, every string
    // must still hear all the strings below it and none above it, as on the
    // straightforward path, one string after the other.
    struct Case
    {
        const char* what;
        std::vector<int> keys;
        bool pedal;
        int block;
    };
    std::vector<int> sixtyFour;
    for (int k = 30; k < 94; ++k)
        sixtyFour.push_back (k);
    const Case cases[] = {
        { "64 keys under the pedal, every string rings", sixtyFour, true, 256 },
        { "blocks of 512: more chunks than one group of strings", sixtyFour, true, 512 },
        { "blocks of 37: short chunks and a short last one", sixtyFour, true, 37 },
        { "blocks of 1: one chunk, strings in turn", { 33, 60, 100 }, true, 1 },
        { "a few keys without the pedal: gaps between the ringing strings", { 24, 40, 41, 60, 73, 74, 75, 101 }, false, 256 },
        { "large and small strings alternating", { 47, 72, 73, 48, 74, 71, 76 }, false, 200 },
    };
    auto piano = makeKeyboardPiano (21, 108, 2, true, 22050, 3);
    for (const auto& c : cases)
    {
        // Render 2 is the same notes with the resonance at level 0: the resonance alone.
        std::vector<float> outs[3];
        for (int form = 0; form < 3; ++form)
        {
            shortcuts::setEnabled (form == 0);
            auto e = makeEngine (piano.get(), 48000.0);
            e->unison = 1;
            if (form == 2)
                e->stringResLvl = 0.0f;
            e->setPedal (c.pedal ? 1.0f : 0.0f, true);
            for (int k : c.keys)
                e->noteOn (k, 90);
            std::vector<float> l ((size_t) c.block), r ((size_t) c.block);
            for (int done = 0; done < 9600; done += c.block)
            {
                std::fill (l.begin(), l.end(), 0.0f);
                std::fill (r.begin(), r.end(), 0.0f);
                e->render (l.data(), r.data(), c.block);
                for (int i = 0; i < c.block; ++i)
                {
                    outs[form].push_back (l[(size_t) i]);
                    outs[form].push_back (r[(size_t) i]);
                }
            }
        }
        shortcuts::setEnabled (true);
        double level = 0.0, worst = 0.0;
        for (size_t i = 0; i < outs[0].size(); ++i)
        {
            level = std::max (level, (double) std::abs (outs[1][i] - outs[2][i]));
            worst = std::max (worst, (double) std::abs (outs[0][i] - outs[1][i]));
        }
        ASSERT_GT (level, 1e-3) << c.what;
        EXPECT_LT (worst, level * 1e-5) << c.what;
    }
}

// Keys, pedal and their timing given, the strings open, close and ring the same
// whatever lengths render is called with: they step on the engine's own clock.
TEST (StringResonance, RingTheSameWhateverLengthsRenderIsCalledWith)
{
    auto piano = makeKeyboardPiano (21, 108, 2, true, 22050, 4);
    // Sample, then what happens there: a key (velocity 0 releases it) or the pedal (key -1).
    struct Cue
    {
        int at, key, velocity;
    };
    const Cue cues[] = { { 0, 48, 100 }, { 1000, 60, 90 }, { 5003, 64, 80 }, { 9000, -1, 127 }, { 14011, 48, 0 },
                         { 14500, 60, 0 }, { 20000, -1, 0 }, { 24003, 64, 0 } };
    constexpr int kTotal = 40000;
    std::vector<float> takes[2];
    for (int form = 0; form < 2; ++form)
    {
        auto e = makeEngine (piano.get(), 48000.0);
        juce::Random random (11);
        auto& out = takes[form];
        out.assign (2 * kTotal, 0.0f);
        size_t next = 0;
        for (int pos = 0; pos < kTotal;)
        {
            for (; next < std::size (cues) && cues[next].at == pos; ++next)
            {
                if (cues[next].key < 0)
                    e->handleMidi (juce::MidiMessage::controllerEvent (1, 64, cues[next].velocity));
                else
                    e->handleMidi (juce::MidiMessage::noteOn (1, cues[next].key, (juce::uint8) cues[next].velocity));
            }
            // Calls of 256 samples, or of 1 to 512, cut where the next cue lies.
            int n = form == 0 ? 256 - pos % 256 : 1 + random.nextInt (512);
            n = std::min (n, kTotal - pos);
            if (next < std::size (cues))
                n = std::min (n, cues[next].at - pos);
            e->render (out.data() + pos, out.data() + kTotal + pos, n);
            pos += n;
        }
    }
    float level = 0.0f, worst = 0.0f;
    for (size_t i = 0; i < takes[0].size(); ++i)
    {
        level = std::max (level, std::abs (takes[0][i]));
        worst = std::max (worst, std::abs (takes[0][i] - takes[1][i]));
    }
    ASSERT_GT (level, 0.01f);
    EXPECT_LT (worst, level * 1e-6f);
}

TEST (StringResonance, ARingingStringSoundsAtItsLevelTimes027)
{
    // One open string with one partial ringing and nothing else sounding: its next
    // output is that partial's next value times the partial's weight, the resonance
    // level times 0.27, and the key's side gain. (The straightforward path: the resting
    // strings would otherwise be skipped in the silence.)
    shortcuts::setEnabled (false);
    struct Case { const char* what; int key; float level; };
    const Case cases[] = { { "key 40 at full level", 40, 1.0f }, { "key 64 at half", 64, 0.5f }, { "key 90 at 0.8", 90, 0.8f } };
    for (const auto& c : cases)
    {
        auto piano = makeKeyboardPiano (21, 108, 1, true, 4410, 4);
        auto e = makeEngine (piano.get(), 48000.0);
        e->stringRes = true;
        e->stringResLvl = c.level;
        e->setPedal (1.0f, true);
        run (*e, 4800); // every string fully open, all silent
        auto& s = e->strings[c.key];
        ASSERT_EQ (s.level, 1.0f) << c.what;
        auto& p = s.partials[0];
        p.y1 = 1.0;
        p.y2 = 0.0;
        const double next = p.a1 * p.y1 + p.a2 * p.y2; // no input: the partial rings on
        float left = 0.0f, right = 0.0f;
        e->render (&left, &right, 1);
        const double expected = next * p.gain * c.level * 0.27;
        // The strings above hear this one in the same sample and add a little to it.
        EXPECT_NEAR (left, expected * s.gainLeft, std::abs (expected) * 1.0e-2) << c.what;
        EXPECT_NEAR (right, expected * s.gainRight, std::abs (expected) * 1.0e-2) << c.what;
    }
    shortcuts::setEnabled (true);
}

TEST (StringResonance, AClosingStringLosesItsEnergyOnceHalfClosed)
{
    // Strings ringing under the pedal; the pedal comes up and they close over 30 ms. While
    // more than half open they ring on; from half open every output is scaled by 0.995.
    // Read from the first partial of middle C through the quantity its recursion y = A y1
    // + B y2 keeps but for a factor of -B a sample: y1^2 - A y1 y2 - B y2^2.
    auto kept = [] (const PianoEngine::Partial& p, double damp) {
        const double A = damp * p.a1, B = damp * p.a2;
        return p.y1 * p.y1 - A * p.y1 * p.y2 - B * p.y2 * p.y2;
    };
    auto piano = middleCTone();
    auto e = makeEngine (piano.get(), 48000.0);
    e->setPedal (1.0f, true);
    e->noteOn (60, 127);
    e->noteOff (60);
    run (*e, 9600);
    ASSERT_FALSE (e->voices[0].active);
    e->setPedal (0.0f, true);
    const auto& p = e->strings[60].partials[0];
    // The level steps every 32 samples of the engine's clock (aligned here: 9600 is a
    // multiple), by 32 / 1440 = 1/45 a step: the 22nd step leaves it above one half, the
    // 23rd below.
    run (*e, 21 * 32, 32);
    const double before = kept (p, 1.0);
    run (*e, 32, 32);
    EXPECT_NEAR (kept (p, 1.0) / before, std::pow (-p.a2, 32), 0.01) << "the 22nd step, more than half open";
    const double half = kept (p, 0.995);
    run (*e, 32, 32);
    EXPECT_NEAR (kept (p, 0.995) / half, std::pow (-0.995 * p.a2, 32), 0.005) << "the 23rd step, half open";
}
