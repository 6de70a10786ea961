// Tests of the pad engine's slots, fades and commands.
#include "engines/dsp/Shortcuts.h"
#include "engines/pads/PadEngine.h"
#include "support/BytesRead.h"
#include "support/PadFiles.h"
#include "support/PadRig.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>

using palisade::PadCommand;
using palisade::PadEngine;
using palisade::PadEvent;

namespace
{
constexpr double kRate = 48000.0;

// A 1 kHz tone on the left (file "L.wav") or the right ("R.wav"): one second of
// whole periods, so the plain loop splice is seamless.
struct Rig
{
    Rig()
    {
        testsupport::writeSinePad (tmp.file ("L.wav"), kRate, 48000, 1000.0, 0.5f, 1);
        testsupport::writeSinePad (tmp.file ("R.wav"), kRate, 48000, 1000.0, 0.5f, 2);
        engine.gainDb.store (0.0f);
        engine.prepare (kRate, 512);
    }

    int request (int slot, const char* name)
    {
        palisade::PadStream::Request r;
        r.path = tmp.file (name).getFullPathName();
        r.hostRate = kRate;
        r.crossfadeSeconds = 0.0;
        r.startFrame = 0;
        return engine.streams[(size_t) slot]->postRequest (r, &engine.diskThread);
    }

    bool ready (int slot, int generation)
    {
        return testsupport::waitUntil ([&] { return engine.streams[(size_t) slot]->getReadyGeneration() == generation; });
    }

    void post (std::uint8_t type, int slot, int generation, int serial, float fade)
    {
        PadCommand c;
        c.type = type;
        c.slot = slot;
        c.generation = generation;
        c.serial = serial;
        c.fadeSeconds = fade;
        ASSERT_TRUE (engine.post (c));
    }

    // Plays `name` on `slot` and brings the slot and the master to full level.
    void playAtFullLevel (int slot, const char* name, int serial)
    {
        const int g = request (slot, name);
        post (PadCommand::PlaySlot, slot, g, serial, 0.01f);
        post (PadCommand::MasterStart, -1, 0, 0, 0.01f);
        ASSERT_TRUE (ready (slot, g));
        blocks (20, 480); // 200 ms: fades done, filters settled
        ASSERT_EQ (engine.masterLevel.load(), 1.0f);
    }

    // Runs count blocks of n frames; leaves the last block in left/right.
    void blocks (int count, int n = 512)
    {
        for (int i = 0; i < count; ++i)
            testsupport::processFed (engine, left.data(), right.data(), n);
    }

    static float amplitude (const std::vector<float>& x, int n)
    {
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += (double) x[(size_t) i] * x[(size_t) i];
        return (float) std::sqrt (2.0 * sum / n);
    }

    std::vector<PadEvent> events()
    {
        std::vector<PadEvent> out;
        PadEvent e;
        while (engine.nextEvent (e))
            out.push_back (e);
        return out;
    }

    testsupport::TempFolder tmp;
    PadEngine engine;
    std::vector<float> left = std::vector<float> (4096), right = std::vector<float> (4096);
};

bool sameEvent (const PadEvent& e, int type, int slot, int serial)
{
    return e.type == type && e.slot == slot && e.serial == serial;
}

// Exactly one reply: the release of `slot` with the serial it was started with.
void expectOnlyRelease (Rig& rig, int slot, int serial)
{
    const auto events = rig.events();
    ASSERT_EQ (events.size(), 1u);
    EXPECT_TRUE (sameEvent (events[0], PadEvent::SlotReleased, slot, serial));
    EXPECT_EQ (rig.engine.slots[(size_t) slot].state, PadEngine::Slot::Free);
    EXPECT_NE (rig.engine.currentSlot, slot);
}
} // namespace

