// The processor's timer: program changes, freeing, the first piano, learn, edits.
#include "ProcessorRig.h"

#include "processor/UserFolder.h"
#include "support/TonePiano.h"

#include <gtest/gtest.h>

#include <thread>

using processortest::Rig;

namespace
{
ProgramLocation at (int bank, int page, int slot) { return { bank, page, slot }; }

// Takes a value from 0 to 1. The parameter's listeners are called on the calling thread before
// this returns, so a test picks the thread of a change by where it calls this.
void setNormalised (CorradoProcessor& p, const juce::String& id, float normalised)
{
    p.apvts.getParameter (id)->setValueNotifyingHost (normalised);
}
} // namespace

TEST (CorradoProcessorTimer, ProgramChangesSelectTheFlatIndexFromTheCurrentBank)
{
    struct Case
    {
        const char* what;
        int bank;
        bool songMode;
        int change;
        ProgramLocation expected;
    };
    // The target is bank * 64 + change, split again into bank, page and slot. Change 5 in bank C
    // is 133, which is page 0, slot 5, shown as C:16 because labels count from 1. Change 100 in
    // bank H would be 548 and is held at 511, the last slot.
    const Case cases[] = {
        { "bank C, change 5 is C:16", 2, false, 5, at (2, 0, 5) },
        { "bank A, change 63 is the last slot of A", 0, false, 63, at (0, 7, 7) },
        { "bank A, change 64 reaches into bank B", 0, false, 64, at (1, 0, 0) },
        { "bank H, change 100 clamps to H:88", 7, false, 100, at (7, 7, 7) },
        { "song mode with an empty list acts as without", 3, true, 1, at (3, 0, 1) },
    };
    for (const auto& c : cases)
    {
        Rig rig (48000.0, 512, false);
        // Starting at page 4, slot 4 shows that only the bank of the current location counts.
        rig.p->currentLocation = at (c.bank, 4, 4);
        rig.p->songMode = c.songMode;
        rig.p->pendingProgramChange.store (c.change);
        rig.p->timerCallback();
        EXPECT_EQ (rig.p->currentLocation, c.expected) << c.what;
        // -1 means that no change is waiting. The tick must put it back, or the next one would
        // select the same program again.
        EXPECT_EQ (rig.p->pendingProgramChange.load(), -1) << c.what;
    }
}

TEST (CorradoProcessorTimer, OfTwoProgramChangesInOneTickOnlyTheLastIsCarriedOut)
{
    Rig rig;
    rig.p->currentLocation = at (1, 2, 3);
    // Both messages arrive in one block, on different channels, before the timer runs. There is a
    // single latch, so 9 replaces 3, and 64 + 9 = 73 is bank 1, page 1, slot 1.
    rig.block (64, { { 0, juce::MidiMessage::programChange (1, 3) }, { 10, juce::MidiMessage::programChange (2, 9) } });
    rig.p->timerCallback();
    EXPECT_EQ (rig.p->currentLocation, at (1, 1, 1)) << "9 from bank B";
    // Moving away by hand makes a stale latch visible: 9 taken from bank 4 would lead to page 1,
    // slot 1 instead of leaving the location alone.
    rig.p->currentLocation = at (4, 0, 0);
    rig.p->timerCallback();
    EXPECT_EQ (rig.p->currentLocation, at (4, 0, 0)) << "nothing latched, nothing selected";
}

TEST (CorradoProcessorTimer, RetiredSoundsAreFreedOnTheTick)
{
    Rig rig (48000.0, 512, false);
    std::shared_ptr<PianoData> piano (testsupport::makeKeyboardPiano (60, 61, 1, false, 441));
    auto sample = std::make_shared<SampleData>();
    // Weak pointers watch the sounds without keeping them alive. The moves below leave the retired
    // slots as the only owners, so both expire exactly when the tick lets go of them.
    const std::weak_ptr<PianoData> pianoAlive = piano;
    const std::weak_ptr<SampleData> sampleAlive = sample;
    rig.p->retiredPianos[7] = std::move (piano);
    rig.p->retiredSamples[11] = std::move (sample);
    rig.p->timerCallback();
    EXPECT_TRUE (pianoAlive.expired());
    EXPECT_TRUE (sampleAlive.expired());
}

