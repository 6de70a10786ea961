// Tests of the piano engine's keys, pedals, dampers and voices.
#include <gtest/gtest.h>

#include "engines/piano/PianoEngine.h"
#include "support/AllocationProbe.h"
#include "support/TonePiano.h"

#include <cmath>
#include <memory>
#include <vector>

using testsupport::makeKeyboardPiano;

namespace
{
// Every engine here is prepared at this rate, and sixtyDbTime and the expected playback rates of
// the unison test use it too, so these must change together.
constexpr double kRate = 48000.0;

// The time in which a per-sample factor brings a level down by 60 dB.
double sixtyDbTime (double factor)
{
    // 60 dB is a factor of 1/1000, reached after n samples when factor^n = 10^-3, so n = -3 /
    // log10 (factor), and dividing by the rate gives seconds. A factor of 10^(-3/48000) gives 1 s.
    // The factor must lie between 0 and 1, both excluded: at 1 the logarithm is 0, which is why
    // sustaining voices are checked by their decay directly.
    return -3.0 / (kRate * std::log10 (factor));
}

// Damper time of a stroke with the default damper value 44.
const double kDamperTime = 0.0015 * std::pow (10.0, 44.0 / 20.0);

// The engine receives a raw pointer to the piano. Each test declares its piano before the engine,
// so the piano is destroyed after it; keep that order in new tests.
std::unique_ptr<PianoEngine> makeEngine (const PianoData* piano)
{
    auto e = std::make_unique<PianoEngine>();
    e->prepare (kRate);
    e->setPiano (piano);
    return e;
}

// Collects the sounding voices of a key, either its ordinary strokes or, with release set, its
// release strokes. The pointers lead into the engine's pool and come in pool order, not in the
// order the voices started, so compare serial where age matters. They show the voice's present
// state and may describe another note once the voice is reused.
std::vector<PianoEngine::Voice*> voicesOfKey (PianoEngine& e, int key, bool release = false)
{
    std::vector<PianoEngine::Voice*> out;
    for (auto& v : e.voices)
        if (v.active && v.key == key && v.release == release)
            out.push_back (&v);
    return out;
}

juce::MidiMessage cc (int number, int value)
{
    return juce::MidiMessage::controllerEvent (1, number, value);
}
} // namespace

// Checks that one attenuation a, derived from velocity, sets both the gain and the recorded layer,
// and which settings act on both and which on the gain alone.
TEST (PianoEngine, VelocitySetsGainAndPicksTheLayer)
{
    // Layers at attenuation 0 and 100: a request of 50 or more takes the soft one.
    // Without compression the gain is 10^(-a/100) with a = -200 log10(v/127), i.e. (v/127)^2.
    struct Case
    {
        const char* what;
        int velocity;
        int touch;
        int dynComp;
        bool soft;
        float dynamics;
        double expectedGain;
        double expectedAttenuation; // of the chosen layer
    };
    const double v64 = 64.0 / 127.0, v80 = 80.0 / 127.0;
    // Velocity 64 gives a = 59.5, past 50, hence the soft layer; velocity 80 gives 40.1 and stays
    // loud. The soft pedal adds 20 to a, the factor 10^-0.2, which lifts 40.1 to 60.1 and changes
    // the layer. Light touch scales a by 0.7 to 41.7 and so moves to the loud layer, while
    // compression 1 has the same gain exponent, 1.4, but keeps the soft one. Velocity 1 would give
    // about 421 and is held at 200, a gain of 0.01.
    const Case cases[] = {
        { "full velocity is unity gain", 127, 1, 0, false, 1.0f, 1.0, 0.0 },
        { "velocity 64 is about 0.254 on the soft layer", 64, 1, 0, false, 1.0f, v64 * v64, 100.0 },
        { "velocity 80 stays on the loud layer", 80, 1, 0, false, 1.0f, v80 * v80, 0.0 },
        { "soft pedal adds 2 dB before the layer choice", 80, 1, 0, true, 1.0f, v80 * v80 * std::pow (10.0, -0.2), 100.0 },
        { "soft pedal alone at full velocity", 127, 1, 0, true, 1.0f, std::pow (10.0, -0.2), 0.0 },
        { "compression 3 keeps 0.3 of the slope", 80, 1, 3, false, 1.0f, std::pow (v80, 0.6), 0.0 },
        { "compression leaves the layer choice alone", 64, 1, 3, false, 1.0f, std::pow (v64, 0.6), 100.0 },
        { "compression 1", 64, 1, 1, false, 1.0f, std::pow (v64, 1.4), 100.0 },
        { "compression 2 keeps half the slope", 64, 1, 2, false, 1.0f, std::pow (v64, 1.0), 100.0 },
        { "compression above 3 is clamped", 64, 1, 7, false, 1.0f, std::pow (v64, 0.6), 100.0 },
        { "light touch", 64, 0, 0, false, 1.0f, std::pow (v64, 1.4), 0.0 },
        { "heavy touch", 64, 2, 0, false, 1.0f, std::pow (v64, 2.8), 100.0 },
        { "half dynamics", 64, 1, 0, false, 0.5f, v64, 100.0 },
        { "velocity 1 asks for the 20 dB floor", 1, 1, 0, false, 1.0f, 0.01, 100.0 },
    };

    auto piano = makeKeyboardPiano (60, 60, 1, false);
    for (const auto& c : cases)
    {
        auto e = makeEngine (piano.get());
        // The settings go in before the strike, because the gain and layer checked below are those
        // of this note-on.
        e->touch = c.touch;
        e->dynComp = c.dynComp;
        e->soft = c.soft;
        e->dynamics = c.dynamics;
        e->noteOn (60, c.velocity);

        auto v = voicesOfKey (*e, 60);
        ASSERT_EQ (v.size(), 1u) << c.what;
        EXPECT_EQ (v[0]->stroke->info.attenuation, c.expectedAttenuation) << c.what;
        // Dividing by the stroke's own gain and the fixed 0.35 leaves just the part that velocity
        // and the settings contribute. The tolerance is relative, so that a gain of 0.01 is tested
        // as strictly as 1.
        EXPECT_NEAR (v[0]->gain / (v[0]->stroke->gain * 0.35), c.expectedGain, c.expectedGain * 1.0e-4) << c.what;
        EXPECT_EQ (v[0]->state, PianoEngine::Held) << c.what;
        EXPECT_TRUE (e->keyDown[60]) << c.what;
    }
}

