// Tests of the synth's notes, voice modes, pedal and voice choice.
#include <gtest/gtest.h>

#include "engines/synth/SynthEngine.h"
#include "support/AllocationProbe.h"
#include "support/SignalMeasure.h"
#include "support/SynthSampleFixture.h"

#include <cmath>
#include <memory>
#include <vector>

using synth::SynthEngine;

namespace
{
// Drives the synth engine through its note, pedal, sample and reset calls and checks the state it
// leaves in its voices and tails. A voice that is taken over while sounding hands its old sound to
// a tail, which fades out beside the new note; many tests look for both, through voiceWith and
// tailWith. The checks read the envelope stage as a number: 0 is free, 1 attack, 3 sustain and 4
// release. Stages and fades move on only while run renders, so checks made right after a call see
// its immediate effect.
constexpr double kRate = 48000.0;

std::unique_ptr<SynthEngine> makeEngine()
{
    auto e = std::make_unique<SynthEngine>();
    e->prepare (kRate);
    return e;
}

// Everything is rendered in one call, with buffers allocated here. That is why the allocation test
// calls render directly instead.
void run (SynthEngine& e, int samples, std::vector<float>* out = nullptr)
{
    std::vector<float> l ((size_t) samples), r ((size_t) samples);
    e.render (l.data(), r.data(), samples);
    if (out != nullptr)
        out->insert (out->end(), l.begin(), l.end());
}

// Finds the lowest voice with this note, including one that is only releasing; tails are not
// searched. The result is -1 if there is none, so callers check it before using it as an index.
int voiceWith (const SynthEngine& e, int note)
{
    for (int i = 0; i < SynthEngine::kVoices; ++i)
        if (e.voices[i].ampVavov != 0 && e.voices[i].note == note)
            return i;
    return -1;
}

int tailsSounding (const SynthEngine& e)
{
    int n = 0;
    for (const auto& t : e.tails)
        if (t.ampVavov != 0)
            ++n;
    return n;
}

// The pointer leads into the engine's own tail array, so it shows later changes to that record and
// is valid only while the engine lives.
const SynthEngine::Voice* tailWith (const SynthEngine& e, int note)
{
    for (const auto& t : e.tails)
        if (t.ampVavov != 0 && t.note == note)
            return &t;
    return nullptr;
}

// Samples until the voice or tail record goes free, rendering one sample at a time.
int samplesUntilFree (SynthEngine& e, const SynthEngine::Voice& v, int limit)
{
    // The stage is tested before each sample, so a record that is already free gives 0, and one
    // that never ends gives limit.
    for (int i = 0; i < limit; ++i)
    {
        if (v.ampVavov == 0)
            return i;
        run (e, 1);
    }
    return limit;
}
} // namespace

TEST (SynthEngine, NamesOfWavesAndShapes)
{
    struct Case { int wave; const char* name; const char* shape; };
    // Waves 0 to 6 have names. Numbers on either side, 7 and -1, must give an empty name and the
    // general label Shape rather than read outside a table.
    const Case cases[] = {
        { 0, "Saw", "Detune" }, { 1, "Square", "Sub Osc" }, { 2, "Pulse", "Width" }, { 3, "Triangle", "Fold" },
        { 4, "Sine", "FM" }, { 5, "Noise", "Colour" }, { 6, "Sample", "Start" }, { 7, "", "Shape" }, { -1, "", "Shape" },
    };
    for (const auto& c : cases)
    {
        EXPECT_STREQ (synth::waveName (c.wave), c.name) << c.wave;
        EXPECT_STREQ (synth::shapeName (c.wave), c.shape) << c.wave;
    }
}

TEST (SynthEngine, PolyStealsTheFirstTriggeredVoiceWithSixMillisecondCrossfade)
{
    auto e = makeEngine();
    // Keys 30 to 93 take all 64 voices in order, so voice 0 holds key 30 and the next key has to
    // steal.
    for (int k = 0; k < 64; ++k)
        e->noteOn (30 + k, 100);
    run (*e, 64);
    ASSERT_EQ (e->activeVoices(), 64);

    e->noteOn (100, 90);
    const int stolen = voiceWith (*e, 100);
    ASSERT_GE (stolen, 0);
    EXPECT_EQ (voiceWith (*e, 30), -1) << "the first key triggered lost its voice";
    EXPECT_EQ (stolen, 0);
    const auto* tail = tailWith (*e, 30);
    ASSERT_NE (tail, nullptr) << "the stolen sound moved to a tail";
    EXPECT_EQ (tail->ampVavov, 2) << "a crossfaded tail keeps its envelope";
    // The new note starts its fade at 0 while the tail goes on with the old sound, so the sum has
    // no jump. No sample has been rendered since the key was struck.
    EXPECT_FLOAT_EQ (e->voices[stolen].fade, 0.0f);

    // Both crossfades take 6 ms = 288 samples.
    const int tailSamples = samplesUntilFree (*e, *tail, 1000);
    // 0.006 s x 48000 is 288. Counting the tail down also renders the new voice, so its own fade
    // must have arrived at 1 by then.
    EXPECT_NEAR (tailSamples, 288, 2);
    EXPECT_FLOAT_EQ (e->voices[stolen].fade, 1.0f);
    EXPECT_EQ (e->activeVoices(), 64);
}