TEST (PadEngine, NewKeyWaitsForItsAudioThenCrossfadesAtEqualPower)
{
    Rig rig;
    rig.playAtFullLevel (1, "L.wav", 11);
    const float full = Rig::amplitude (rig.left, 480);
    ASSERT_GT (full, 0.45f);

    // Slot 2 is asked for before its stream has anything: slot 1 keeps full level.
    rig.post (PadCommand::PlaySlot, 2, 1, 12, 0.5f);
    rig.blocks (10, 480);
    EXPECT_EQ (rig.engine.slots[2].state, PadEngine::Slot::Pending);
    EXPECT_NEAR (Rig::amplitude (rig.left, 480), full, 0.002f);
    EXPECT_LT (Rig::amplitude (rig.right, 480), 1e-4f);

    ASSERT_EQ (rig.request (2, "R.wav"), 1);
    ASSERT_TRUE (rig.ready (2, 1));
    // 0.5 s = 50 blocks of 480 frames; check a quarter, half and three quarters in.
    for (int block = 0; block < 50; ++block)
    {
        rig.blocks (1, 480);
        if (block == 12 || block == 25 || block == 37)
        {
            const double t = (block + 0.5) / 50.0;
            const float l = Rig::amplitude (rig.left, 480), r = Rig::amplitude (rig.right, 480);
            EXPECT_NEAR (l / full, std::cos (t * juce::MathConstants<double>::halfPi), 0.01) << "block " << block;
            EXPECT_NEAR (r / full, std::sin (t * juce::MathConstants<double>::halfPi), 0.01) << "block " << block;
            EXPECT_NEAR ((l * l + r * r) / (full * full), 1.0, 0.02) << "equal power, block " << block;
        }
    }
    rig.blocks (1, 480);
    expectOnlyRelease (rig, 1, 11);
    EXPECT_EQ (rig.engine.slots[2].state, PadEngine::Slot::Sounding);
    EXPECT_EQ (rig.engine.currentSlot, 2);
    EXPECT_LT (Rig::amplitude (rig.left, 480), 1e-3f);
    EXPECT_NEAR (Rig::amplitude (rig.right, 480), full, 0.01f);
}

TEST (PadEngine, ANewerKeyReplacesOneStillWaiting)
{
    Rig rig;
    rig.post (PadCommand::PlaySlot, 2, 1, 21, 2.0f);
    rig.blocks (1);
    rig.post (PadCommand::PlaySlot, 3, 1, 22, 2.0f);
    rig.blocks (1);
    expectOnlyRelease (rig, 2, 21);
    EXPECT_EQ (rig.engine.slots[3].state, PadEngine::Slot::Pending);
    EXPECT_EQ (rig.engine.currentSlot, 3);

    // Commands out of range or of unknown type change nothing.
    rig.post (PadCommand::PlaySlot, 6, 1, 23, 1.0f);
    rig.post (PadCommand::StopSlot, -1, 0, 0, 1.0f);
    rig.post (7, 3, 0, 0, 1.0f);
    rig.blocks (1);
    EXPECT_TRUE (rig.events().empty());
    EXPECT_EQ (rig.engine.currentSlot, 3);
}

TEST (PadEngine, MasterFades)
{
    // 3 s master fade = 144000 frames = 281.25 blocks of 512.
    {
        Rig rig;
        rig.post (PadCommand::MasterStart, -1, 0, 0, 3.0f);
        rig.post (PadCommand::PlaySlot, 0, 1, 1, 0.01f);
        rig.blocks (30);
        EXPECT_EQ (rig.engine.masterLevel.load(), 0.0f) << "the fade-in waits for the pad's audio";
        ASSERT_EQ (rig.request (0, "L.wav"), 1);
        ASSERT_TRUE (rig.ready (0, 1));
        rig.blocks (141); // 72192 frames, just over 1.5 s
        EXPECT_NEAR (rig.engine.masterLevel.load(), 72192.0 / 144000.0, 1e-4);
        rig.blocks (141);
        EXPECT_EQ (rig.engine.masterLevel.load(), 1.0f);
        EXPECT_TRUE (rig.events().empty());
    }
    {
        Rig rig;
        rig.playAtFullLevel (0, "L.wav", 5);
        rig.post (PadCommand::MasterStop, -1, 0, 0, 1.0f);
        rig.blocks (47); // 24064 frames: a little past half
        const float halfway = rig.engine.masterLevel.load();
        EXPECT_NEAR (halfway, 1.0 - 24064.0 / 48000.0, 1e-4);
        rig.post (PadCommand::MasterStart, -1, 0, 0, 1.0f);
        rig.blocks (10);
        EXPECT_NEAR (rig.engine.masterLevel.load(), halfway + 5120.0 / 48000.0, 1e-4) << "rises from where it was";
        EXPECT_TRUE (rig.events().empty()) << "nothing released";
        EXPECT_EQ (rig.engine.slots[0].state, PadEngine::Slot::Sounding);
    }
}

TEST (PadEngine, MasterStopReleasesEverySlotThenReports)
{
    Rig rig;
    rig.playAtFullLevel (0, "L.wav", 7);
    const int g = rig.request (3, "R.wav");
    rig.post (PadCommand::PlaySlot, 3, g, 8, 10.0f); // a long crossfade: both still sound
    ASSERT_TRUE (rig.ready (3, g));
    rig.blocks (2);
    ASSERT_EQ (rig.engine.slots[0].state, PadEngine::Slot::Sounding);
    ASSERT_EQ (rig.engine.slots[3].state, PadEngine::Slot::Sounding);

    // 0.2 s = 9600 frames: the master reaches 0 in the 19th block of 512.
    rig.post (PadCommand::MasterStop, -1, 0, 0, 0.2f);
    rig.blocks (18);
    EXPECT_TRUE (rig.events().empty());
    EXPECT_GT (rig.engine.masterLevel.load(), 0.0f);
    rig.blocks (1);
    const auto events = rig.events();
    ASSERT_EQ (events.size(), 3u);
    EXPECT_TRUE (sameEvent (events[0], PadEvent::SlotReleased, 0, 7));
    EXPECT_TRUE (sameEvent (events[1], PadEvent::SlotReleased, 3, 8));
    EXPECT_TRUE (sameEvent (events[2], PadEvent::MasterStopped, -1, 0));
    EXPECT_EQ (rig.engine.currentSlot, -1);
    for (auto& slot : rig.engine.slots)
        EXPECT_EQ (slot.state, PadEngine::Slot::Free);
    rig.blocks (1);
    EXPECT_EQ (Rig::amplitude (rig.left, 512), 0.0f);
}

