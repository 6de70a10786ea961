// Sound and program hand-over to the audio thread, and scene switches.
#include "ProcessorRig.h"

#include "support/SynthSampleFixture.h"
#include "support/TonePiano.h"

#include <gtest/gtest.h>

#include <thread>

using processortest::Rig;

namespace
{
// Each call builds a new object, so a test can tell an installed piano from the one before it by
// its address.
std::unique_ptr<PianoData> smallPiano()
{
    return testsupport::makeKeyboardPiano (58, 62, 1, false, 4410);
}

std::unique_ptr<SampleData> smallSample()
{
    return testsupport::instrument ({ testsupport::sineStroke (440.0, 44100.0, 4410, 8000.0) }, { 60 });
}

// What applying a program leaves for the audio thread: a finished bulk change.
void finishBulkChange (CorradoProcessor& p)
{
    // The count is odd while a program is being applied and even when it is finished, for example
    // 0, 1, 2. The flag is raised in between, so whoever sees it early also sees an odd count and
    // holds the switch back.
    p.applyCount.fetch_add (1);
    p.bulkChange.store (true);
    p.applyCount.fetch_add (1);
}

int retiredCount (const CorradoProcessor& p)
{
    int n = 0;
    for (const auto& r : p.retiredPianos)
        n += r != nullptr ? 1 : 0;
    return n;
}
} // namespace

TEST (CorradoProcessorHandover, PublishedSoundsAreInstalledInTheActiveScene)
{
    Rig rig;
    auto piano = smallPiano();
    // The addresses are noted before the move empties the owners; they identify the objects once
    // the scene holds them.
    auto* pianoPtr = piano.get();
    auto sample = smallSample();
    auto* samplePtr = sample.get();
    rig.p->publish (std::move (piano), juce::File ("/x/a.npno"), 1, false);
    rig.p->publishSample (std::move (sample), juce::File ("/x/s.nsmp"), 2, false);
    EXPECT_EQ (rig.p->publishedCount.load(), 2);
    rig.block (64);
    auto& scene = rig.active();
    // A scene refers to a sound twice: the shared pointer keeps it alive and the engine plays
    // through a plain pointer. An install has to change both, or the engine would play a sound
    // that may already be freed.
    EXPECT_EQ (scene.pianoData[1].get(), pianoPtr);
    EXPECT_EQ (scene.pianos[1].piano, pianoPtr);
    EXPECT_EQ (scene.sampleData[2].get(), samplePtr);
    EXPECT_EQ (scene.synths[2].sample, samplePtr);
    EXPECT_EQ (rig.p->pendingPianos[1], nullptr);
    // Publishing raises the count by one for each sound and installing takes it down again, so
    // zero means that nothing waits.
    EXPECT_EQ (rig.p->publishedCount.load(), 0);
    EXPECT_EQ (rig.other().pianoData[1], nullptr) << "the other scene keeps its own sounds";
    const juce::ScopedLock sl (rig.p->pathsLock);
    EXPECT_EQ (rig.p->pianoStatus[1].message, juce::String ("Loaded a.npno"));
    EXPECT_EQ (rig.p->pianoPaths[1], juce::String ("/x/a.npno"));
}

TEST (CorradoProcessorHandover, ABusyLockPostponesTheInstall)
{
    struct Case
    {
        const char* what;
        bool holdPianos, holdSamples;
    };
    const Case cases[] = { { "piano lock busy", true, false }, { "sample lock busy", false, true }, { "both busy", true, true } };
    // The test holds the locks on the very thread that renders. They are not recursive, so a block
    // that waited for one would never return: the audio side may only try them.
    for (const auto& c : cases)
    {
        Rig rig;
        rig.p->publish (smallPiano(), juce::File ("/x/a.npno"), 0, false);
        if (c.holdPianos)
            rig.p->pianoLock.enter();
        if (c.holdSamples)
            rig.p->sampleLock.enter();
        // Only a piano was published, yet a busy sample lock alone holds it back too: the install
        // needs both locks before it touches anything.
        rig.block (64);
        EXPECT_EQ (rig.active().pianoData[0], nullptr) << c.what;
        EXPECT_NE (rig.p->pendingPianos[0], nullptr) << c.what;
        EXPECT_EQ (rig.p->publishedCount.load(), 1) << c.what;
        if (c.holdSamples)
            rig.p->sampleLock.exit();
        if (c.holdPianos)
            rig.p->pianoLock.exit();
        EXPECT_TRUE (rig.p->pianoLock.tryEnter()) << c.what << ": the audio thread left no lock held";
        rig.p->pianoLock.exit();
        rig.block (64);
        EXPECT_NE (rig.active().pianoData[0], nullptr) << c.what;
    }
}