TEST (CorradoProcessorTimer, FirstPianoStepRunsOnTheThirdTickOnly)
{
    struct Case
    {
        const char* what;
        bool loadStartedBefore;
        bool pianoInFolder;
        bool parkedSwitch;
    };
    // The step runs once, on the third tick. It either loads a piano from the folder or shows the
    // hint, and it does neither if a load was already started. A parked switch that waits for
    // piano A must give up that wait when the ordinary load begins.
    const Case cases[] = {
        { "no pianos: tells the user how to provide one", false, false, false },
        { "a piano in the folder starts loading", false, true, false },
        { "a parked switch stops waiting for piano A", false, true, true },
        { "a load already started (restored state): nothing", true, true, false },
    };
    for (const auto& c : cases)
    {
        Rig rig (48000.0, 512, false);
        const auto piano = tvlpaths::userFolder().getChildFile ("Pianos").getChildFile ("Grand One.npno");
        if (c.pianoInFolder)
        {
            // Text is enough here: the test checks that a load is started for this file, not that
            // it succeeds.
            ASSERT_TRUE (piano.replaceWithText ("not a piano"));
        }
        // As the folder is when the instrument starts: in the lists.
        ASSERT_TRUE (processortest::soundsListed (*rig.p, true, true, c.pianoInFolder ? juce::StringArray { "Grand One.npno" }
                                                                                        : juce::StringArray())) << c.what;
        if (c.parkedSwitch)
        {
            // Builds a parked switch by hand, with piano A as the only load still pending. Once
            // that flag falls, nothing holds the switch back and it can be applied.
            const juce::ScopedLock sl (rig.p->pathsLock);
            rig.p->deferred.active = true;
            rig.p->deferred.pending[0] = true;
            rig.p->deferred.program = std::make_unique<juce::XmlElement> ("PROGRAM");
            rig.p->deferred.pianos[0] = testsupport::makeKeyboardPiano (60, 61, 1, false, 441);
        }
        rig.p->pianoLoadStarted = c.loadStartedBefore;

        rig.p->timerCallback();
        rig.p->timerCallback();
        // The flag may be set early only where the case set it itself, so this fails only if the
        // step ran on one of the first two ticks.
        EXPECT_FALSE (rig.p->pianoLoadStarted && ! c.loadStartedBefore) << c.what << ": not before the third tick";
        EXPECT_EQ (rig.p->pianoLoaders[0], nullptr) << c.what;
        rig.p->timerCallback();

        EXPECT_TRUE (rig.p->pianoLoadStarted) << c.what;
        const bool loads = c.pianoInFolder && ! c.loadStartedBefore;
        ASSERT_EQ (rig.p->pianoLoaders[0] != nullptr, loads) << c.what;
        if (loads)
        {
            EXPECT_EQ (rig.p->pianoLoaders[0]->file, piano) << c.what;
            // The piano must load for the current program and not for the parked one, whose wait
            // for it has just ended.
            EXPECT_FALSE (rig.p->pianoLoaders[0]->deferred) << c.what << ": an ordinary load";
        }
        {
            // In the loading cases the loader thread may still be running and reporting, so the
            // status is read under the lock.
            const juce::ScopedLock sl (rig.p->pathsLock);
            if (! c.pianoInFolder && ! c.loadStartedBefore)
            {
                EXPECT_EQ (rig.p->pianoStatus[0].message, "No piano loaded. Click the screen or drop a .npno file here.");
            }
            if (c.loadStartedBefore)
            {
                EXPECT_TRUE (rig.p->pianoStatus[0].message.isEmpty()) << c.what;
            }
            if (c.parkedSwitch)
            {
                EXPECT_FALSE (rig.p->deferred.pending[0]) << c.what;
                EXPECT_EQ (rig.p->deferred.pianos[0], nullptr) << c.what;
                EXPECT_FALSE (rig.p->deferred.active) << c.what << ": applied once nothing was pending";
            }
        }
        // Once run (or skipped), never again in this processor's life.
        rig.p->pianoLoaders[0].reset();
        // The slot was emptied just before, so a loader found in it after these ticks could only
        // come from the step running a second time.
        for (int i = 0; i < 5; ++i)
            rig.p->timerCallback();
        EXPECT_EQ (rig.p->pianoLoaders[0], nullptr) << c.what;
    }
}