TEST (SynthEngine, PolyVoiceChoice)
{
    // Which voice a new key takes, after the set-up keys (all held unless released).
    struct Case
    {
        const char* what;
        std::vector<int> held;      // keys struck, one voice each, in order
        std::vector<int> released;  // of those, keys released afterwards
        int key;                    // the new key
        int expectedVoice;          // index of the voice it takes
        bool expectTail;            // the voice's previous sound moved to a tail
    };
    std::vector<int> sixtyFour;
    for (int k = 0; k < 64; ++k)
        sixtyFour.push_back (30 + k);
    // In the full cases voice i holds key 30 + i. Keys 40 and 35 are voices 10 and 5, and 40 is
    // released first, yet voice 5 is expected: age counts from when a voice was struck, not from
    // when it was released.
    const Case cases[] = {
        { "first free voice", { 60, 62, 64 }, {}, 65, 3, false },
        { "held key struck again restarts its voice", { 60, 62, 64 }, {}, 62, 1, true },
        { "released key struck again takes a new voice", { 60, 62, 64 }, { 62 }, 62, 3, false },
        { "all busy: oldest released voice before oldest held", sixtyFour, { 40, 35 }, 100, 5, true },
        { "all busy and held: oldest voice", sixtyFour, {}, 100, 0, true },
    };
    for (const auto& c : cases)
    {
        auto e = makeEngine();
        e->params.aR = 5.0f; // released voices keep sounding through the case
        for (int k : c.held)
        {
            e->noteOn (k, 100);
            // Rendering between the keys gives each voice a different starting time.
            run (*e, 16);
        }
        for (int k : c.released)
            e->noteOn (k, 0);
        run (*e, 16);
        const int sounding = e->activeVoices();
        e->noteOn (c.key, 100);
        int index = -1;
        // The held test is needed because the released key 62 still sounds on voice 1 with the
        // same note, while the new one is on voice 3.
        for (int i = 0; i < SynthEngine::kVoices; ++i)
            if (e->voices[i].note == c.key && e->voices[i].held)
                index = i;
        EXPECT_EQ (index, c.expectedVoice) << c.what;
        EXPECT_EQ (tailsSounding (*e), c.expectTail ? 1 : 0) << c.what;
        // Moving a sound to a tail reuses its voice, so the count stays as it was; taking a free
        // voice adds one. Tails are not counted as active voices.
        EXPECT_EQ (e->activeVoices(), std::min (64, sounding + (c.expectTail ? 0 : 1))) << c.what;
    }
}

TEST (SynthEngine, SameKeyAgainReleasesTheOldSoundOverThreeReleaseTimes)
{
    struct Case { const char* what; float aR; double fadeSeconds; };
    // The fade lasts three times the release, kept between 0.2 and 4 s: 0.3 gives 0.9, 0.01 would
    // give 0.03 and is raised to 0.2, and 2.0 would give 6 and is cut to 4.
    const Case cases[] = {
        { "3 x release", 0.3f, 0.9 },
        { "at least 0.2 s", 0.01f, 0.2 },
        { "at most 4 s", 2.0f, 4.0 },
    };
    for (const auto& c : cases)
    {
        auto e = makeEngine();
        e->params.aR = c.aR;
        e->noteOn (60, 100);
        // A tenth of a second lets the level rise, so finding 0 after the second strike proves a
        // restart.
        run (*e, 4800);
        e->noteOn (60, 100);
        const int v = voiceWith (*e, 60);
        ASSERT_EQ (v, 0) << c.what;
        EXPECT_EQ (e->voices[0].ampLevel, 0.0f) << c.what << ": restarts from level 0";
        EXPECT_EQ (e->voices[0].fade, 1.0f) << c.what << ": at full fade";
        // The fade step is the tail's change per sample and is negative, so the fade over the
        // step's size is the number of samples left, and dividing by the rate gives seconds.
        const auto* tail = tailWith (*e, 60);
        ASSERT_NE (tail, nullptr) << c.what;
        EXPECT_EQ (tail->ampVavov, 4) << c.what << ": the old sound releases";
        EXPECT_EQ (tail->filtVavov, 4) << c.what;
        // The fade would reach 0 after fadeSeconds.
        EXPECT_NEAR (tail->fade / -tail->fadeStep / kRate, c.fadeSeconds, 1e-4) << c.what;
    }
}