TEST (PadEngine, StopSlotFadeHasAFloor)
{
    Rig rig;
    rig.playAtFullLevel (4, "L.wav", 9);
    rig.post (PadCommand::StopSlot, 4, 0, 0, 0.0f);
    rig.blocks (1, 256);
    EXPECT_TRUE (rig.events().empty()) << "0.01 s = 480 frames, not at once";
    EXPECT_EQ (rig.engine.currentSlot, -1);
    rig.blocks (1, 256);
    expectOnlyRelease (rig, 4, 9);
}

TEST (PadEngine, GainInDecibels)
{
    struct Case
    {
        const char* what;
        float db;
        double ratio; // amplitude relative to 0 dB
    };
    const Case cases[] = {
        { "-6 dB", -6.0f, 0.50119 },
        { "-20 dB", -20.0f, 0.1 },
        { "+6 dB", 6.0f, 1.99526 },
        { "-95 dB is still heard", -95.0f, 1.77828e-5 },
        { "-100 dB is silence", -100.0f, 0.0 },
    };
    Rig rig;
    rig.playAtFullLevel (0, "L.wav", 1);
    const float full = Rig::amplitude (rig.left, 480);
    for (const auto& c : cases)
    {
        rig.engine.gainDb.store (c.db);
        rig.blocks (10, 480); // the 50 ms ramp, then one clean block
        EXPECT_NEAR (Rig::amplitude (rig.left, 480) / full, c.ratio, c.ratio > 0.01 || c.ratio == 0.0 ? 0.002 : c.ratio * 0.02) << c.what;
        rig.engine.gainDb.store (0.0f);
        rig.blocks (10, 480);
    }
}

TEST (PadEngine, ADryRingSilencesOnlyTheRestOfItsChunk)
{
    Rig rig;
    rig.playAtFullLevel (0, "L.wav", 1);
    const float full = Rig::amplitude (rig.left, 480);
    rig.engine.diskThread.stopThread (4000);
    auto& stream = *rig.engine.streams[0];
    while (stream.getNumReady() >= 4096)
        rig.engine.process (rig.left.data(), rig.right.data(), 2048);
    const int left = stream.getNumReady();
    ASSERT_GT (left, 512);
    rig.engine.process (rig.left.data(), rig.right.data(), 4096);
    std::vector<float> head (rig.left.begin(), rig.left.begin() + 480);
    EXPECT_NEAR (Rig::amplitude (head, 480), full, 0.01f);
    float tail = 0.0f;
    for (int i = left + 256; i < 4096; ++i)
        tail = std::max (tail, std::abs (rig.left[(size_t) i]));
    EXPECT_LT (tail, 0.02f * full) << "silence once the ring ran dry (only the band limits' tail)";
    EXPECT_EQ (rig.engine.slots[0].state, PadEngine::Slot::Sounding) << "an underrun keeps the slot";

    rig.engine.diskThread.startThread (juce::Thread::Priority::high);
    rig.blocks (20, 480);
    EXPECT_NEAR (Rig::amplitude (rig.left, 480), full, 0.01f);
}

TEST (PadEngine, PrepareSilencesAndReportsAReset)
{
    Rig rig;
    rig.playAtFullLevel (2, "L.wav", 3);
    rig.post (PadCommand::MasterStart, -1, 0, 0, 1.0f); // waiting: must be discarded
    const int resets = rig.engine.resetCount.load();
    rig.engine.prepare (44100.0, 256);
    EXPECT_EQ (rig.engine.resetCount.load(), resets + 1);
    EXPECT_EQ (rig.engine.masterLevel.load(), 0.0f);
    rig.engine.process (rig.left.data(), rig.right.data(), 512);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (rig.left[(size_t) i], 0.0f);
    for (auto& slot : rig.engine.slots)
        EXPECT_EQ (slot.state, PadEngine::Slot::Free);
    EXPECT_EQ (rig.engine.currentSlot, -1);
    EXPECT_TRUE (rig.events().empty());
    EXPECT_EQ (rig.engine.masterStep, 0.0) << "the queued start was discarded";
}

