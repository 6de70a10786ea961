// Tests of the arpeggiator's sequences and steps.
#include <gtest/gtest.h>

#include "engines/synth/SynthEngine.h"
#include "support/SignalMeasure.h"

#include <cmath>
#include <memory>
#include <set>
#include <vector>

using synth::SynthEngine;

namespace
{
// Plays keys into a real synth engine with its arpeggiator on, then checks which notes the steps
// sound, on which sample they start and end, and how keys and the pedal change the pattern.
// makeArp sets the engine up, run renders and so moves its clock, and stepNotes reads the sounding
// note one sample into each step. Time passes only while rendering, so a test places an event on
// an exact sample by counting what it has rendered so far.
constexpr double kRate = 48000.0;
// A beat at 300 bpm is 48000 x 60 / 300 = 9600 samples, and an eighth of that is 1200. This must
// agree with the tempo and rate makeArp sets, or stepNotes drifts off the steps.
constexpr int kStep = 1200; // 300 bpm, thirty-seconds (1/8 beat) at 48 kHz

// The mode numbers are those of the enum in SequencesOfEveryMode, from 0 for up to 4 for as
// played. Tests that need another step length overwrite tempo and arpRate before the first key.
std::unique_ptr<SynthEngine> makeArp (int mode, int range)
{
    auto e = std::make_unique<SynthEngine>();
    e->prepare (kRate);
    e->arpActive = true;
    e->params.arpOn = true;
    e->params.arpMode = mode;
    e->params.arpRange = range;
    e->params.arpRate = 5;
    e->params.tempo = 300.0f;
    return e;
}

// Only the left channel is kept, appended to what out already holds. The block must be at least 1,
// or the loop would not advance.
void run (SynthEngine& e, int samples, std::vector<float>* out = nullptr, int block = 256)
{
    std::vector<float> l ((size_t) block), r ((size_t) block);
    for (int pos = 0; pos < samples; pos += block)
    {
        // The last block may be short: 600 samples in blocks of 256 render as 256, 256 and 88.
        // Only n samples are copied, as the rest of the buffer is left from the block before.
        const int n = std::min (block, samples - pos);
        e.render (l.data(), r.data(), n);
        if (out != nullptr)
            out->insert (out->end(), l.begin(), l.begin() + n);
    }
}

// The note each of the next `steps` steps sounds.
std::vector<int> stepNotes (SynthEngine& e, int steps)
{
    std::vector<int> notes;
    for (int s = 0; s < steps; ++s)
    {
        // The engine must stand exactly at a step's start. One sample triggers the step so that
        // arpNote is current, and the other 1199 bring the engine to the next start.
        run (e, 1);
        notes.push_back (e.arpNote);
        run (e, kStep - 1);
    }
    return notes;
}

int velocityOfSounding (const SynthEngine& e)
{
    // The held test matters because an earlier step's voice on the same note may still be
    // releasing with another velocity. The result is -1 if nothing matches, which equals no
    // expected velocity.
    for (const auto& v : e.voices)
        if (v.ampVavov != 0 && v.held && v.note == e.arpNote)
            return v.velocity;
    return -1;
}
} // namespace

TEST (Arpeggiator, SequencesOfEveryMode)
{
    enum { Up, Down, UpDown, Random, AsPlayed };
    struct Case { const char* what; int mode; int range; std::vector<int> keys; std::vector<int> notes; };
    // The number of expected notes sets how many steps are played, so most lists run past one
    // cycle to show the wrap. With key 100 over four octaves the copies are 112, 124 and 136; the
    // last lies above 127 and is dropped, so the fourth step is 100 again.
    const Case cases[] = {
        { "up over two octaves from the lowest note", Up, 2, { 64, 60 }, { 60, 64, 72, 76, 60, 64 } },
        { "as played, then an octave up", AsPlayed, 2, { 64, 60 }, { 64, 60, 76, 72, 64, 60 } },
        { "down", Down, 1, { 60, 64, 67 }, { 67, 64, 60, 67, 64, 60 } },
        { "up/down turns without repeating the ends", UpDown, 1, { 60, 64, 67 }, { 60, 64, 67, 64, 60, 64, 67, 64 } },
        { "up/down with two keys", UpDown, 1, { 67, 60 }, { 60, 67, 60, 67 } },
        { "up/down with one key plays it every step", UpDown, 1, { 62 }, { 62, 62, 62, 62 } },
        { "up/down with one key over two octaves", UpDown, 2, { 62 }, { 62, 74, 62, 74 } },
        { "random with one key", Random, 1, { 62 }, { 62, 62, 62, 62 } },
        { "octaves stop at key 127", Up, 4, { 100 }, { 100, 112, 124, 100 } },
        { "up over four octaves", Up, 4, { 60, 67 }, { 60, 67, 72, 79, 84, 91, 96, 103, 60 } },
    };
    for (const auto& c : cases)
    {
        auto e = makeArp (c.mode, c.range);
        for (int k : c.keys)
            e->noteOn (k, 100);
        EXPECT_EQ (stepNotes (*e, (int) c.notes.size()), c.notes) << c.what;
        if (c.mode == Random)
        {
            // Random mode draws its note instead of walking the sequence, so the step count must
            // still be 0 after four steps.
            EXPECT_EQ (e->arpStep, 0) << c.what;
        }
    }
}