TEST (SynthEngine, MonoAndLegatoReturnToTheHeldKey)
{
    struct Case { const char* what; int mode; bool newAttack; bool tail; };
    const Case cases[] = {
        { "mono retriggers", 1, true, true },
        { "legato changes pitch only", 2, false, false },
    };
    for (const auto& c : cases)
    {
        auto e = makeEngine();
        e->params.voiceMode = c.mode;
        e->noteOn (60, 100);
        run (*e, 2400);
        e->noteOn (64, 100);
        run (*e, 2400);
        ASSERT_EQ (e->voices[0].note, 64) << c.what;
        EXPECT_EQ (e->activeVoices(), 1) << c.what;
        // Moving from 60 to 64 may have left a tail that still sounds, so the test looks for a
        // rise in the count rather than for a fixed number.
        const int tailsBefore = tailsSounding (*e);
        // Key 60 is still down, so releasing 64 must go back to it instead of ending the note.
        // Mono starts a new attack and leaves a tail; legato keeps both the envelope and the
        // sound.
        e->noteOn (64, 0);
        EXPECT_EQ (e->voices[0].note, 60) << c.what;
        EXPECT_TRUE (e->voices[0].held) << c.what;
        EXPECT_EQ (e->voices[0].targetNote, 60.0f) << c.what;
        EXPECT_EQ (e->voices[0].ampVavov == 1, c.newAttack) << c.what;
        EXPECT_EQ (tailsSounding (*e) > tailsBefore, c.tail) << c.what;
        e->noteOn (60, 0);
        EXPECT_EQ (e->voices[0].ampVavov, 4) << c.what << ": last key up releases";
    }
}

TEST (SynthEngine, LegatoRetriggersAReleasingVoice)
{
    auto e = makeEngine();
    e->params.voiceMode = 2;
    e->noteOn (60, 100);
    run (*e, 2400);
    e->noteOn (60, 0);
    // Short enough that the voice is still releasing and not yet free. With no key held there is
    // nothing to tie to, so the next key must start a new attack even in legato mode.
    run (*e, 100);
    ASSERT_EQ (e->voices[0].ampVavov, 4);
    e->noteOn (62, 100);
    EXPECT_EQ (e->voices[0].ampVavov, 1);
    EXPECT_EQ (e->voices[0].note, 62);
}

TEST (SynthEngine, MonoKeyStackHoldsAtMost128Keys)
{
    auto e = makeEngine();
    e->params.voiceMode = 1;
    for (int k = 0; k < 128; ++k)
        e->noteOn (k, 100);
    ASSERT_EQ (e->heldCount, 128);
    // The stack already has keys 0 to 127, so 128 is the lowest number that cannot be one of them.
    // It must not be stored, though it still plays.
    e->noteOn (128, 100);
    EXPECT_EQ (e->heldCount, 128);
    EXPECT_EQ (e->heldNotes[127], 127) << "the full stack ignores a further key";
    EXPECT_EQ (e->voices[0].note, 128) << "which sounds even so";
}

TEST (SynthEngine, GlideStartsAtTheLastKey)
{
    auto e = makeEngine();
    e->params.glide = 1.0f;
    e->noteOn (60, 100);
    e->noteOn (72, 100);
    const int v = voiceWith (*e, 72);
    ASSERT_GE (v, 0);
    // The new key has a voice of its own, yet its pitch starts from the key struck before it, not
    // from anything that voice played.
    EXPECT_EQ (e->voices[v].glideNote, 60.0f);
    // Three time constants of 0.35 s cover 95 % of the interval.
    run (*e, (int) (1.05 * kRate));
    // After three time constants about 5 % of the interval is left: 72 - 12 x 0.0498 is about
    // 71.40.
    EXPECT_NEAR (e->voices[v].glideNote, 60.0 + 12.0 * (1.0 - std::exp (-3.0)), 0.02);
}