// A replaced piano that no other scene plays must be retired; with all eight places
// taken the install waits until the timer has emptied the array.
TEST (CorradoProcessorHandover, AnInstallWithoutRetirementRoomWaits)
{
    Rig rig;
    rig.p->publish (smallPiano(), juce::File ("/x/a.npno"), 0, false);
    rig.block (64);
    // This copy keeps the first piano alive through the test and counts as one owner in the use
    // count checked at the end.
    const auto first = rig.active().pianoData[0];
    ASSERT_NE (first, nullptr);
    for (auto& r : rig.p->retiredPianos)
        r = std::shared_ptr<PianoData> (smallPiano());

    rig.p->publish (smallPiano(), juce::File ("/x/b.npno"), 0, false);
    rig.block (64);
    EXPECT_EQ (rig.active().pianoData[0], first) << "nothing changes while there is no room";
    EXPECT_EQ (rig.p->publishedCount.load(), 1);

    rig.p->freeRetired();
    EXPECT_EQ (retiredCount (*rig.p), 0);
    rig.block (64);
    EXPECT_NE (rig.active().pianoData[0], first);
    EXPECT_EQ (rig.p->retiredPianos[0], first) << "the replaced piano waits for the message thread";
    // The two owners are the local copy and the retirement place. A third would mean that a scene
    // still held the replaced piano.
    EXPECT_EQ (first.use_count(), 2);
}

// No new sound is published before the switch, so the new scene must take over the very objects
// that the old one plays. As they remain in use, none of them may be retired.
TEST (CorradoProcessorHandover, ASwitchSharesSoundsTheProgramDoesNotReplace)
{
    Rig rig;
    rig.p->publish (smallPiano(), juce::File ("/x/a.npno"), 0, false);
    rig.p->publishSample (smallSample(), juce::File ("/x/s.nsmp"), 1, false);
    rig.block (64);
    const auto piano = rig.active().pianoData[0];
    const auto sample = rig.active().sampleData[1];
    const int before = rig.p->activeScene;

    finishBulkChange (*rig.p);
    rig.block (64);
    EXPECT_NE (rig.p->activeScene, before);
    EXPECT_FALSE (rig.p->bulkChange.load());
    EXPECT_EQ (rig.active().pianoData[0], piano);
    EXPECT_EQ (rig.active().pianos[0].piano, piano.get());
    EXPECT_EQ (rig.active().sampleData[1], sample);
    EXPECT_EQ (retiredCount (*rig.p), 0);
    EXPECT_FALSE (rig.p->outgoingActive.load()) << "an old scene without voices is silenced at once";
}

TEST (CorradoProcessorHandover, ASwitchNeverPublishesValuesOfAnUnfinishedProgram)
{
    Rig rig;
    rig.block (64);
    const int before = rig.p->activeScene;
    // An application under way: the count is odd, the new values only partly set.
    rig.p->applyCount.fetch_add (1);
    // The flag is already up here, so only the odd count keeps the next block from switching.
    rig.p->bulkChange.store (true);
    rig.set ("cutoff", 321.0f);
    rig.block (64);
    EXPECT_EQ (rig.p->activeScene, before);
    EXPECT_NE (rig.effective ("cutoff"), 321.0f) << "a half-applied program is never published";
    // The count is even again and the flag still stands, so the next block makes the switch
    // without a further request and publishes the complete values.
    rig.p->applyCount.fetch_add (1);
    rig.block (64);
    EXPECT_NE (rig.p->activeScene, before);
    EXPECT_NEAR (rig.effective ("cutoff"), 321.0f, 0.01f);
}