// A note that cannot sound must leave no trace: no voice started and no key marked as down.
TEST (PianoEngine, IgnoresNotesItCannotPlay)
{
    auto piano = makeKeyboardPiano (60, 61, 1, false);
    // A zone holding only a release stroke has nothing to strike.
    piano->header.zones.push_back ({ 58, 62, 62 });
    piano->header.keyZone[62] = 58;
    piano->tuning.push_back ({});
    npno::StrokeInfo info;
    // Read before the push, the size is the position the stroke will take in the list.
    info.index = (int) piano->strokes.size();
    info.group = 2;
    info.kind = 2;
    info.release = true;
    // The same info goes into the header's list and the piano's list, so that the two stay in
    // step.
    piano->header.strokes.push_back (info);
    piano->strokes.push_back ({ info, {}, 1.0f });

    auto e = makeEngine (piano.get());
    e->noteOn (59, 100); // outside every zone
    e->noteOn (62, 100); // no normal stroke
    // 200 lies above MIDI's highest note, 127, so it has to be refused before any lookup by key.
    e->noteOn (200, 100);
    for (const auto& v : e->voices)
        EXPECT_FALSE (v.active);
    EXPECT_FALSE (e->keyDown[59]);
    EXPECT_FALSE (e->keyDown[62]);

    // An engine that is prepared but has no piano must ignore a strike. Voice 0 is the one to look
    // at, since the lowest free voice is taken first.
    PianoEngine empty;
    empty.prepare (kRate);
    empty.noteOn (60, 100);
    EXPECT_FALSE (empty.voices[0].active);
    EXPECT_FALSE (empty.keyDown[60]);
}

// Fills the whole pool, alters a few voices and strikes one more key, then sees which voice it
// took. State ranks before age, and age is told by serial, where smaller means older.
TEST (PianoEngine, AllocationTakesFreeThenOldestDampingReleasedHeld)
{
    struct Override
    {
        int index;
        int state;         // -1: inactive
        std::uint64_t serial; // 0: as started
    };
    struct Case
    {
        const char* what;
        bool startReversed; // start the pool from its last voice, so serials fall with the index
        std::vector<Override> overrides;
        int expected;
    };
    const int R = PianoEngine::Released, D = PianoEngine::Damping;
    // In the fourth case voice 5 started before voice 140, but 140 is damping and so goes first.
    // Among the released 41, 40 and 150, voice 40 has the smallest serial. Starting the pool from
    // its end gives the last voice the smallest serial, which shows that age and not the index
    // decides; the index only settles a tie.
    const Case cases[] = {
        { "a free voice is taken first", false, { { 57, -1, 0 } }, 57 },
        { "the lowest free voice in pool order", false, { { 90, -1, 0 }, { 12, -1, 0 } }, 12 },
        { "all busy: the oldest damping voice", false, { { 30, D, 100 }, { 70, D, 50 } }, 70 },
        { "a damping voice before an older released one", false, { { 5, R, 0 }, { 140, D, 0 } }, 140 },
        { "no damping voice: the oldest released one", false, { { 41, R, 0 }, { 40, R, 0 }, { 150, R, 0 } }, 40 },
        { "all held: the oldest held voice", false, {}, 0 },
        { "all held, started from the end", true, {}, PianoEngine::kVoices - 1 },
        { "equal serials keep the lower index", false, { { 80, D, 7 }, { 20, D, 7 } }, 20 },
    };

    auto piano = makeKeyboardPiano (21, 108, 1, false);
    for (const auto& c : cases)
    {
        auto e = makeEngine (piano.get());
        for (int n = 0; n < PianoEngine::kVoices; ++n)
        {
            const int i = c.startReversed ? PianoEngine::kVoices - 1 - n : n;
            // The keys run from 21 to 21 + 79 = 100, which leaves key 105 free, so the voice found
            // for it below can only be the new one.
            e->startVoice (e->voices[i], 21 + i % 80, piano->strokes[0], 0.1f, 0.0, false, 0.0, 1.0f, 1.0f);
        }
        // Applied once all voices run, because starting a voice gives it its own state and serial.
        for (const auto& o : c.overrides)
        {
            auto& v = e->voices[o.index];
            if (o.state < 0)
                v.active = false;
            else
                v.state = o.state;
            if (o.serial != 0)
                v.serial = o.serial;
        }

        e->noteOn (105, 100); // a key none of the pool plays
        auto v = voicesOfKey (*e, 105);
        ASSERT_EQ (v.size(), 1u) << c.what;
        // The distance from the start of the pool is the index of the voice taken.
        EXPECT_EQ (v[0] - e->voices, c.expected) << c.what;
    }
}