TEST (SynthEngine, UnisonPhases)
{
    for (int unison : { 0, 1, 3 })
    {
        auto e = makeEngine();
        e->params.unison = unison;
        e->noteOn (60, 100);
        e->noteOn (64, 100);
        const auto& a = e->voices[0];
        const auto& b = e->voices[1];
        for (int j = 0; j < 4; ++j)
        {
            // Nothing has been rendered, so these are the starting phases. Without unison both
            // notes start at 0; with it, each copy must differ between the two notes and lie from
            // 0 up to but not including 1. All four copies are checked, even those the setting
            // does not use.
            if (unison == 0)
            {
                EXPECT_EQ (a.phase[j], 0.0) << "copies start in phase";
                EXPECT_EQ (b.phase[j], 0.0);
            }
            else
            {
                EXPECT_NE (a.phase[j], b.phase[j]) << "unison " << unison << " copy " << j;
                EXPECT_GE (a.phase[j], 0.0);
                EXPECT_LT (a.phase[j], 1.0);
            }
        }
    }
}

TEST (SynthEngine, SustainPedal)
{
    struct Case { const char* what; int mode; };
    const Case cases[] = { { "poly", 0 }, { "mono", 1 }, { "legato", 2 } };
    for (const auto& c : cases)
    {
        auto e = makeEngine();
        e->params.voiceMode = c.mode;
        e->setSustain (true);
        e->noteOn (60, 100);
        run (*e, 480);
        e->noteOn (60, 0);
        // Two seconds take the envelope to its sustain stage, so finding 3 shows that the released
        // key was kept by the pedal and never began its release.
        run (*e, 96000);
        EXPECT_EQ (e->voices[0].ampVavov, 3) << c.what << ": pedalled note keeps sounding";
        EXPECT_TRUE (e->voices[0].sustained) << c.what;
        e->setSustain (false);
        EXPECT_EQ (e->voices[0].ampVavov, 4) << c.what << ": lifting the pedal releases it";
        EXPECT_FALSE (e->voices[0].sustained) << c.what;

        // A forced release ignores the pedal.
        e->setSustain (true);
        e->noteOn (67, 100);
        const int v = voiceWith (*e, 67);
        ASSERT_GE (v, 0) << c.what;
        // Key 67 is still down and so is the pedal; the true argument must override both and start
        // the release at once.
        e->releaseNote (67, true);
        EXPECT_EQ (e->voices[v].ampVavov, 4) << c.what;
        EXPECT_FALSE (e->voices[v].sustained) << c.what;
    }
}

TEST (SynthEngine, AllNotesOffReleasesAndAllSoundOffSilences)
{
    auto e = makeEngine();
    e->setSustain (true);
    for (int k : { 60, 64, 67 })
        e->noteOn (k, 100);
    // Key 64 now sounds through the pedal alone while 60 and 67 are still held, so notes off has
    // to deal with both kinds.
    e->noteOn (64, 0);
    run (*e, 2400);
    e->allNotesOff();
    for (int k : { 60, 64, 67 })
    {
        const int v = voiceWith (*e, k);
        ASSERT_GE (v, 0);
        EXPECT_EQ (e->voices[v].ampVavov, 4) << k;
        EXPECT_FALSE (e->voices[v].held);
        EXPECT_FALSE (e->voices[v].sustained);
    }
    EXPECT_TRUE (e->sustainDown) << "notes off leaves the pedal";

    e->noteOn (72, 100);
    e->noteOn (72, 100); // a tail too
    e->allSoundOff();
    EXPECT_EQ (e->activeVoices(), 0);
    EXPECT_EQ (tailsSounding (*e), 0);
    EXPECT_FALSE (e->sustainDown);
    std::vector<float> out;
    run (*e, 256, &out);
    // Exactly zero is expected: sound off frees voices and tails on the spot, with no fade left to
    // render.
    EXPECT_EQ (testsupport::peak (out.data(), out.size()), 0.0);
}

TEST (SynthEngine, ResetClearsControllers)
{
    auto e = makeEngine();
    e->bend = 2.0f;
    e->wheelTarget = 1.0f;
    e->atTarget = 1.0f;
    // The wheel and aftertouch move toward their targets gradually, so time must pass before there
    // is anything to clear.
    run (*e, 4800);
    e->noteOn (60, 100);
    e->reset();
    EXPECT_EQ (e->bend, 0.0f);
    EXPECT_EQ (e->wheel, 0.0f);
    EXPECT_EQ (e->aftertouch, 0.0f);
    // The targets have to go to 0 as well, or the next render would pull the cleared values up
    // again.
    EXPECT_EQ (e->wheelTarget, 0.0f);
    EXPECT_EQ (e->atTarget, 0.0f);
    EXPECT_EQ (e->activeVoices(), 0);
}

