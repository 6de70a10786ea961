// The audio callback: notes heard, chunking at events, tempo and beat, no allocation.
#include "ProcessorRig.h"

#include "support/AllocationProbe.h"
#include "support/TonePiano.h"

#include <gtest/gtest.h>

using processortest::firstSound;
using processortest::Rig;

namespace
{
// A host transport that reports what a case asks for.
struct FakeHead : juce::AudioPlayHead
{
    // An empty value means that the host does not report it, which is different from reporting 0.
    juce::Optional<double> bpm, ppq;
    bool playing = false;

    // Builds the position anew at each call, so a case can change the fields between blocks. A
    // position is returned even without a tempo; what is absent then is the field, not the answer.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        return info;
    }
};

// Brings a rig to a known starting point: one synth layer, no reverb, and a few blocks run before
// the first note so that the settings are in force when it comes.
void soloSynth (Rig& rig)
{
    rig.soloLayer ("synth", 0);
    rig.set ("revOn", 0.0f);
    rig.blocks (4);
}
} // namespace

// The scenes are rendered in chunks cut at every event, so a note is heard from its
// own sample: the same note moved 300 samples later starts exactly 300 samples later.
TEST (CorradoProcessorAudio, ANoteIsHeardFromItsOwnSample)
{
    struct Case
    {
        int at;
    };
    // The positions include both sides of 256 and stay low enough for the sound to begin within
    // the same block: 700 plus an onset below 200 is under 1024.
    const Case cases[] = { { 1 }, { 255 }, { 256 }, { 300 }, { 700 } };
    Rig reference (48000.0, 1024);
    soloSynth (reference);
    reference.block (1024, { { 0, Rig::on (69) } });
    const int onset = firstSound (reference.buffer);
    ASSERT_GE (onset, 72) << "the output is delayed by the limiter's look-ahead";
    // Also keeps the latest case inside the buffer that is searched.
    ASSERT_LT (onset, 200);
    for (const auto& c : cases)
    {
        // A fresh rig for each position, so no earlier note or oscillator state can move the
        // onset.
        Rig rig (48000.0, 1024);
        soloSynth (rig);
        rig.block (1024, { { c.at, Rig::on (69) } });
        EXPECT_EQ (firstSound (rig.buffer), onset + c.at) << c.at;
    }
}

// Cutting a block at an event gives the same output as a host that cut its blocks there.
TEST (CorradoProcessorAudio, ChunkingAtEventsMatchesHostBlocksCutThere)
{
    Rig whole (48000.0, 1024);
    Rig split (48000.0, 1024);
    // Both rigs go through the same steps, so a difference in the output can come only from how
    // the 1024 samples are divided.
    for (auto* r : { &whole, &split })
        soloSynth (*r);
    whole.block (1024, { { 300, Rig::on (60) }, { 700, Rig::on (67) } });
    std::vector<float> expected (whole.buffer.getReadPointer (0), whole.buffer.getReadPointer (0) + 1024);

    std::vector<float> got;
    // The pieces are 300, 400 and 324 samples long. The first has no event; the notes then fall on
    // sample 0 of the second and third, which are samples 300 and 700 of the whole.
    const int cuts[][2] = { { 0, 300 }, { 300, 700 }, { 700, 1024 } };
    for (int i = 0; i < 3; ++i)
    {
        const int n = cuts[i][1] - cuts[i][0];
        if (i == 0)
            split.block (n);
        else
            split.block (n, { { 0, Rig::on (i == 1 ? 60 : 67) } });
        got.insert (got.end(), split.buffer.getReadPointer (0), split.buffer.getReadPointer (0) + n);
    }
    // Without this, two silent outputs would agree and the comparison would prove nothing.
    ASSERT_GT (processortest::peak (whole.buffer), 0.01f);
    for (int i = 0; i < 1024; ++i)
        ASSERT_NEAR (got[(size_t) i], expected[(size_t) i], 1.0e-6f) << "sample " << i;
}