TEST (Arpeggiator, RandomPlaysEveryHeldKey)
{
    auto e = makeArp (3, 1);
    for (int k : { 60, 64, 67 })
        e->noteOn (k, 100);
    const auto notes = stepNotes (*e, 60);
    std::multiset<int> seen (notes.begin(), notes.end());
    // Sixty even draws from three keys average 20 each. The floor of 8 leaves wide room for chance
    // yet fails if a key is hardly ever drawn.
    for (int k : { 60, 64, 67 })
        EXPECT_GE (seen.count (k), 8u) << k;
    EXPECT_EQ (seen.size(), 60u);
    // The three counts add up to all 60 steps, so no step sounded another note or the -1 of
    // silence.
    EXPECT_EQ (seen.count (60) + seen.count (64) + seen.count (67), 60u);
    EXPECT_EQ (e->arpStep, 0);
}

TEST (Arpeggiator, OctaveCopiesUseTheVelocityOfTheirKey)
{
    auto e = makeArp (0, 2);
    e->noteOn (60, 40);
    e->noteOn (72, 90); // itself a held key, and the copy of 60
    e->noteOn (64, 110);
    // Sequence: 60 64 72 72 76 84.
    const int expected[] = { 40, 110, 90, 90, 110, 90 };
    // Note 72 comes twice, as the copy of 60 and as a key of its own, and both times it must have
    // its own velocity 90 rather than the 40 of key 60. Notes 76 and 84 are copies of 64 and 72,
    // with 110 and 90.
    for (int s = 0; s < 6; ++s)
    {
        run (*e, 1);
        EXPECT_EQ (velocityOfSounding (*e), expected[s]) << "step " << s << " note " << e->arpNote;
        run (*e, kStep - 1);
    }
}

TEST (Arpeggiator, StepLengthFromTempoAndRate)
{
    struct Case { const char* what; float tempo; double master; int rate; double stepSamples; };
    // A step is 48000 x 60 / bpm samples times its share of a beat: at 120 bpm a beat is 24000, so
    // a sixteenth is 6000. A master tempo of 0 leaves the engine's own tempo in charge; at 90 a
    // beat is 32000 and rate 1 takes half of it.
    const Case cases[] = {
        { "120 bpm sixteenths", 120.0f, 0.0, 3, 6000.0 },
        { "120 bpm quarters", 120.0f, 0.0, 0, 24000.0 },
        { "eighth triplets", 120.0f, 0.0, 2, 8000.0 },
        { "tempo 10 plays as 20", 10.0f, 0.0, 3, 36000.0 },
        { "tempo 400 plays as 300", 400.0f, 0.0, 3, 2400.0 },
        { "host tempo wins", 120.0f, 90.0, 1, 16000.0 },
        { "host tempo is not clamped", 120.0f, 400.0, 3, 1800.0 },
        { "rate above the table is the last", 120.0f, 0.0, 9, 3000.0 },
    };
    for (const auto& c : cases)
    {
        auto e = makeArp (0, 1);
        e->params.tempo = c.tempo;
        e->params.arpRate = c.rate;
        e->masterTempo = c.master;
        e->noteOn (60, 100);
        run (*e, 1);
        const auto first = e->triggerSerial;
        const int step = (int) c.stepSamples;
        // With a step of 6000 this ends after 5999 samples. The next single sample, index 5999,
        // must not trigger yet, and the one after it, index 6000, must.
        run (*e, step - 2);
        EXPECT_EQ (e->triggerSerial, first) << c.what;
        run (*e, 1);
        EXPECT_EQ (e->triggerSerial, first) << c.what << ": not before the step";
        run (*e, 1);
        EXPECT_EQ (e->triggerSerial, first + 1) << c.what << ": on the step";
    }
}