TEST (CorradoProcessorTimer, AnotherThreadsChangeOnlyMarksTheProgramEdited)
{
    struct Case
    {
        const char* what;
        const char* id;
        bool otherThread;
        bool applying;
        bool edited;
        bool learnTargetTaken;
        bool morphTargetTaken;
    };
    // Edited depends on the parameter and not on the thread: volume never marks the program. Learn
    // and morph targets are taken on the message thread only, and morph also leaves out volume and
    // switches. While a program is applied, none of the three reacts.
    const Case cases[] = {
        { "user interface change", "reso", false, false, true, true, true },
        { "host automation on another thread", "reso", true, false, true, false, false },
        { "master volume on the message thread", "volume", false, false, false, true, false },
        { "master volume on another thread", "volume", true, false, false, false, false },
        { "a switch is learned but never a morph target", "pianoOn", false, false, true, true, false },
        { "while a program is applied", "reso", false, true, false, false, false },
    };
    for (const auto& c : cases)
    {
        Rig rig (48000.0, 512, false);
        auto& p = *rig.p;
        const int index = p.indexOf (c.id);
        p.setMidiLearn (true);
        const auto statusBefore = p.learnStatus;
        p.startMorph (0);
        // Cleared after learning and morphing are armed, so that only the change below can set it.
        p.programEdited.store (false);
        p.applying.store (c.applying);

        // Picks a value at least 0.25 away from the current one, so that the parameter really
        // changes and its listeners are told.
        const float target = p.apvts.getParameter (c.id)->getValue() < 0.5f ? 0.75f : 0.25f;
        // The thread is joined at once, so the change is complete before the checks. What differs
        // between the two branches is the calling thread, not the timing.
        if (c.otherThread)
            std::thread ([&] { setNormalised (p, c.id, target); }).join();
        else
            setNormalised (p, c.id, target);
        p.applying.store (false);

        EXPECT_EQ (p.programEdited.load(), c.edited) << c.what;
        EXPECT_EQ (p.learnTarget == index, c.learnTargetTaken) << c.what;
        if (! c.learnTargetTaken)
        {
            EXPECT_EQ (p.learnStatus, statusBefore) << c.what;
        }
        // A negative entry means that no target was recorded. The plain index is enough because
        // morph 0 uses the first block of the table.
        const float t = p.morphTargets[(size_t) index].load();
        EXPECT_EQ (t >= 0.0f, c.morphTargetTaken) << c.what;
        if (c.morphTargetTaken)
        {
            EXPECT_NEAR (t, target, 1.0e-6f) << c.what;
        }
    }
}