TEST (PianoEngine, ReleaseStrokeNeverTakesTheVoiceItDamps)
{
    // Every voice busy and held; the released key's voice is the oldest, so once it
    // damps it is the first candidate for stealing.
    auto piano = makeKeyboardPiano (21, 108, 1, false);
    auto e = makeEngine (piano.get());
    // Voices are started directly to fill the pool. As keys repeat after 80 voices, voices 0 and
    // 80 both play key 21.
    for (int i = 0; i < PianoEngine::kVoices; ++i)
        e->startVoice (e->voices[i], 21 + i % 80, piano->strokes[(size_t) (i % 80) * 3], 0.1f, 40.0, false, 0.0,
                       1.0f, 1.0f);
    // The voices did not come from note-ons, so the key is marked as down by hand before its
    // note-off.
    e->keyDown[21] = true;
    // Only voice 0 plays key 21 as Held (voice 80 too, but make it Released so note-off leaves it).
    e->voices[80].state = PianoEngine::Released;

    // Note-off first damps voice 0 and then needs a voice for the release stroke. Voice 0 is now
    // the only damping one and would be next by the usual order, so it has to be passed over, or
    // the sound being damped would be cut off.
    e->noteOff (21);

    const auto& damped = e->voices[0];
    EXPECT_TRUE (damped.active);
    EXPECT_FALSE (damped.release);
    EXPECT_EQ (damped.state, PianoEngine::Damping);
    EXPECT_TRUE (damped.damped);

    auto releases = voicesOfKey (*e, 21, true);
    ASSERT_EQ (releases.size(), 1u);
    EXPECT_NE (releases[0], &e->voices[0]);
    // The stolen voice is the oldest released one, the other voice of key 21.
    EXPECT_EQ (releases[0], &e->voices[80]);
}

// When a key is struck again, its earlier strike either rings on over 1 s or fades in 50 ms,
// depending on the pedals. At most four earlier strikes ring on for a key.
TEST (PianoEngine, RestrikeRingsOnUnderThePedalAndCutsOtherwise)
{
    struct Case
    {
        const char* what;
        float pedal;
        bool sostenutoAfterFirst;
        int strikes;
        int held;    // the newest strike
        int ringing; // earlier strikes ringing over 1 s
        int cut;     // earlier strikes fading over 50 ms
    };
    // Six strikes are one held and five earlier, of which four ring and one is cut; eight leave
    // seven earlier, four ringing and three cut. The pedal lets a strike ring from exactly 0.6.
    const Case cases[] = {
        { "one strike", 0.0f, false, 1, 1, 0, 0 },
        { "pedal up: the earlier strike fades in 50 ms", 0.0f, false, 2, 1, 0, 1 },
        { "pedal at 0.59 still cuts", 0.59f, false, 2, 1, 0, 1 },
        { "pedal at 0.6 lets it ring", 0.6f, false, 2, 1, 1, 0 },
        { "five strikes under the pedal: four ring on", 1.0f, false, 5, 1, 4, 0 },
        { "a sixth strike cuts the oldest ringing one", 1.0f, false, 6, 1, 4, 1 },
        { "eight strikes: only four ever ring", 1.0f, false, 8, 1, 4, 3 },
        { "a strike held by the sostenuto rings on", 0.0f, true, 2, 1, 1, 0 },
    };

    auto piano = makeKeyboardPiano (60, 60, 1, false);
    for (const auto& c : cases)
    {
        auto e = makeEngine (piano.get());
        e->setPedal (c.pedal, true);
        for (int s = 0; s < c.strikes; ++s)
        {
            e->noteOn (60, 100);
            // The sostenuto is pressed while the first strike's key is down, so it catches that
            // key although the sustain pedal is up.
            if (s == 0 && c.sostenutoAfterFirst)
                e->setSostenuto (true);
        }

        int held = 0, ringing = 0, cut = 0, other = 0;
        // The largest value stands for "none yet", so the first serial found replaces it.
        std::uint64_t oldestCut = ~0ull, oldestRinging = ~0ull;
        for (auto* v : voicesOfKey (*e, 60))
        {
            // A voice counts as ringing or cut only if its state, restruck flag and decay time all
            // agree. Anything in between lands in other, which must stay 0.
            if (v->state == PianoEngine::Held)
                ++held;
            else if (v->state == PianoEngine::Damping && v->restruck && std::abs (sixtyDbTime (v->decay) - 1.0) < 1e-6)
                ++ringing, oldestRinging = std::min (oldestRinging, v->serial);
            else if (v->state == PianoEngine::Damping && ! v->restruck && std::abs (sixtyDbTime (v->decay) - 0.05) < 1e-6)
                ++cut, oldestCut = std::min (oldestCut, v->serial);
            else
                ++other;
        }
        EXPECT_EQ (held, c.held) << c.what;
        EXPECT_EQ (ringing, c.ringing) << c.what;
        EXPECT_EQ (cut, c.cut) << c.what;
        EXPECT_EQ (other, 0) << c.what;
        // The ages can be compared only when both kinds are present; otherwise one side still
        // holds its starting value.
        if (c.cut > 0 && c.ringing > 0)
        {
            EXPECT_LT (oldestCut, oldestRinging) << c.what << ": the oldest strikes are the ones cut";
        }
    }
}