TEST (CorradoProcessorHandover, TheOldSceneRingsOutAndFades)
{
    Rig rig (48000.0, 256);
    rig.soloLayer ("organ", 0);
    rig.set ("revOn", 0.0f);
    rig.blocks (4, 256);
    rig.block (256, { { 0, Rig::on (60) } });
    rig.blocks (4, 256);
    const int oldIndex = rig.p->activeScene;

    finishBulkChange (*rig.p);
    rig.block (256);
    ASSERT_NE (rig.p->activeScene, oldIndex);
    EXPECT_TRUE (rig.p->outgoingActive.load()) << "a held key keeps the old scene sounding";
    // The key is still down, so these eight blocks must not start the fade: the gain stays at
    // exactly 1.
    rig.blocks (8, 256);
    EXPECT_FLOAT_EQ (rig.p->outgoingGain, 1.0f) << "full level while a voice sounds";
    EXPECT_GT (rig.p->scenes[oldIndex].organs[0].keysDown, 0);

    // The note-off reaches the outgoing scene; then the fade begins: 6 s at full scale
    // while the tail is audible, or 20 ms once it has been quiet for 0.2 s.
    rig.block (256, { { 0, Rig::off (60) } });
    EXPECT_EQ (rig.p->scenes[oldIndex].organs[0].keysDown, 0);
    int blocks = 0;
    // The limit of 8 s, or 1500 blocks, ends the loop if the scene never falls silent, so that a
    // fault fails the test and does not hang it.
    while (rig.p->outgoingActive.load() && blocks < 48000 * 8 / 256)
    {
        rig.block (256);
        ++blocks;
    }
    EXPECT_FALSE (rig.p->outgoingActive.load());
    // The bound of 7 s leaves one second beyond the longest fade for the voices to finish after
    // the note-off.
    EXPECT_LT (blocks * 256, 48000 * 7) << "the fade never takes longer than 6 s after the voices end";
}

TEST (CorradoProcessorHandover, AWaitingSwitchFadesTheOutgoingSceneWithin12ms)
{
    Rig rig (48000.0, 256);
    rig.soloLayer ("organ", 0);
    rig.blocks (2, 256);
    rig.block (256, { { 0, Rig::on (60) } });
    finishBulkChange (*rig.p);
    rig.block (256);
    ASSERT_TRUE (rig.p->outgoingActive.load());
    const int afterFirst = rig.p->activeScene;

    // The first switch left the old scene sounding under a held key, so the second finds no free
    // scene. It waits, and forces the short fade even though the key is never released.
    finishBulkChange (*rig.p);
    rig.block (256);
    EXPECT_EQ (rig.p->activeScene, afterFirst) << "the second switch waits";
    EXPECT_TRUE (rig.p->outgoingFastFade);
    // The fade began in this block: 256 of the 576 samples of 12 ms at 48 kHz.
    EXPECT_NEAR (rig.p->outgoingGain, 1.0f - 256.0f / 576.0f, 1.0e-3f);
    // The gain goes from 1 to 0.556 in the first block and to 0.111 in the second; the third
    // passes the 576 samples and ends the fade. The switch itself comes one block later.
    rig.block (256);
    rig.block (256);
    EXPECT_FALSE (rig.p->outgoingActive.load()) << "faded out within 12 ms";
    rig.block (256);
    EXPECT_NE (rig.p->activeScene, afterFirst) << "then the waiting switch is made";
    EXPECT_FALSE (rig.p->bulkChange.load());
}

// No controller event follows the switch, so whatever the new scene shows must have been carried
// over. Otherwise a pedal that the player still holds down would seem released until it moved
// again.
TEST (CorradoProcessorHandover, ASwitchCarriesThePedalsIntoTheNewScene)
{
    Rig rig;
    rig.block (64, { { 0, Rig::cc (64, 127) }, { 0, Rig::cc (66, 127) }, { 0, Rig::cc (67, 127) },
                     { 0, juce::MidiMessage::pitchWheel (1, 0) }, { 0, Rig::cc (1, 127) } });
    finishBulkChange (*rig.p);
    rig.block (64);
    auto& scene = rig.active();
    for (auto& piano : scene.pianos)
    {
        EXPECT_FLOAT_EQ (piano.pedal, 1.0f);
        EXPECT_TRUE (piano.soft);
    }
    for (auto& synth : scene.synths)
    {
        EXPECT_TRUE (synth.sustainDown);
        // Wheel value 0 is the lowest position, which gives the full downward bend of -2.
        EXPECT_FLOAT_EQ (synth.bend, -2.0f);
        EXPECT_FLOAT_EQ (synth.wheelTarget, 1.0f);
    }
}