TEST (SynthEngine, SetSampleStopsOnlyWhatReadsSampleData)
{
    // The engine is handed a plain pointer, so both instruments are declared before the engines
    // and outlive them.
    auto a = testsupport::instrument ({ testsupport::sineStroke (440.0, 48000.0, 48000, 16000.0) }, { 69 });
    auto b = testsupport::instrument ({ testsupport::sineStroke (220.0, 48000.0, 48000, 16000.0) }, { 57 });

    {
        auto e = makeEngine();
        e->noteOn (60, 100);
        e->noteOn (64, 100);
        run (*e, 256);
        e->setSample (a.get());
        EXPECT_EQ (e->activeVoices(), 2) << "analog voices keep playing";
    }
    {
        auto e = makeEngine();
        e->params.wave = 6;
        e->setSample (a.get());
        e->noteOn (60, 100);
        e->noteOn (64, 100);
        run (*e, 256);
        ASSERT_EQ (e->activeVoices(), 2);
        e->setSample (a.get());
        EXPECT_EQ (e->activeVoices(), 2) << "the same data again changes nothing";
        // Another instrument stops the sample voices in the call itself, before any rendering,
        // whereas passing the same pointer again left them alone.
        e->setSample (b.get());
        EXPECT_EQ (e->activeVoices(), 0) << "sample voices stop at once";
    }
}

TEST (SynthEngine, TailsOfThePreviousSampleFadeOutWithinSixMilliseconds)
{
    // Before: a quiet stroke; after: a loud one. A tail of the old sound must not go
    // on playing the new data through its old zone, and it must end within 6 ms.
    auto quiet = testsupport::instrument ({ testsupport::sineStroke (440.0, 48000.0, 96000, 3000.0) }, { 69 });
    auto loud = testsupport::instrument ({ testsupport::sineStroke (440.0, 48000.0, 96000, 32000.0) }, { 69 });
    auto e = makeEngine();
    e->params.wave = 6;
    e->params.filtType = 5;
    e->params.aR = 1.0f; // the tail would release over 3 s
    e->setSample (quiet.get());
    e->noteOn (69, 127);
    run (*e, 4800);
    e->noteOn (69, 127); // the old sound moves to a releasing tail
    std::vector<float> before;
    run (*e, 480, &before);
    // This peak has the new note and the tail sounding together, so it bounds what the tail alone
    // may reach later.
    const double level = testsupport::peak (before.data(), before.size());
    ASSERT_GT (level, 0.0);
    const auto* tail = tailWith (*e, 69);
    ASSERT_NE (tail, nullptr);

    e->setSample (loud.get());
    std::vector<float> after;
    // 288 samples are the 6 ms, and two more allow for rounding at the end of the fade. The loud
    // stroke is over ten times the quiet one, so reading it would show clearly above the 1 %
    // margin.
    run (*e, 288 + 2, &after);
    EXPECT_EQ (tailsSounding (*e), 0) << "the tail has ended";
    EXPECT_LE (testsupport::peak (after.data(), after.size()), level * 1.01) << "it never read the loud stroke";
    std::vector<float> silence;
    run (*e, 256, &silence);
    EXPECT_EQ (testsupport::peak (silence.data(), silence.size()), 0.0);
}

TEST (SynthEngine, NoteFunctionsAndRenderDoNotAllocate)
{
    auto data = testsupport::instrument ({ testsupport::sineStroke (440.0, 44100.0, 44100, 16000.0) }, { 69 });
    for (int wave = 0; wave <= 6; ++wave)
    {
        auto e = makeEngine();
        e->params.wave = wave;
        e->params.unison = 3;
        e->params.filtType = wave % 6;
        e->setSample (data.get());
        std::vector<float> l (256), r (256);
        // The engine and both buffers are made before the probe starts, so only the calls under
        // test are counted.
        testsupport::AllocationProbe probe;
        for (int round = 0; round < 3; ++round)
        {
            // Seventy keys for 64 voices force steals in the poly round, so moving sounds to tails
            // is covered too.
            for (int k = 0; k < 70; ++k)
                e->noteOn (30 + k, 100);
            e->setSustain (true);
            e->render (l.data(), r.data(), 256);
            for (int k = 0; k < 70; k += 2)
                e->noteOn (30 + k, 0);
            e->setSustain (false);
            // The rounds run poly, mono and legato in turn, with the arpeggiator active only in
            // the middle one.
            e->arpActive = round == 1;
            e->params.voiceMode = round;
            e->render (l.data(), r.data(), 256);
            e->allNotesOff();
            e->render (l.data(), r.data(), 256);
        }
        e->setSample (nullptr);
        e->allSoundOff();
        e->reset();
        EXPECT_EQ (probe.count(), 0) << "wave " << wave;
    }
}