TEST (Arpeggiator, StepsAndGatesAreSampleExactAtEveryBlockSize)
{
    // Triangle (it starts at its peak) without a filter: a note's first sample is loud,
    // and a short release leaves silence before the next step.
    auto setUp = [] {
        auto e = makeArp (0, 1);
        e->params.tempo = 120.0f;
        e->params.arpRate = 3; // 6000 samples, gate 3300
        e->params.wave = 3;
        e->params.filtType = 5;
        e->params.aR = 0.001f;
        e->noteOn (60, 127);
        e->noteOn (67, 127);
        return e;
    };
    std::vector<float> reference;
    {
        auto e = setUp();
        // One call of 30000 samples covers five whole steps, so this take crosses no block
        // boundary and serves as the reference for the split ones.
        run (*e, 30000, &reference, 30000);
    }
    for (int k = 0; k < 5; ++k)
    {
        const size_t at = (size_t) k * 6000;
        EXPECT_NE (reference[at], 0.0f) << "step " << k << " sounds at its sample";
        if (k > 0)
        {
            EXPECT_EQ (reference[at - 1], 0.0f) << "step " << k << " not before";
        }
        // Released after 55 %: still at full level up to sample 3299, falling from 3300.
        const double before = testsupport::peak (&reference[at + 3200], 100);
        // A release of 0.001 s is 48 samples, so this window opens about two release times after
        // the gate, when the level must be under a hundredth.
        const double after = testsupport::peak (&reference[at + 3400], 100);
        EXPECT_GT (before, 0.05) << "step " << k;
        EXPECT_LT (after, before * 0.01) << "step " << k << " gate ends at 3300";
    }
    // The lengths include the gate itself, 3300, and one sample either side of the step, so
    // boundaries fall on and around the events. The comparison is exact, without any tolerance.
    for (int block : { 1, 7, 16, 100, 256, 3300, 5999, 6001 })
    {
        auto e = setUp();
        std::vector<float> out;
        run (*e, 30000, &out, block);
        EXPECT_EQ (out, reference) << "block size " << block;
    }
}

TEST (Arpeggiator, FractionalStepsKeepTheGrid)
{
    // 130 bpm sixteenths: 5538.46 samples per step; step k starts at ceil(k x step).
    auto e = makeArp (0, 1);
    e->params.tempo = 130.0f;
    e->params.arpRate = 3;
    e->noteOn (60, 100);
    const double step = 60.0 / 130.0 / 4.0 * kRate;
    int rendered = 0;
    for (int k = 1; k <= 12; ++k) // (13 steps land on a whole sample, too close to call)
    {
        // The tiny subtraction keeps a rounding error from lifting a whole number to the next
        // sample. Step 12 is due at ceil(66461.54) = 66462; if each step were rounded up to 5539
        // on its own, it would come at 66468.
        const int due = (int) std::ceil (k * step - 1e-9);
        run (*e, due - rendered, nullptr, 97);
        rendered = due;
        const auto before = e->triggerSerial;
        run (*e, 1);
        ++rendered;
        EXPECT_EQ (e->triggerSerial, before + 1) << "step " << k << " at sample " << due;
    }
}