TEST (CorradoProcessorAudio, TempoAndBeatPhaseFollowTheHostOrRunOwn)
{
    struct Case
    {
        const char* what;
        bool head, follow;
        juce::Optional<double> bpm, ppq;
        bool playing;
        double expectBpm;
        bool expectFollowing;
        float expectPhase;      // of the first block
        bool expectPositionValid;
    };
    // The parameter tempo is set to 133 and the host's to 90, so the result tells which one was
    // used. A beat position of 3.25 gives the phase 0.25, its fraction. A stopped host still
    // supplies the tempo but not the position, so the beat starts from the processor's own count.
    // A host tempo of 1 is not accepted and 133 is used.
    const Case cases[] = {
        { "host playing", true, true, 90.0, 3.25, true, 90.0, true, 0.25f, true },
        { "host stopped: tempo followed, own beat", true, true, 90.0, 3.25, false, 90.0, true, 0.0f, false },
        { "follow off", true, false, 90.0, 3.25, true, 133.0, false, 0.0f, false },
        { "host tempo of 1", true, true, 1.0, 3.25, true, 133.0, false, 0.0f, false },
        { "no tempo given", true, true, {}, 3.25, true, 133.0, false, 0.0f, false },
        { "no play head", false, true, {}, {}, false, 133.0, false, 0.0f, false },
    };
    for (const auto& c : cases)
    {
        Rig rig (48000.0, 480);
        rig.set ("arpTempo", 133.0f);
        rig.set ("followHost", c.follow ? 1.0f : 0.0f);
        rig.block (480); // publishes the settings
        // The settling block has already moved the beat count on, so it is set back for the first
        // measured block to start at phase 0.
        rig.p->beatPosition = 0.0;
        FakeHead head;
        head.bpm = c.bpm;
        head.ppq = c.ppq;
        head.playing = c.playing;
        // The head lives on the stack of this loop pass, which is why it is detached again before
        // the pass ends.
        rig.p->setPlayHead (c.head ? &head : nullptr);
        rig.block (480);
        EXPECT_DOUBLE_EQ (rig.p->currentBpm.load(), c.expectBpm) << c.what;
        EXPECT_EQ (rig.p->followingHost.load(), c.expectFollowing) << c.what;
        EXPECT_NEAR (rig.p->beatPhase.load(), c.expectPhase, 1.0e-6f) << c.what;
        EXPECT_EQ (rig.p->hostPositionValid, c.expectPositionValid) << c.what;
        // 480 samples at 48 kHz are 10 ms: the own beat count runs on by bpm / 6000.
        rig.block (480);
        // The fake host's position stands still, so a followed beat keeps its 0.25. An own beat
        // has moved by one block: 90 / 6000 = 0.015 or 133 / 6000, about 0.022.
        const double advanced = c.expectPositionValid ? 0.25 : c.expectBpm / 6000.0;
        EXPECT_NEAR (rig.p->beatPhase.load(), c.expectPositionValid ? 0.25f : (float) advanced, 1.0e-5f) << c.what;
        rig.p->setPlayHead (nullptr);
    }
}

TEST (CorradoProcessorAudio, SyncedModulationLocksToTheHostBeat)
{
    Rig rig (48000.0, 480);
    rig.set ("followHost", 1.0f);
    rig.set ("mod1Sync", 1.0f);
    rig.set ("mod1Div", 4.0f); // "1/4": one beat
    rig.set ("lfoSync_B", 1.0f);
    rig.set ("lfoDiv_B", 2.0f); // "1 Bar": four beats
    // Run before the play head is attached, so the sync settings are already in force when the
    // position is first read.
    rig.block (480);
    FakeHead head;
    head.bpm = 120.0;
    // Beat 5.75 is three quarters through a one-beat cycle, giving 0.75. In four-beat cycles it is
    // 5.75 / 4 = 1.4375, giving 0.4375.
    head.ppq = 5.75;
    head.playing = true;
    rig.p->setPlayHead (&head);
    rig.block (0 + 1); // the phase is set before rendering; one sample barely moves it
    EXPECT_NEAR (rig.p->masterFx.mod1Phase, 0.75, 1.0e-3);
    EXPECT_NEAR (rig.active().synths[1].lfoPhase, 0.4375, 1.0e-3);
    rig.p->setPlayHead (nullptr);
}

TEST (CorradoProcessorAudio, OrganAndSynthLayersSound)
{
    struct Case
    {
        const char* section;
    };
    const Case cases[] = { { "organ" }, { "synth" } };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.soloLayer (c.section, 0);
        rig.blocks (2);
        // Two notes together, held through the blocks that follow; the block that starts them is
        // not measured.
        rig.block (512, { { 0, Rig::on (60) }, { 0, Rig::on (64) } });
        float level = 0.0f;
        for (int i = 0; i < 20; ++i)
        {
            rig.block (512);
            // Keeps the highest peak of the twenty blocks, so a slow start does not fail the lower
            // bound, and one loud block is enough to break the upper one.
            level = juce::jmax (level, processortest::peak (rig.buffer));
        }
        EXPECT_GT (level, 0.01f) << c.section;
        EXPECT_LE (level, 0.945f) << c.section << ": the limiter's ceiling holds";
    }
}