// Loader threads publish and the timer frees retired sounds while the audio thread
// renders; under the thread sanitizer this shows any unguarded hand-over.
TEST (CorradoProcessorHandover, PublishingWhileTheAudioThreadRendersIsSafe)
{
    Rig rig (48000.0, 256);
    rig.set ("pianoLayer_B", 1.0f);
    rig.soloLayer ("synth", 0);
    rig.set ("pianoOn", 1.0f);
    rig.set ("pianoLayer", 1.0f);
    std::atomic<bool> stop { false };
    std::thread publisher ([&] {
        for (int i = 0; i < 60 && ! stop.load(); ++i)
        {
            rig.p->publish (smallPiano(), juce::File ("/x/p.npno"), i % 2, false);
            rig.p->publishSample (smallSample(), juce::File ("/x/s.nsmp"), i % 3, false);
            // This is true for i = 5, 15 and so on up to 55, so six switches fall among the sixty
            // rounds of publications.
            if (i % 10 == 5)
                finishBulkChange (*rig.p);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });
    std::thread timer ([&] {
        while (! stop.load())
        {
            rig.p->freeRetired();
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 256);
    for (int i = 0; i < 400; ++i)
    {
        midi.clear();
        if (i % 8 == 0)
            midi.addEvent (Rig::on (60), 0);
        if (i % 8 == 4)
            midi.addEvent (Rig::off (60), 0);
        rig.p->processBlock (buffer, midi);
    }
    // The publisher is joined before the stop flag is set, as the flag would cut its loop short.
    // The timer runs on until then and keeps emptying the retirement places.
    publisher.join();
    stop.store (true);
    timer.join();
    // The last publications may still be pending when the threads end. Forty blocks are about 213
    // ms of audio, enough to install them and to make a switch that has to wait for the 12 ms
    // fade.
    for (int i = 0; i < 40; ++i)
        rig.p->processBlock (buffer, midi);
    EXPECT_EQ (rig.p->publishedCount.load(), 0);
    EXPECT_FALSE (rig.p->bulkChange.load());
}

TEST (CorradoProcessorHandover, ASecondPublicationReplacesAndFreesTheFirst)
{
    Rig rig;
    rig.p->publish (smallPiano(), juce::File ("/x/a.npno"), 0, false);
    // A weak pointer watches the piano without owning it; a shared one would keep it alive and
    // defeat the check.
    std::weak_ptr<PianoData> first;
    {
        // The lock is confined to this scope because the second publication needs it too and it is
        // not recursive.
        const juce::SpinLock::ScopedLockType sl (rig.p->pianoLock);
        first = rig.p->pendingPianos[0];
    }
    rig.p->publish (smallPiano(), juce::File ("/x/b.npno"), 0, false);
    EXPECT_TRUE (first.expired()) << "the piano nobody will play is freed at once, off the audio thread";
    EXPECT_TRUE (rig.p->pianoLock.tryEnter()) << "and no lock is left held";
    rig.p->pianoLock.exit();
    rig.block (64);
    const juce::ScopedLock sl (rig.p->pathsLock);
    EXPECT_EQ (rig.p->pianoPaths[0], juce::String ("/x/b.npno"));
    EXPECT_NE (rig.active().pianoData[0], nullptr);
}

// The fade of an outgoing scene per chunk of 256 samples at 48 kHz.
TEST (CorradoProcessorHandover, TheOutgoingFadeStepsByItsRule)
{
    struct Case
    {
        const char* what;
        bool fast, holdsNote;
        float level;      // of the chunk in the buffers
        int quietBefore;  // samples already spent without voices
        float gainBefore, gainAfter;
    };
    const float r = 48000.0f;
    // The chunk's own level decides along with the counter: at 0.01 the fade stays slow although
    // 20000 quiet samples were counted. The limit of 0.2 s is 9600 samples, so 9800 is past it.
    // One chunk takes 256/288000 (0.0009) off the gain in the slow fade, 256/960 (0.267) in the 20
    // ms one and 256/576 (0.444) in the 12 ms one. A sounding voice keeps the gain where it is and
    // does not raise it again.
    const Case cases[] = {
        { "a voice sounds: full level", false, true, 0.5f, 0, 1.0f, 1.0f },
        { "a voice sounds after a partial fade: level kept", false, true, 0.5f, 0, 0.5f, 0.5f },
        { "an audible tail: 6 s", false, false, 0.01f, 20000, 1.0f, 1.0f - 256.0f / (6.0f * r) },
        { "quiet but not for 0.2 s yet: 6 s", false, false, 0.00005f, 0, 1.0f, 1.0f - 256.0f / (6.0f * r) },
        { "quiet for over 0.2 s: 20 ms", false, false, 0.00005f, 9800, 1.0f, 1.0f - 256.0f / (0.02f * r) },
        { "panic or a waiting switch: 12 ms", true, true, 0.5f, 0, 1.0f, 1.0f - 256.0f / (0.012f * r) },
    };
    for (const auto& c : cases)
    {
        Rig rig (48000.0, 256);
        rig.soloLayer ("organ", 0);
        rig.block (256);
        auto& outgoing = rig.other();
        if (c.holdsNote)
            outgoing.organs[0].noteOn (60);
        rig.p->outgoingActive.store (true);
        rig.p->outgoingFastFade = c.fast;
        rig.p->outgoingGain = c.gainBefore;
        rig.p->outgoingQuietSamples = c.quietBefore;
        // A constant signal lets the gain be read off the samples.
        std::vector<float> left (256, c.level), right (256, c.level);
        rig.p->finishOutgoing (left.data(), right.data(), 256);
        // The tolerance is well below the slow fade's step of 0.0009, so a gain that did not move
        // at all would fail.
        EXPECT_NEAR (rig.p->outgoingGain, c.gainAfter, 1.0e-4f) << c.what;
        // The ramp starts at the gain that the last chunk ended with; starting at the new gain
        // would make a step, heard as a click.
        EXPECT_NEAR (left[0], c.level * c.gainBefore, 1.0e-6f) << c.what << ": the first sample takes the gain before";
        EXPECT_TRUE (rig.p->outgoingActive.load()) << c.what;
    }
}

#if ! defined(__SANITIZE_THREAD__)
#include "support/AllocationProbe.h"

// Installing sounds and switching scenes only moves shared pointers: the audio
// thread allocates nothing, and the replaced sounds wait for the message thread.
TEST (CorradoProcessorHandover, InstallsAndSwitchesDoNotAllocate)
{
    Rig rig (48000.0, 256);
    rig.soloLayer ("organ", 0);
    // This key is never released, so the first switch leaves a sounding scene behind and a later
    // one has to fade it out first.
    rig.block (256, { { 0, Rig::on (60) } });
    rig.blocks (4, 256);
    long allocations = 0;
    for (int round = 0; round < 6; ++round)
    {
        // Piano places alternate and sample places go round in threes, so from round 2 on pianos
        // are replaced, and from round 3 on samples as well: retirement is measured too, not just
        // the first install.
        rig.p->publish (smallPiano(), juce::File ("/x/p.npno"), round % 2, false);
        rig.p->publishSample (smallSample(), juce::File ("/x/s.nsmp"), round % 3, false);
        if (round % 2 == 1)
            finishBulkChange (*rig.p);
        // Four blocks are what a waiting switch needs: three for the 12 ms fade and one for the
        // switch.
        for (int b = 0; b < 4; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvent (Rig::on (62 + round), 0);
            // The probe starts after the event was added, since filling the MIDI buffer may
            // allocate, and it covers the processBlock call alone.
            testsupport::AllocationProbe probe;
            rig.p->processBlock (rig.buffer, midi);
            allocations += probe.count();
        }
        // Freeing happens outside the probe, as on the message thread, and clears the retirement
        // places so that the next round's installs find room.
        rig.p->freeRetired();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (rig.p->publishedCount.load(), 0);
}
#endif