TEST (PadEngine, AtRestTheGainAndCutsMoveOnInSilence)
{
    // With nothing to play and its band limits fed silence for a second, the engine
    // only moves its gain and cut-offs on. Against an engine on the straightforward
    // path, through a gain and a cut-off change at rest, the next pad sounds the same.
    Rig rigs[2];
    std::vector<float> outs[2];
    for (int form = 0; form < 2; ++form)
    {
        shortcuts::setEnabled (form == 0);
        auto& rig = rigs[form];
        rig.playAtFullLevel (0, "L.wav", 1);
        rig.post (PadCommand::MasterStop, -1, 0, 0, 0.01f);
        rig.blocks (20, 480);
        ASSERT_EQ (rig.engine.masterLevel.load(), 0.0f);
        rig.blocks (100, 480); // a second of silence: the rest begins
        rig.engine.gainDb.store (-3.0f);
        rig.engine.highCutHz.store (5000.0f);
        rig.blocks (100, 480);
        rig.playAtFullLevel (1, "R.wav", 2);
        for (int b = 0; b < 20; ++b)
        {
            rig.blocks (1, 480);
            outs[form].insert (outs[form].end(), rig.right.begin(), rig.right.begin() + 480);
        }
    }
    shortcuts::setEnabled (true);
    double level = 0.0, worst = 0.0;
    for (size_t i = 0; i < outs[0].size(); ++i)
    {
        level = std::max (level, (double) std::abs (outs[1][i]));
        worst = std::max (worst, (double) std::abs (outs[0][i] - outs[1][i]));
    }
    ASSERT_GT (level, 0.1);
    EXPECT_LT (worst, level * 1e-6);
}

TEST (PadEngine, ItsDiskThreadIsAskedToStopAndWaitedForNeverKilled)
{
    // A time slice that outlasts the first wait of the engine's destructor (4 s from the
    // moment it asks the thread to stop): the thread must be let finish it, not killed in
    // the middle. The slice goes on for longer than that wait once the stop is asked.
    struct Slow : juce::TimeSliceClient
    {
        std::atomic<bool> started { false }, finished { false };
        int useTimeSlice() override
        {
            if (finished.load())
                return 1000;
            started.store (true);
            while (! juce::Thread::currentThreadShouldExit())
                juce::Thread::sleep (1);
            juce::Thread::sleep (4500);
            finished.store (true);
            return 1000;
        }
    } slow;
    {
        PadEngine engine;
        engine.diskThread.addTimeSliceClient (&slow);
        ASSERT_TRUE (testsupport::waitUntil ([&] { return slow.started.load(); }));
    }
    EXPECT_TRUE (slow.finished.load()) << "the slice ran to its end";
}

// Destroying the engine while its disk thread walks a long MP3 pad (to learn the length
// its file does not state) ends after the slice under way, not after the walk.
TEST (PadEngine, DestroyingItWhileItsDiskThreadWalksALongPadEndsAfterOneSlice)
{
    testsupport::TempFolder tmp;
    const auto f = tmp.file ("C.mp3");
    ASSERT_GT (testsupport::writeLongMp3 (f, 32 << 20, false), 0);
    auto engine = std::make_unique<PadEngine>();
    palisade::PadStream::Request r;
    r.path = f.getFullPathName();
    const auto before = testsupport::bytesReadByThisProcess();
    engine->streams[0]->postRequest (r, &engine->diskThread);
    ASSERT_TRUE (testsupport::waitUntil ([&] { return testsupport::bytesReadByThisProcess() - before > (2 << 20); }));
    const auto asked = testsupport::bytesReadByThisProcess();
    engine.reset();
    EXPECT_LT (testsupport::bytesReadByThisProcess() - asked, 8 << 20) << "read of " << f.getSize() << " bytes after the engine was asked to go";
}

TEST (PadEngine, GainChangesRampOver50Ms)
{
    // From 0 dB to -20 dB: a straight line from 1 to 0.1 over 50 ms. One period of the
    // 1 kHz tone per block of 48 frames: the block from 24 to 25 ms sits at its middle.
    Rig rig;
    rig.playAtFullLevel (0, "L.wav", 1);
    rig.blocks (1, 48);
    const float full = Rig::amplitude (rig.left, 48);
    rig.engine.gainDb.store (-20.0f);
    rig.blocks (25, 48);
    EXPECT_NEAR (Rig::amplitude (rig.left, 48) / full, 1.0 - 0.9 * 24.5 / 50.0, 0.005);
    rig.blocks (26, 48);
    EXPECT_NEAR (Rig::amplitude (rig.left, 48) / full, 0.1, 0.002) << "there after 50 ms";
}