#if ! defined(__SANITIZE_THREAD__)
// In steady state the audio callback neither allocates nor frees: every layer on,
// every effect running, notes held, EQ gains moving every block.
TEST (CorradoProcessorAudio, SteadyStateBlocksDoNotAllocate)
{
    Rig rig (48000.0, 512);
    for (const char* s : { "pianoOn", "organOn", "synthOn" })
        rig.set (s, 1.0f);
    for (const char* id : { "pianoLayer", "pianoLayer_B", "organLayer", "organLayer_B", "synthLayer", "synthLayer_B", "synthLayer_C" })
        rig.set (id, 1.0f);
    // The set numbers 0 to 6 pass through fxSuffix, so the four effects are switched on in all
    // seven sets, 28 switches in total.
    for (int set = 0; set < 7; ++set)
        for (const char* fx : { "mod1On", "mod2On", "dlyOn", "compOn" })
            rig.set (juce::String (fx) + CorradoProcessor::fxSuffix (set), 1.0f);
    rig.set ("revOn", 1.0f);
    rig.set ("revType", 0.0f);
    rig.set ("pianoTimbre", 2.0f);
    rig.set ("stringRes", 1.0f);
    for (int l = 0; l < 2; ++l)
        rig.p->publish (testsupport::makeKeyboardPiano (40, 90, 2, true, 22050, 4), juce::File ("/x/p.npno"), l, false);
    rig.block (512, { { 0, Rig::on (60) }, { 10, Rig::on (64) }, { 20, Rig::on (67) } });
    rig.p->ccMap[7].store (rig.p->indexOf ("cutoff_C") * 2); // a learned knob
    rig.p->ccMapCount.store (1);
    // Lets one-time work of the first blocks finish before counting begins.
    rig.blocks (8);

    long allocations = 0;
    for (int i = 0; i < 32; ++i)
    {
        // The parameter moves on the message thread; only the block is probed.
        rig.set ("bass", (float) (i % 7) - 3.0f);
        // The values cycle with different periods, 7 steps for bass and 5 for treble_sA, so the
        // combination keeps changing; cutoff_B climbs from 500 to 2050.
        rig.set ("treble_sA", (float) (i % 5) - 2.0f);
        rig.set ("pianoTimbre", (float) (1 + i % 5));
        rig.set ("cutoff_B", 500.0f + 50.0f * (float) i);
        // Filled before the probe exists, because adding events may allocate and that is not the
        // callback's doing.
        juce::MidiBuffer midi;
        if (i % 4 == 0)
            midi.addEvent (Rig::on (72 + i % 12), 100);
        // Releases the note begun two blocks earlier: at i = 2 this is key 72 again, started at i
        // = 0.
        if (i % 4 == 2)
            midi.addEvent (Rig::off (72 + (i - 2) % 12), 100);
        midi.addEvent (Rig::cc (7, i * 3), 50);
        // Counting starts where the probe is constructed, so it stands directly before the call
        // and is read directly after it.
        testsupport::AllocationProbe probe;
        rig.p->processBlock (rig.buffer, midi);
        allocations += probe.count();
    }
    // Zero allocations would say little if the pianos had not been taken over by the engine.
    EXPECT_NE (rig.active().pianos[0].piano, nullptr) << "the pianos played too";
    EXPECT_EQ (allocations, 0);
}
#endif

TEST (AllocationProbe, SeesTheCHeapAsWellAsOperatorNew)
{
    if (! testsupport::AllocationProbe::seesTheCHeap())
        GTEST_SKIP() << "a sanitizer build owns malloc; only operator new is counted here";
    // Every block passes through a volatile pointer, so the compiler cannot leave the
    // calls out as a pair that does nothing.
    static void* volatile kept = nullptr;
    struct Case { const char* what; void (*call)(); long expected; };
    // Allocations and releases both count, and a realloc counts as one call, which makes three
    // with its malloc and free. The framework objects release their memory at the end of the
    // lambda, inside the probed call.
    const Case cases[] = {
        { "malloc and free", [] { kept = std::malloc (64); std::free (kept); }, 2 },
        { "calloc and free", [] { kept = std::calloc (64, 2); std::free (kept); }, 2 },
        { "realloc", [] { kept = std::malloc (64); kept = std::realloc (kept, 256); std::free (kept); }, 3 },
        { "a framework heap block", [] { juce::HeapBlock<float> b (64, true); kept = b.get(); }, 2 },
        { "a framework array", [] { juce::Array<int> a; a.resize (64); kept = a.data(); }, 2 },
        { "new and delete", [] { kept = new char[64]; delete[] static_cast<char*> (kept); }, 2 },
    };
    for (const auto& c : cases)
    {
        // A new probe for each row, so the count starts afresh.
        testsupport::AllocationProbe probe;
        c.call();
        EXPECT_EQ (probe.count(), c.expected) << c.what;
    }
}