// Plays a list of key and pedal steps, then checks the state and decay the key's voice ends up
// with and whether a release stroke sounds. Released covers voices that sustain or are
// half-damped, Damping those with the damper fully down or a fading undamped key.
TEST (PianoEngine, PedalsAndDampersSetHowAReleasedKeyDecays)
{
    // FadeTo: render until the key's voice is down to the value (its release stroke has
    // played out by then).
    enum Op { On, Off, Pedal, Sost, FadeTo };
    struct Step
    {
        Op op;
        float value = 0.0f;
    };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        int key = 60;
        int state;
        double seconds;   // 60 dB time of the voice's decay; 0: it sustains (decay 1)
        bool releaseStroke;
        float keyoff = 0.5f;
        bool softrel = false;
        int dynComp = 0;
    };
    // Half-pedalling runs from 0.15 to 0.6, mapped to h from 0 to 1, and stretches the damper time
    // from 1 to 41 times. At pedal 0.4, h is 0.556 and the factor 40 * 0.309 + 1 = 13.3, so the
    // usual 0.238 s become about 3.17 s.
    auto half = [] (double pedal) { const double h = (pedal - 0.15) / 0.45; return kDamperTime * (40.0 * h * h + 1.0); };
    const int R = PianoEngine::Released, D = PianoEngine::Damping;
    // A release stroke belongs to a key-up that lets the damper fall at once, so lifting a pedal
    // later brings none. The two FadeTo values lie just either side of 0.03, the level below which
    // the pedal no longer catches a damper; their release stroke has ended by then, hence false.
    const std::vector<Case> cases = {
        { "key up without pedal damps and sounds a release stroke", { { On }, { Off } }, 60, D, kDamperTime, true },
        { "a release stroke's gain ignores compression", { { On }, { Off } }, 60, D, kDamperTime, true, 0.5f, false, 3 },
        { "pedal at 0.15 still damps", { { Pedal, 0.15f }, { On }, { Off } }, 60, D, kDamperTime, true },
        { "pedal at 0.16 half-damps", { { Pedal, 0.16f }, { On }, { Off } }, 60, R, half (0.16), false },
        { "pedal at 0.4 half-damps longer", { { Pedal, 0.4f }, { On }, { Off } }, 60, R, half (0.4), false },
        { "pedal at 0.6 sustains", { { Pedal, 0.6f }, { On }, { Off } }, 60, R, 0.0, false },
        { "lifting the pedal damps without a release stroke", { { Pedal, 1.0f }, { On }, { Off }, { Pedal, 0.0f } }, 60, D, kDamperTime, false },
        { "half-lifting the pedal half-damps", { { Pedal, 1.0f }, { On }, { Off }, { Pedal, 0.4f } }, 60, R, half (0.4), false },
        { "the pedal catches a falling damper", { { On }, { Off }, { Pedal, 0.5f } }, 60, R, half (0.5), true },
        { "the pedal catches a damper still above 0.03", { { On }, { Off }, { FadeTo, 0.0315f }, { Pedal, 0.5f } }, 60, R, half (0.5), false },
        { "a damper fallen below 0.03 is not caught", { { On }, { Off }, { FadeTo, 0.0285f }, { Pedal, 0.5f } }, 60, D, kDamperTime, false },
        { "keys without dampers fade over 9 s", { { On }, { Off } }, 100, D, 9.0, false },
        { "lifting the pedal lets undamped keys fade over 9 s", { { Pedal, 1.0f }, { On }, { Off }, { Pedal, 0.0f } }, 100, D, 9.0, false },
        { "keyoff 0 gives no release stroke", { { On }, { Off } }, 60, D, kDamperTime, false, 0.0f },
        { "soft release uses the second damper value", { { On }, { Off } }, 60, D, 0.0015 * std::pow (10.0, 50.0 / 20.0), true, 0.5f, true },
        { "sostenuto keeps a released key", { { On }, { Sost, 1 }, { Off } }, 60, R, 0.0, false },
        { "sostenuto up hands the key to the sustain pedal", { { On }, { Sost, 1 }, { Off }, { Sost, 0 } }, 60, D, kDamperTime, false },
        { "sostenuto up under half pedal", { { On }, { Sost, 1 }, { Off }, { Pedal, 0.4f }, { Sost, 0 } }, 60, R, half (0.4), false },
        { "a key struck after the sostenuto is not caught", { { Sost, 1 }, { On }, { Off } }, 60, D, kDamperTime, true },
    };

    auto piano = makeKeyboardPiano (58, 102, 1, false);
    // The keyboard spans 58 to 102, so key 60 has a damper and key 100 is the first without one.
    piano->header.firstUndampedKey = 100;
    const int velocity = 100;
    // The attenuation before any compression: 20.8 for velocity 100, a gain of 0.62. It serves the
    // release strokes below.
    const double a = -200.0 * std::log10 (velocity / 127.0);

    for (const auto& c : cases)
    {
        auto e = makeEngine (piano.get());
        e->keyoff = c.keyoff;
        e->softrel = c.softrel;
        e->dynComp = c.dynComp;
        for (const auto& s : c.steps)
        {
            switch (s.op)
            {
                case On: e->noteOn (c.key, velocity); break;
                case Off: e->noteOff (c.key); break;
                case Pedal: e->setPedal (s.value, true); break;
                case Sost: e->setSostenuto (s.value > 0.5f); break;
                case FadeTo:
                {
                    float l = 0.0f, r = 0.0f;
                    // One sample at a time stops the fade at the first sample on or below the
                    // value; a larger block could run past 0.03 and spoil the case. The limit of
                    // 480000 samples, 10 s, ends the loop if the level never gets there.
                    for (int i = 0; i < 480000; ++i)
                    {
                        auto v = voicesOfKey (*e, c.key);
                        // The emptiness test comes first because the voice may have ended, leaving
                        // no v[0] to read.
                        if (v.empty() || v[0]->level <= s.value)
                            break;
                        e->render (&l, &r, 1);
                    }
                    break;
                }
            }
        }

        auto v = voicesOfKey (*e, c.key);
        ASSERT_EQ (v.size(), 1u) << c.what;
        EXPECT_EQ (v[0]->state, c.state) << c.what;
        // A decay of exactly 1 has no 60 dB time, as its logarithm is 0, so sustaining is compared
        // directly.
        if (c.seconds == 0.0)
            EXPECT_EQ (v[0]->decay, 1.0) << c.what;
        else
            EXPECT_NEAR (sixtyDbTime (v[0]->decay), c.seconds, c.seconds * 2.0e-3) << c.what;

        auto r = voicesOfKey (*e, c.key, true);
        ASSERT_EQ (r.size(), c.releaseStroke ? 1u : 0u) << c.what;
        if (c.releaseStroke)
        {
            EXPECT_TRUE (r[0]->stroke->info.release) << c.what;
            EXPECT_EQ (r[0]->state, PianoEngine::Damping) << c.what;
            // The recording of a release stroke plays out at its own level: it is in the damping
            // state, yet no fade is laid over it.
            EXPECT_EQ (r[0]->decay, 1.0) << c.what;
            // Uses a without compression, so the case with dynComp 3 must give the same gain. With
            // keyoff at 0.5 the last two factors make 0.15 of an ordinary stroke's scale.
            const double expected = std::pow (10.0, -a / 100.0) * r[0]->stroke->gain * 0.35 * 0.3 * c.keyoff;
            EXPECT_NEAR (r[0]->gain, expected, expected * 1.0e-4) << c.what;
        }
    }
}