TEST (CorradoProcessorTimer, TouchingAControlWhileLearningChoosesItOnce)
{
    Rig rig (48000.0, 512, false);
    auto& p = *rig.p;
    p.setMidiLearn (true);
    const int cutoff = p.indexOf ("cutoff");
    // Two controllers already drive the cutoff. Cell 3 * 128 + 20 = 404 comes after cell 74, so
    // the status names CC 20 although CC 74 was stored later.
    p.ccMap[3 * 128 + 20].store (cutoff * 2);
    p.ccMap[0 * 128 + 74].store (cutoff * 2);

    setNormalised (p, "cutoff", 0.4f);
    EXPECT_EQ (p.learnTarget, cutoff);
    EXPECT_EQ (p.learnStatus, "Cutoff (now CC 20): move a knob or press a button on your controller.")
        << "the last assignment in channel and controller order";

    // Learning a controller has begun; the same control touched again keeps it.
    p.learnChannel = 2;
    p.learnCc = 9;
    p.learnValues.add (33);
    setNormalised (p, "cutoff", 0.5f);
    EXPECT_EQ (p.learnChannel, 2);
    EXPECT_EQ (p.learnCc, 9);
    EXPECT_EQ (p.learnValues.size(), 1);

    // Another control starts learning afresh: the half-learned channel, controller, time and
    // collected values must be dropped, or they would be credited to the wrong parameter.
    setNormalised (p, "reso", 0.5f);
    EXPECT_EQ (p.learnTarget, p.indexOf ("reso"));
    EXPECT_EQ (p.learnChannel, -1);
    EXPECT_EQ (p.learnCc, -1);
    EXPECT_EQ (p.learnTime, -1.0);
    EXPECT_TRUE (p.learnValues.isEmpty());
    EXPECT_EQ (p.learnStatus, "Resonance: move a knob or press a button on your controller.");

    p.setMidiLearn (false);
    setNormalised (p, "cutoff", 0.6f);
    EXPECT_EQ (p.learnTarget, -1) << "no target while learning is off";
    EXPECT_TRUE (p.learnStatus.isEmpty());
}

TEST (CorradoProcessorTimer, AutomationOnAnotherThreadRunsBesideRecordingAndLearning)
{
    Rig rig (48000.0, 512, false);
    auto& p = *rig.p;
    std::atomic<bool> stop { false };
    // Plays the host: it sweeps one parameter without pause while this thread, as the message
    // thread, arms and ends learning and morphing.
    std::thread host ([&] {
        for (int i = 0; ! stop.load(); ++i)
            setNormalised (p, "reso", (float) (i % 100) / 100.0f);
    });
    for (int round = 0; round < 200; ++round)
    {
        p.setMidiLearn (round % 2 == 0);
        p.startMorph (round % 3);
        // This change comes from the message thread, so it may be learned and recorded. The reso
        // changes running beside it may not.
        setNormalised (p, "cutoff", (float) (round % 10) / 10.0f);
        p.finishMorph();
    }
    stop.store (true);
    host.join();
    // Read only after the join. The table holds one block of paramList.size() entries for each of
    // the three morphs, so reso sits at the same offset in all of them.
    for (int s = 0; s < 3; ++s)
        EXPECT_LT (p.morphTargets[(size_t) (s * p.paramList.size() + p.indexOf ("reso"))].load(), 0.0f)
            << "automation never records a target";
    EXPECT_NE (p.learnTarget, p.indexOf ("reso")) << "nor chooses what to learn";
    EXPECT_TRUE (p.programEdited.load());
}

TEST (CorradoProcessorTimer, TheAsynchronousUpdateCompletesAParkedSwitch)
{
    Rig rig (48000.0, 512, false);
    auto& p = *rig.p;
    {
        // The lock covers only the setup and is released before the handler is called.
        const juce::ScopedLock sl (p.pathsLock);
        p.deferred.active = true;
        p.deferred.pending[3] = true;
        p.deferred.program = std::make_unique<juce::XmlElement> ("PROGRAM");
    }
    // Called directly, so the test needs no message loop. One load still pending must keep the
    // whole switch parked.
    p.handleAsyncUpdate();
    EXPECT_TRUE (p.deferred.active) << "a load is still pending";
    {
        const juce::ScopedLock sl (p.pathsLock);
        p.deferred.pending[3] = false;
    }
    // With the last pending flag down, the same call applies the switch and lets go of the stored
    // program, so it cannot be applied twice.
    p.handleAsyncUpdate();
    EXPECT_FALSE (p.deferred.active);
    EXPECT_EQ (p.deferred.program, nullptr);
}