TEST (Arpeggiator, KeyInputDuringTheArpeggio)
{
    auto e = makeArp (0, 1);
    e->noteOn (60, 100);
    e->noteOn (64, 100);
    e->noteOn (67, 100);
    run (*e, 1);
    ASSERT_EQ (e->arpNote, 60);
    // A key released during its own step keeps sounding until its gate ends.
    e->noteOn (60, 0);
    EXPECT_EQ (e->arpNote, 60);
    EXPECT_EQ (e->voices[0].ampVavov, 1);
    // Together with the first sample this makes 601, short of the gate at 55 % of 1200 = 660, so
    // the released key's voice must still be held.
    run (*e, 600);
    EXPECT_TRUE (e->voices[0].held) << "not before the gate";
    run (*e, kStep - 601);
    // ... and the next steps skip it; adding a key keeps the rhythm.
    EXPECT_EQ (stepNotes (*e, 3), (std::vector<int> { 67, 64, 67 }));
    // The expected notes follow a step count that runs on and is taken modulo the current length.
    // Steps 1, 2 and 3 over { 64, 67 } gave 67, 64, 67; steps 4, 5 and 6 over { 64, 67, 72 } give
    // positions 1, 2 and 0.
    e->noteOn (72, 100);
    EXPECT_EQ (stepNotes (*e, 3), (std::vector<int> { 67, 72, 64 }));

    // The last key up silences the sounding step at once.
    run (*e, 1);
    for (int k : { 64, 67, 72 })
        e->noteOn (k, 0);
    // Nothing is rendered between the last release and these checks, so the note-off call itself
    // must empty the sequence and release the voice.
    EXPECT_EQ (e->arpLength, 0);
    EXPECT_EQ (e->arpNote, -1);
    for (const auto& v : e->voices)
        EXPECT_FALSE (v.held);

    // A new first key starts the pattern again at step 0, at once.
    run (*e, 777);
    // The 777 samples before this are no whole step, so a first note on the very next sample shows
    // that the old grid is dropped.
    e->noteOn (50, 100);
    e->noteOn (55, 100);
    EXPECT_EQ (stepNotes (*e, 2), (std::vector<int> { 50, 55 }));
}

TEST (Arpeggiator, SustainPedalHoldsReleasedKeys)
{
    auto e = makeArp (0, 1);
    e->setSustain (true);
    e->noteOn (60, 100);
    e->noteOn (64, 100);
    e->noteOn (60, 0);
    e->noteOn (64, 0);
    EXPECT_EQ (stepNotes (*e, 4), (std::vector<int> { 60, 64, 60, 64 })) << "the arpeggio continues";
    // This starts a fifth step, so a note is sounding when the pedal lifts.
    run (*e, 1);
    e->setSustain (false);
    EXPECT_EQ (e->arpLength, 0) << "lifting the pedal removes the keys at once";
    EXPECT_EQ (e->arpNote, -1);
    run (*e, 48000);
    EXPECT_EQ (e->activeVoices(), 0);

    // Keys still down stay when the pedal lifts.
    e->setSustain (true);
    e->noteOn (60, 100);
    e->noteOn (67, 100);
    e->noteOn (60, 0);
    e->setSustain (false);
    // Key 60 was up and held by the pedal alone, so it leaves; 67 is still down and becomes the
    // whole sequence.
    EXPECT_EQ (e->arpLength, 1);
    EXPECT_EQ (e->arpSequence[0], 67);
}

TEST (Arpeggiator, ArpeggiatedNotesIgnoreThePedal)
{
    auto e = makeArp (0, 1);
    e->setSustain (true);
    e->noteOn (60, 100);
    run (*e, 1);
    const int v = 0;
    ASSERT_EQ (e->voices[v].note, 60);
    run (*e, 660); // 55 % of 1200
    // The pedal is down and the key is held, yet the voice must be in its release, stage 4: the
    // gate alone decides when an arpeggiated note ends.
    EXPECT_FALSE (e->voices[v].held);
    EXPECT_FALSE (e->voices[v].sustained);
    EXPECT_EQ (e->voices[v].ampVavov, 4);
}

TEST (Arpeggiator, RebuildFollowsModeAndRange)
{
    auto e = makeArp (0, 1);
    e->noteOn (64, 100);
    e->noteOn (60, 100);
    e->params.arpMode = 4;
    e->params.arpRange = 3;
    // The settings were written straight into params, so the sequence is rebuilt by hand before it
    // is read. Mode 4 keeps the order of the keys and repeats the pair 12 and 24 semitones up.
    e->rebuildArpSequence();
    const std::vector<int> expected { 64, 60, 76, 72, 88, 84 };
    ASSERT_EQ (e->arpLength, (int) expected.size());
    EXPECT_EQ (std::vector<int> (e->arpSequence, e->arpSequence + e->arpLength), expected);
}