// Both unison voices are damped at note-off, but the key gets one release stroke, not one for each
// voice.
TEST (PianoEngine, OnlyTheFirstVoiceOfAKeyStartsAReleaseStroke)
{
    auto piano = makeKeyboardPiano (58, 62, 1, false);
    auto e = makeEngine (piano.get());
    e->unison = 1; // two held voices per key
    e->noteOn (60, 100);
    e->noteOff (60);
    EXPECT_EQ (voicesOfKey (*e, 60).size(), 2u);
    EXPECT_EQ (voicesOfKey (*e, 60, true).size(), 1u);
}

// The pedal-down recordings are played when three conditions meet: string resonance on, pedal at
// 0.5 or more, and a piano that has them. If one fails, the normal strokes of kind 0 sound instead
// of kind 1.
TEST (PianoEngine, PedalDownStrokesNeedStringResonanceAndHalfPedal)
{
    struct Case
    {
        const char* what;
        bool stringRes;
        float pedal;
        bool pianoHasSet;
        int expectedKind;
    };
    const Case cases[] = {
        { "pedal at 0.5 plays the pedal-down set", true, 0.5f, true, 1 },
        { "pedal at 0.49 plays the normal strokes", true, 0.49f, true, 0 },
        { "string resonance off plays the normal strokes", false, 1.0f, true, 0 },
        { "a piano without the set plays the normal strokes", true, 1.0f, false, 0 },
    };
    for (const auto& c : cases)
    {
        auto piano = makeKeyboardPiano (60, 60, 1, c.pianoHasSet);
        auto e = makeEngine (piano.get());
        e->stringRes = c.stringRes;
        // The pedal is set before the strike because the set is chosen for the new stroke.
        e->setPedal (c.pedal, true);
        e->noteOn (60, 127);
        auto v = voicesOfKey (*e, 60);
        ASSERT_EQ (v.size(), 1u) << c.what;
        EXPECT_EQ (v[0]->stroke->info.kind, c.expectedKind) << c.what;
    }
}

// The flag must be worked out again at each change of piano. Left over from an earlier piano, it
// would point strikes to recordings the present one lacks, and detaching the piano must clear it
// too.
TEST (PianoEngine, PedalDownSetFollowsTheAttachedPiano)
{
    auto withSet = makeKeyboardPiano (60, 60, 1, true);
    auto withoutSet = makeKeyboardPiano (60, 60, 1, false);
    PianoEngine e;
    e.prepare (kRate);
    e.setPiano (withSet.get());
    EXPECT_TRUE (e.hasPedalDownSet);
    e.setPiano (withoutSet.get());
    EXPECT_FALSE (e.hasPedalDownSet);
    e.setPiano (withSet.get());
    e.setPiano (nullptr);
    EXPECT_FALSE (e.hasPedalDownSet);
}

// The noise has two thresholds: a press counts at 0.5 and a lift at 0.2. In between, the pedal
// keeps its last state, so a pedal hovering near one threshold does not sound again and again.
TEST (PianoEngine, PedalNoiseFiresOncePerPress)
{
    struct Step
    {
        float pedal;
        bool quiet;
        char expected; // 'D' down noise, 'U' up noise, '-' none
    };
    // After the press at 0.5, the values 0.7, 0.3 and 0.21 still count as down; 0.2 is the lift.
    // The quiet move to 0.1 makes no noise but is still registered as a lift, and so the following
    // 0.6 sounds as a new press.
    const Step steps[] = {
        { 0.3f, false, '-' }, { 0.5f, false, 'D' }, { 0.7f, false, '-' }, { 0.3f, false, '-' },
        { 0.21f, false, '-' }, { 0.2f, false, 'U' }, { 0.0f, false, '-' }, { 0.49f, false, '-' },
        { 1.0f, false, 'D' }, { 1.0f, false, '-' }, { 0.1f, true, '-' }, { 0.6f, false, 'D' },
    };
    auto piano = makeKeyboardPiano (60, 60, 1, false);
    auto e = makeEngine (piano.get());
    e->pedalNoise = true;
    int i = 0;
    for (const auto& s : steps)
    {
        // Cleared before each step, and nothing is rendered in between, so a level of exactly 1
        // can only come from this step.
        e->noise.bandLevel = e->noise.upLevel = 0.0;
        e->setPedal (s.pedal, s.quiet);
        // upLevel is tested first, so an up noise reads as 'U' whatever bandLevel holds.
        const char got = e->noise.upLevel == 1.0 ? 'U' : (e->noise.bandLevel == 1.0 ? 'D' : '-');
        EXPECT_EQ (got, s.expected) << "step " << i << " pedal " << s.pedal;
        ++i;
    }

    // Pedal noise switched off: nothing sounds.
    e->pedalNoise = false;
    // Lifts the pedal first so that the next step is a real press across the threshold, which
    // would sound if the noise were on.
    e->setPedal (0.0f, false);
    e->noise.bandLevel = e->noise.upLevel = 0.0;
    e->setPedal (1.0f, false);
    EXPECT_EQ (e->noise.bandLevel, 0.0);
}

// Controller 123 must act like letting go of every key and both pedals, leaving the voices to
// fade, while controller 120 silences them at once.
TEST (PianoEngine, AllNotesOffReleasesKeysAndLiftsPedalsQuietly)
{
    auto piano = makeKeyboardPiano (58, 102, 1, false);
    piano->header.firstUndampedKey = 100;
    auto e = makeEngine (piano.get());
    e->pedalNoise = true;
    e->handleMidi (cc (64, 127));
    e->handleMidi (cc (66, 127));
    e->handleMidi (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    e->handleMidi (juce::MidiMessage::noteOn (1, 100, (juce::uint8) 100));
    e->noise.bandLevel = 0.0;

    // Lifting the pedals matters as much as releasing the keys: with the sustain pedal still down,
    // both voices would go on sounding.
    e->handleMidi (cc (123, 0));

    EXPECT_FALSE (e->keyDown[60]);
    EXPECT_FALSE (e->keyDown[100]);
    EXPECT_FALSE (e->sostenuto);
    EXPECT_EQ (e->pedal, 0.0f);
    EXPECT_EQ (e->noise.upLevel, 0.0) << "no pedal-up noise";
    auto low = voicesOfKey (*e, 60);
    auto high = voicesOfKey (*e, 100);
    ASSERT_EQ (low.size(), 1u);
    ASSERT_EQ (high.size(), 1u);
    // The two keys show the two fades: key 60 falls with its damper, while key 100, without one,
    // takes 9 s.
    EXPECT_EQ (low[0]->state, PianoEngine::Damping);
    EXPECT_NEAR (sixtyDbTime (low[0]->decay), kDamperTime, 1e-3);
    EXPECT_EQ (high[0]->state, PianoEngine::Damping);
    EXPECT_NEAR (sixtyDbTime (high[0]->decay), 9.0, 1e-3);

    e->handleMidi (cc (120, 0));
    for (const auto& v : e->voices)
        EXPECT_FALSE (v.active);
}

// Each message uses a different channel, and all must reach the one engine. The soft pedal and
// sostenuto are switches: 64 turns one on and 63 leaves it off. The sustain pedal is continuous,
// so 127 gives exactly 1.
TEST (PianoEngine, MidiRoutesNotesAndPedalsOnAnyChannel)
{
    auto piano = makeKeyboardPiano (60, 60, 1, false);
    auto e = makeEngine (piano.get());
    e->handleMidi (juce::MidiMessage::controllerEvent (9, 67, 64));
    EXPECT_TRUE (e->soft);
    e->handleMidi (juce::MidiMessage::controllerEvent (16, 64, 127));
    EXPECT_EQ (e->pedal, 1.0f);
    e->handleMidi (juce::MidiMessage::controllerEvent (3, 66, 63));
    EXPECT_FALSE (e->sostenuto);
    e->handleMidi (juce::MidiMessage::noteOn (5, 60, (juce::uint8) 90));
    EXPECT_TRUE (e->keyDown[60]);
    e->handleMidi (juce::MidiMessage::noteOn (7, 60, (juce::uint8) 0)); // a note-on of velocity 0 is a note-off
    EXPECT_FALSE (e->keyDown[60]);
    auto v = voicesOfKey (*e, 60);
    ASSERT_EQ (v.size(), 1u);
    // The sustain pedal is still fully down, so the released key rings on instead of being damped.
    EXPECT_EQ (v[0]->state, PianoEngine::Released);
}

// With unison, a strike starts two voices detuned in opposite directions and spread to opposite
// sides. The second plays a neighbouring key's recording, transposed back to the struck key.
TEST (PianoEngine, UnisonStartsTwoDetunedSpreadVoices)
{
    struct Case
    {
        const char* what;
        int key;
        int unison;
        double detune;    // cents each side
        float width;
        int neighbourKey; // whose recording the second voice plays
    };
    // Key 62 is the top of this keyboard and has no neighbour above, so it borrows from 61. A
    // unison setting of 9 must give the same values as 3.
    const Case cases[] = {
        { "unison 1", 60, 1, 1.5, 0.45f, 61 },
        { "unison 2 takes the neighbour above", 60, 2, 3.0, 0.65f, 61 },
        { "unison 3", 60, 3, 6.0, 0.85f, 61 },
        { "unison above 3 is clamped", 60, 9, 6.0, 0.85f, 61 },
        { "the highest key takes its neighbour from below", 62, 2, 3.0, 0.65f, 61 },
    };
    auto piano = makeKeyboardPiano (58, 62, 1, false);
    for (const auto& c : cases)
    {
        auto e = makeEngine (piano.get());
        e->noteOn (c.key, 127);
        // The gain of the plain strike serves as the reference. It is copied out because replacing
        // e below destroys the engine that owns the voice.
        const float single = voicesOfKey (*e, c.key)[0]->gain;

        e = makeEngine (piano.get());
        e->unison = c.unison;
        e->noteOn (c.key, 127);
        auto v = voicesOfKey (*e, c.key);
        ASSERT_EQ (v.size(), 2u) << c.what;
        // The main voice starts first and so has the lower serial; the order in the pool says
        // nothing certain about that.
        auto* main = v[0]->serial < v[1]->serial ? v[0] : v[1];
        auto* second = main == v[0] ? v[1] : v[0];

        EXPECT_NEAR (main->rate, std::pow (2.0, -c.detune / 1200.0) * 44100.0 / kRate, 1e-9) << c.what;
        // In semitones: key 60 on the recording of 61 with 3 cents gives -1 + 0.03 = -0.97, and
        // key 62 gives 1.03. The factor 44100 / kRate in the rates allows for the recording's own
        // sample rate.
        const double transpose = (c.key - c.neighbourKey) + c.detune / 100.0;
        EXPECT_NEAR (second->rate, std::pow (2.0, transpose / 12.0) * 44100.0 / kRate, 1e-9) << c.what;
        // Groups count from 0 at the lowest key, 58, so key 61 has group 3.
        EXPECT_EQ (second->stroke->info.group, c.neighbourKey - 58) << c.what;
        EXPECT_FLOAT_EQ (main->panLeft, 1.0f) << c.what;
        // Each voice is full on its own side and reduced by the width on the other: 1 - 0.45 =
        // 0.55 for unison 1. The second voice mirrors the first.
        EXPECT_FLOAT_EQ (main->panRight, 1.0f - c.width) << c.what;
        EXPECT_FLOAT_EQ (second->panLeft, 1.0f - c.width) << c.what;
        EXPECT_FLOAT_EQ (second->panRight, 1.0f) << c.what;
        // Each of the two voices has three quarters of the single voice's gain.
        EXPECT_NEAR (main->gain, single * 0.75f, 1e-6f) << c.what;
        EXPECT_NEAR (second->gain, single * 0.75f, 1e-6f) << c.what;
    }
}

// Drives notes, pedals, rendering and a change of piano while counting heap allocations, which
// could stall an audio thread. Resonance, pedal noise and unison are on so that their code runs
// too.
TEST (PianoEngine, AudioPathNeverAllocates)
{
    auto piano = makeKeyboardPiano (21, 108, 2, true, 4410);
    auto other = makeKeyboardPiano (40, 80, 1, false, 4410);
    auto e = makeEngine (piano.get());
    e->stringRes = true;
    e->pedalNoise = true;
    e->unison = 2;

    std::vector<juce::MidiMessage> messages;
    // Three rounds over 88 keys with two voices a strike ask for 528 voices, and every key is
    // restruck twice while still held.
    for (int round = 0; round < 3; ++round)
        for (int k = 21; k <= 108; ++k)
            messages.push_back (juce::MidiMessage::noteOn (1, k, (juce::uint8) (20 + k)));
    messages.push_back (cc (64, 127));
    messages.push_back (cc (66, 127));
    for (int k = 21; k <= 108; k += 2)
        messages.push_back (juce::MidiMessage::noteOff (1, k));
    // 40 / 127 is about 0.31, inside the half-pedal range, so the pedal passes through
    // half-damping before it is lifted.
    messages.push_back (cc (64, 40));
    messages.push_back (cc (64, 0));
    messages.push_back (cc (67, 127));
    messages.push_back (cc (123, 0));
    messages.push_back (cc (120, 0));
    std::vector<float> left (1024), right (1024);

    // The messages and buffers are built before the probe because filling the vectors allocates.
    // Anything added below this line must not touch the heap itself.
    testsupport::AllocationProbe probe;
    for (const auto& m : messages)
    {
        e->handleMidi (m);
        e->render (left.data(), right.data(), 64);
    }
    e->setPiano (other.get());
    // A short message fits inside juce::MidiMessage itself, so building it here adds nothing to
    // the count.
    e->handleMidi (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    e->render (left.data(), right.data(), 512);
    e->render (left.data(), right.data(), 700); // split into blocks the engine holds
    EXPECT_EQ (probe.count(), 0);
}

TEST (PianoEngine, LiftingThePedalCutsRestruckStrikesToTheirDamperTimeAtMostOneSecond)
{
    // A strike restruck under the pedal rings over 1 s; lifting the pedal damps it over
    // its damper time, but never over more than 1 s.
    struct Case
    {
        const char* what;
        int damper; // the stroke's damper value
        double seconds;
    };
    // The damper time is 0.0015 * 10^(d / 20) seconds: 0.238 s for 44, 0.946 s for 56 and 1.5 s
    // for 60, which is the one the limit of 1 s shortens.
    const Case cases[] = {
        { "the usual damper", 44, 0.0015 * std::pow (10.0, 44.0 / 20.0) },
        { "a slow damper under 1 s", 56, 0.0015 * std::pow (10.0, 56.0 / 20.0) },
        { "a slower damper is held to 1 s", 60, 1.0 },
    };
    for (const auto& c : cases)
    {
        auto piano = makeKeyboardPiano (60, 60, 1, false);
        // The dampers are changed before the engine exists, so every strike sees the new value.
        // Entry 0 is the one used while soft release is off.
        for (auto& s : piano->strokes)
            s.info.damper[0] = c.damper;
        auto e = makeEngine (piano.get());
        e->setPedal (1.0f, true);
        e->noteOn (60, 100);
        // The second strike leaves the first ringing. The key is never released, so lifting the
        // pedal damps the first strike only and the second stays held.
        e->noteOn (60, 100);
        e->setPedal (0.0f, true);
        int found = 0;
        for (auto* v : voicesOfKey (*e, 60))
            if (v->state == PianoEngine::Damping)
            {
                ++found;
                EXPECT_NEAR (sixtyDbTime (v->decay), c.seconds, c.seconds * 1.0e-4) << c.what;
            }
        // Makes sure the loop did check a voice, and not the held strike as well.
        EXPECT_EQ (found, 1) << c.what;
    }
}
