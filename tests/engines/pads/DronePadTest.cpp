// Tests of the drone-pad player's keys, fades, folders and settings.
#include "engines/pads/DronePad.h"
#include "processor/SettingsFile.h"
#include "support/PadFiles.h"
#include "support/PadRig.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using palisade::PadCommand;
using palisade::PadEvent;
using Slot = DronePad::SlotState;

namespace
{
// Tests stand in for the audio thread where they read the command ring directly.
std::vector<PadCommand> takeCommands (DronePad& pad)
{
    std::vector<PadCommand> out;
    PadCommand c;
    while (pad.engine.commands.pop (c))
        out.push_back (c);
    return out;
}

bool isCommand (const PadCommand& c, int type, int slot, float fade)
{
    return c.type == type && c.slot == slot && std::abs (c.fadeSeconds - fade) < 1e-6f;
}

void pushEvent (DronePad& pad, int type, int slot, int serial)
{
    PadEvent e;
    e.type = (std::uint8_t) type;
    e.slot = slot;
    e.serial = serial;
    pad.engine.events.push (e);
}

juce::File padFolder (const testsupport::TempFolder& tmp, const char* name, std::initializer_list<const char*> notes)
{
    const auto dir = tmp.file (name);
    dir.createDirectory();
    for (auto* note : notes)
        testsupport::writeSinePad (dir.getChildFile (juce::String (note) + ".wav"), 48000.0, 48000, 1000.0, 0.5f);
    return dir;
}

// Runs the engine as the audio callback would, for `seconds`.
void run (DronePad& pad, double seconds)
{
    std::vector<float> l (512), r (512);
    for (int i = 0; i < (int) (seconds * pad.engine.sampleRate / 512.0); ++i)
        testsupport::processFed (pad.engine, l.data(), r.data(), 512, true);
}
} // namespace

TEST (DronePad, FolderStatusTexts)
{
    testsupport::TempFolder tmp;
    const auto pads = padFolder (tmp, "Pads", { "C", "G" });
    const auto all = padFolder (tmp, "Full", { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" });
    const auto empty = padFolder (tmp, "Empty", {});
    struct Case
    {
        const char* what;
        juce::File folder;
        const char* status;
    };
    const Case cases[] = {
        { "no folder", juce::File(), "Choose a drone pad folder" },
        { "missing folder", tmp.file ("Gone"), "Choose a drone pad folder" },
        { "folder without pads", empty, "No pad files (C.wav, C#.wav ...) in Empty" },
        { "two pads", pads, "Pads: Pads (missing C#, D, D#, E, F, F#, G#, A, A#, B)" },
        { "all pads", all, "Pads: Full (all 12 keys)" },
    };
    DronePad pad;
    for (const auto& c : cases)
    {
        int calls = 0;
        pad.onStatus = [&] { ++calls; };
        pad.setFolder (c.folder);
        EXPECT_EQ (pad.statusText, c.status) << c.what;
        EXPECT_GE (calls, 1) << c.what;
        EXPECT_EQ (pad.padSet.folderPath, c.folder.getFullPathName()) << c.what;
    }
}

TEST (DronePad, StartKeyChangesAndBusySlots)
{
    testsupport::TempFolder tmp;
    DronePad pad;
    pad.start();
    EXPECT_EQ (pad.statusText, "Choose a drone pad folder first");
    EXPECT_FALSE (pad.playing);
    EXPECT_TRUE (takeCommands (pad).empty());

    pad.setFolder (padFolder (tmp, "Pads", { "C", "G" }));
    pad.changeKey (3);
    int calls = 0;
    pad.onStatus = [&] { ++calls; };
    pad.start();
    EXPECT_EQ (pad.key, 0) << "a key without a file gives way to the lowest with one";
    EXPECT_TRUE (pad.playing);
    EXPECT_EQ (calls, 1);
    auto commands = takeCommands (pad);
    ASSERT_EQ (commands.size(), 2u);
    EXPECT_TRUE (isCommand (commands[0], PadCommand::PlaySlot, 0, 0.01f)) << "silent master: the key starts at once";
    EXPECT_EQ (commands[0].serial, 1);
    EXPECT_EQ (commands[0].generation, pad.slotStates[0].generation);
    EXPECT_NE (commands[0].generation, 0);
    EXPECT_TRUE (isCommand (commands[1], PadCommand::MasterStart, -1, 3.0f));
    EXPECT_EQ (pad.slotStates[0].state, Slot::Active);
    EXPECT_EQ (pad.slotStates[0].key, 0);

    pad.changeKey (3);
    EXPECT_EQ (pad.statusText, "No D#/Eb file in Pads");
    EXPECT_TRUE (pad.playing);
    EXPECT_EQ (pad.currentSlot, 0) << "the previous key keeps playing";
    EXPECT_TRUE (takeCommands (pad).empty());

    // Keys alternate between G and C until all six slots are taken.
    for (int i = 1; i < 6; ++i)
    {
        pad.changeKey (i % 2 == 1 ? 7 : 0);
        commands = takeCommands (pad);
        ASSERT_EQ (commands.size(), 1u);
        EXPECT_TRUE (isCommand (commands[0], PadCommand::PlaySlot, i, 2.0f));
        EXPECT_EQ (commands[0].serial, i + 1);
        EXPECT_EQ (pad.slotStates[i - 1].state, Slot::Releasing);
        EXPECT_EQ (pad.currentSlot, i);
    }
    pad.changeKey (0);
    EXPECT_EQ (pad.statusText, "Pad busy - try again in a moment");
    EXPECT_TRUE (takeCommands (pad).empty());
    EXPECT_EQ (pad.currentSlot, 5);
    EXPECT_EQ (pad.slotStates[5].key, 7) << "the sound does not change";

    pad.stop();
    commands = takeCommands (pad);
    ASSERT_EQ (commands.size(), 1u);
    EXPECT_TRUE (isCommand (commands[0], PadCommand::MasterStop, -1, 3.0f));
    EXPECT_FALSE (pad.playing);
}

TEST (DronePad, StartDuringAStopFade)
{
    struct Case
    {
        const char* what;
        int keyBeforeStart;
        bool newSlot;
    };
    const Case cases[] = {
        { "same key: only the master comes back", 0, false },
        { "other key: a 2 s crossfade to it", 7, true },
    };
    for (const auto& c : cases)
    {
        testsupport::TempFolder tmp;
        DronePad pad;
        pad.setFolder (padFolder (tmp, "Pads", { "C", "G" }));
        pad.start();
        pad.stop();
        takeCommands (pad);
        pad.engine.masterLevel.store (0.6f); // the audio side is half-way down
        pad.changeKey (c.keyBeforeStart);
        pad.start();
        const auto commands = takeCommands (pad);
        ASSERT_EQ (commands.size(), c.newSlot ? 2u : 1u) << c.what;
        if (c.newSlot)
        {
            EXPECT_TRUE (isCommand (commands[0], PadCommand::PlaySlot, 1, 2.0f)) << c.what;
        }
        EXPECT_TRUE (isCommand (commands.back(), PadCommand::MasterStart, -1, 3.0f)) << c.what;
        EXPECT_TRUE (pad.playing) << c.what;
    }
}

TEST (DronePad, TimerFreesSlotsOnlyForTheirOwnRelease)
{
    testsupport::TempFolder tmp;
    DronePad pad;
    pad.setFolder (padFolder (tmp, "Pads", { "C", "G" }));
    pad.start();          // slot 0, serial 1
    pad.changeKey (7);    // slot 1, serial 2; slot 0 releasing
    takeCommands (pad);

    pushEvent (pad, PadEvent::SlotReleased, 0, 99); // an older use of slot 0
    pad.timerCallback();
    EXPECT_EQ (pad.slotStates[0].state, Slot::Releasing);

    pushEvent (pad, PadEvent::SlotReleased, 0, 1);
    pushEvent (pad, PadEvent::SlotReleased, 9, 1); // no such slot
    pad.timerCallback();
    EXPECT_EQ (pad.slotStates[0].state, Slot::Free);
    EXPECT_EQ (pad.currentSlot, 1);

    pushEvent (pad, PadEvent::SlotReleased, 1, 2);
    pad.timerCallback();
    EXPECT_EQ (pad.slotStates[1].state, Slot::Free);
    EXPECT_EQ (pad.currentSlot, -1);

    // A re-prepared engine frees everything and a running drone starts again.
    pad.changeKey (0);
    takeCommands (pad);
    pad.prepare (44100.0, 256);
    pad.timerCallback();
    EXPECT_TRUE (pad.playing);
    EXPECT_EQ (pad.currentSlot, 0);
    EXPECT_EQ (pad.slotStates[0].key, 0);
    const auto commands = takeCommands (pad);
    ASSERT_EQ (commands.size(), 2u);
    EXPECT_TRUE (isCommand (commands[0], PadCommand::PlaySlot, 0, 0.01f));
    EXPECT_TRUE (isCommand (commands[1], PadCommand::MasterStart, -1, 3.0f));
    for (int s = 1; s < 6; ++s)
        EXPECT_EQ (pad.slotStates[s].state, Slot::Free);
}

// The host re-prepares, the user starts the drone, and only then does the timer
// notice the re-prepare: the start was posted to the prepared engine and stands.
TEST (DronePad, AReprepareNoticedLateKeepsALaterStart)
{
    struct Case
    {
        const char* what;
        bool keyChangeAfterPrepare; // a drone already on before the prepare changes key
    };
    const Case cases[] = {
        { "start after the prepare", false },
        { "key change after the prepare", true },
    };
    for (const auto& c : cases)
    {
        testsupport::TempFolder tmp;
        DronePad pad;
        pad.setFolder (padFolder (tmp, "Pads", { "C", "G" }));
        if (c.keyChangeAfterPrepare)
            pad.start();
        pad.prepare (48000.0, 512);
        takeCommands (pad); // the prepare dropped them
        if (c.keyChangeAfterPrepare)
            pad.changeKey (7);
        else
            pad.start();
        const int slot = pad.currentSlot;
        const int generation = pad.slotStates[slot].generation;
        auto before = takeCommands (pad);
        pad.timerCallback();
        auto after = takeCommands (pad);

        EXPECT_TRUE (pad.playing) << c.what;
        EXPECT_EQ (pad.currentSlot, slot) << c.what;
        EXPECT_EQ (pad.slotStates[slot].state, Slot::Active) << c.what;
        EXPECT_EQ (pad.slotStates[slot].generation, generation) << c.what << ": no second request";
        if (c.keyChangeAfterPrepare)
        {
            // The master start was lost to the prepare: only it is posted again.
            ASSERT_EQ (after.size(), 1u) << c.what;
            EXPECT_TRUE (isCommand (after[0], PadCommand::MasterStart, -1, 3.0f)) << c.what;
        }
        else
        {
            ASSERT_EQ (before.size(), 2u) << c.what;
            EXPECT_TRUE (after.empty()) << c.what;
        }
    }
}

// The engine finishes a stop, and the user starts again before the next timer
// tick has drained the engine's replies.
TEST (DronePad, StartBetweenTheEnginesStopAndTheNextTick)
{
    struct Case
    {
        const char* what;
        int key; // key chosen before the second start
    };
    const Case cases[] = {
        { "same key", 0 },
        { "other key", 7 },
    };
    for (const auto& c : cases)
    {
        testsupport::TempFolder tmp;
        DronePad pad;
        pad.setFolder (padFolder (tmp, "Pads", { "C", "G" }));
        pad.start();
        run (pad, 3.2);
        pad.timerCallback();
        ASSERT_EQ (pad.engine.masterLevel.load(), 1.0f) << c.what;

        pad.stop();
        run (pad, 3.1); // the engine released everything; nobody has read its replies yet
        ASSERT_EQ (pad.engine.masterLevel.load(), 0.0f) << c.what;
        pad.changeKey (c.key);
        pad.start();
        pad.timerCallback();

        ASSERT_TRUE (pad.playing) << c.what;
        ASSERT_GE (pad.currentSlot, 0) << c.what;
        const int slot = pad.currentSlot;
        EXPECT_EQ (pad.slotStates[slot].state, Slot::Active) << c.what << ": the new start keeps its slot";
        EXPECT_EQ (pad.slotStates[slot].key, c.key) << c.what;

        run (pad, 3.5);
        pad.timerCallback();
        EXPECT_EQ (pad.engine.slots[(size_t) slot].state, palisade::PadEngine::Slot::Sounding) << c.what;
        EXPECT_EQ (pad.engine.masterLevel.load(), 1.0f) << c.what << ": the start is heard";
        EXPECT_EQ (pad.currentSlot, slot) << c.what;

        // The next key must take another slot, never the one still sounding.
        pad.changeKey (c.key == 0 ? 7 : 0);
        EXPECT_NE (pad.currentSlot, slot) << c.what;
    }
}

TEST (DronePad, AFileThatFailsStopsTheDrone)
{
    testsupport::TempFolder tmp;
    const auto folder = padFolder (tmp, "Pads", { "C", "G" });
    DronePad pad;
    pad.setFolder (folder);
    folder.getChildFile ("C.wav").deleteFile(); // after the scan
    pad.start();
    ASSERT_TRUE (testsupport::waitUntil ([&] {
        return pad.engine.streams[0]->getFailedGeneration() == pad.slotStates[0].generation;
    }));
    int calls = 0;
    pad.onStatus = [&] { ++calls; };
    pad.timerCallback();
    EXPECT_EQ (pad.statusText, "Can't play C.wav: file not found");
    EXPECT_FALSE (pad.playing);
    EXPECT_EQ (pad.currentSlot, -1);
    EXPECT_EQ (pad.slotStates[0].state, Slot::Releasing);
    EXPECT_EQ (calls, 1);
    const auto commands = takeCommands (pad);
    ASSERT_EQ (commands.size(), 4u);
    EXPECT_TRUE (isCommand (commands[0], PadCommand::PlaySlot, 0, 0.01f));
    EXPECT_TRUE (isCommand (commands[1], PadCommand::MasterStart, -1, 3.0f));
    EXPECT_TRUE (isCommand (commands[2], PadCommand::StopSlot, 0, 0.01f));
    EXPECT_TRUE (isCommand (commands[3], PadCommand::MasterStop, -1, 3.0f));
}

// An MP3 that no decoder can make sense of fails as any unreadable pad does: its name and
// the reason reach the status the drone strip shows.
TEST (DronePad, ADamagedMp3TellsWhyItCannotPlay)
{
    testsupport::TempFolder tmp;
    const auto folder = tmp.file ("Pads");
    ASSERT_TRUE (folder.createDirectory());
    juce::MemoryBlock damaged;
    damaged.append ("ID3\x04\x00\x00\x00\x00\x00\x00", 10);
    juce::Random random (11);
    for (int i = 0; i < 30000; ++i)
    {
        const char b = (char) random.nextInt (256);
        damaged.append (&b, 1);
    }
    ASSERT_TRUE (folder.getChildFile ("C.mp3").replaceWithData (damaged.getData(), damaged.getSize()));
    DronePad pad;
    pad.setFolder (folder);
    pad.start();
    ASSERT_TRUE (testsupport::waitUntil ([&] {
        return pad.engine.streams[0]->getFailedGeneration() == pad.slotStates[0].generation;
    }));
    pad.timerCallback();
    EXPECT_EQ (pad.statusText, "Can't play C.mp3: not a readable audio file");
    EXPECT_FALSE (pad.playing);
}

TEST (DronePad, FolderChangeWhilePlaying)
{
    testsupport::TempFolder tmp;
    DronePad pad;
    pad.setFolder (padFolder (tmp, "Pads", { "C", "G" }));
    pad.changeKey (7);
    pad.start();
    takeCommands (pad);

    pad.setFolder (padFolder (tmp, "More", { "G" }));
    auto commands = takeCommands (pad);
    ASSERT_EQ (commands.size(), 1u);
    EXPECT_TRUE (isCommand (commands[0], PadCommand::PlaySlot, 1, 2.0f)) << "crossfade to the same key";
    EXPECT_TRUE (pad.playing);

    pad.setFolder (padFolder (tmp, "Cs", { "C" }));
    commands = takeCommands (pad);
    ASSERT_EQ (commands.size(), 1u);
    EXPECT_TRUE (isCommand (commands[0], PadCommand::MasterStop, -1, 3.0f)) << "no G here: the drone stops";
    EXPECT_FALSE (pad.playing);
    EXPECT_EQ (pad.statusText, "No G file in Cs");
}

TEST (DronePad, SettingsAreClampedWhenRead)
{
    struct Case
    {
        const char* what;
        const char* key;
        const char* volume;
        const char* low;
        const char* high;
        int expectedKey;
        float expectedVolume, expectedLow, expectedHigh;
    };
    const Case cases[] = {
        { "out of range", "14", "-100", "5", "100", 11, -60.0f, 20.0f, 500.0f },
        { "other ends", "-3", "12", "5000", "50000", 0, 6.0f, 1000.0f, 20000.0f },
        { "in range", "4", "-12.5", "150", "8000", 4, -12.5f, 150.0f, 8000.0f },
        { "absent", nullptr, nullptr, nullptr, nullptr, 0, -6.0f, 20.0f, 20000.0f },
    };
    for (const auto& c : cases)
    {
        testsupport::TempFolder tmp;
        juce::PropertiesFile settings (tmp.file ("Tavolin.settings"), {});
        if (c.key != nullptr)
        {
            settings.setValue ("padKey", c.key);
            settings.setValue ("padVolume", c.volume);
            settings.setValue ("padLowCut", c.low);
            settings.setValue ("padHighCut", c.high);
        }
        DronePad pad;
        pad.restoreSettings (tvlsettings::readPadSettings (settings), tmp.file ("data"), {});
        EXPECT_EQ (pad.key, c.expectedKey) << c.what;
        EXPECT_FLOAT_EQ (pad.volumeDb, c.expectedVolume) << c.what;
        EXPECT_FLOAT_EQ (pad.engine.gainDb.load(), c.expectedVolume) << c.what;
        EXPECT_FLOAT_EQ (pad.lowCutHz.load(), c.expectedLow) << c.what;
        EXPECT_FLOAT_EQ (pad.highCutHz.load(), c.expectedHigh) << c.what;
        EXPECT_EQ (pad.padSet.folderPath, tmp.file ("data/Drone Pads").getFullPathName()) << c.what;
        EXPECT_FALSE (pad.playing) << c.what;
    }
}

TEST (DronePad, SettingsSurviveASaveAndARestore)
{
    testsupport::TempFolder tmp;
    const auto file = tmp.file ("Tavolin.settings");
    const auto folder = padFolder (tmp, "Pads", { "C", "F" });
    juce::PropertiesFile settings (file, {});
    {
        DronePad pad;
        pad.setFolder (folder);
        pad.changeKey (5);
        pad.setVolume (-9.5f);
        pad.setHighCut (9000.0f);
        tvlsettings::writePadSettings (settings, pad.currentSettings());
        ASSERT_FALSE (settings.needsToBeSaved());
    }
    juce::PropertiesFile onDisk (file, {});
    EXPECT_EQ (onDisk.getValue ("padFolder"), folder.getFullPathName());
    EXPECT_FALSE (onDisk.containsKey ("padLowCut")) << "a cut never moved from off is not written";

    DronePad restored;
    int calls = 0;
    restored.onStatus = [&] { ++calls; };
    restored.restoreSettings (tvlsettings::readPadSettings (onDisk), tmp.file ("data"), {});
    EXPECT_EQ (restored.padSet.folderPath, folder.getFullPathName());
    EXPECT_EQ (restored.statusText, "Pads: Pads (missing C#, D, D#, E, F#, G, G#, A, A#, B)");
    EXPECT_EQ (restored.key, 5);
    EXPECT_FLOAT_EQ (restored.volumeDb, -9.5f);
    EXPECT_FLOAT_EQ (restored.engine.gainDb.load(), -9.5f);
    EXPECT_FLOAT_EQ (restored.lowCutHz.load(), 20.0f);
    EXPECT_FLOAT_EQ (restored.highCutHz.load(), 9000.0f);
    EXPECT_FALSE (restored.playing);
    EXPECT_GE (calls, 1);
}

TEST (DronePad, DefaultFolderChoice)
{
    testsupport::TempFolder tmp;
    const auto data = tmp.file ("data");
    const auto stored = padFolder (tmp, "Stored", { "C" });
    const auto storedEmpty = padFolder (tmp, "StoredEmpty", {});
    const auto first = padFolder (tmp, "First", { "D" });
    const auto second = padFolder (tmp, "Second", { "E" });
    const auto emptyCandidate = padFolder (tmp, "EmptyCandidate", {});
    const std::vector<juce::File> candidates { tmp.file ("Absent"), emptyCandidate, first, second };

    struct Case
    {
        const char* what;
        juce::String stored;
        std::vector<juce::File> candidates;
        juce::File expected;
    };
    const Case cases[] = {
        { "stored folder with pads", stored.getFullPathName(), candidates, stored },
        { "stored folder without pads falls back", storedEmpty.getFullPathName(), candidates, first },
        { "nothing qualifies: stays on the stored folder", storedEmpty.getFullPathName(), { emptyCandidate }, storedEmpty },
        { "stored folder missing", tmp.file ("Gone").getFullPathName(), { emptyCandidate }, data.getChildFile ("Drone Pads") },
        { "nothing stored", "", {}, data.getChildFile ("Drone Pads") },
        { "relative path is no folder", "Stored", {}, data.getChildFile ("Drone Pads") },
    };
    for (const auto& c : cases)
        EXPECT_EQ (DronePad::chooseFolder (c.stored, data, c.candidates), c.expected) << c.what;

    const auto defaults = DronePad::defaultFolderCandidates (data);
    ASSERT_EQ (defaults.size(), 3u);
    EXPECT_EQ (defaults[0], data.getChildFile ("Drone Pads"));
}

// Pads that appear while the instrument runs, in the default folder or the restored
// one, are found when the drone is asked to play, without choosing a folder again.
TEST (DronePad, PadsMadeAfterTheRestoreAreFoundWhenTheDroneStarts)
{
    struct Case
    {
        const char* what;
        const char* stored;   // under the temporary folder; nullptr: nothing stored
        const char* madeLater; // the folder filled after the restore
    };
    const Case cases[] = {
        { "the default folder made later", nullptr, "data/Drone Pads" },
        { "a default candidate made later", nullptr, "Elsewhere/Pads" },
        { "the restored folder filled later", "Mine", "Mine" },
    };
    for (const auto& c : cases)
    {
        testsupport::TempFolder tmp;
        if (c.stored != nullptr)
            tmp.file (c.stored).createDirectory();
        palisade::PadSettings stored;
        stored.folder = c.stored != nullptr ? tmp.file (c.stored).getFullPathName() : juce::String();
        DronePad pad;
        pad.restoreSettings (stored, tmp.file ("data"), { tmp.file ("data/Drone Pads"), tmp.file ("Elsewhere/Pads") });
        ASSERT_EQ (pad.padSet.getNumKeys(), 0) << c.what;

        tmp.file (c.madeLater).createDirectory();
        ASSERT_TRUE (testsupport::writeSinePad (tmp.file (c.madeLater).getChildFile ("D.wav"), 48000.0, 48000, 1000.0, 0.5f)) << c.what;
        pad.start();
        EXPECT_TRUE (pad.playing) << c.what;
        EXPECT_EQ (pad.padSet.folderPath, tmp.file (c.madeLater).getFullPathName()) << c.what;
        EXPECT_EQ (pad.key, 2) << c.what;
        EXPECT_NE (pad.statusText, "Choose a drone pad folder first") << c.what;
    }
}

TEST (DronePad, APadLoopsOverItsLengthLessATwoSecondSeam)
{
    // A pad file plays in a loop whose seam crossfades its last two seconds into its
    // first, so the loop lasts the file's length less two seconds: a mark in the middle
    // of a 9 s file comes round every 7 s, wherever the pad happens to start.
    constexpr double kRate = 8000.0;
    constexpr int kFrames = 9 * 8000;
    constexpr int kMarkAt = kFrames / 2, kMarkLength = 400;
    testsupport::TempFolder tmp;
    const auto dir = tmp.file ("Pads");
    dir.createDirectory();
    ASSERT_TRUE (testsupport::writePadFile (dir.getChildFile ("C.wav"), kRate, 1, kFrames, [] (int, int frame) {
        const bool mark = frame >= kMarkAt && frame < kMarkAt + kMarkLength;
        return mark ? (float) (0.8 * std::sin (2.0 * 3.14159265358979323846 * 500.0 * frame / kRate)) : 0.0f;
    }));

    DronePad pad;
    pad.prepare (kRate, 512);
    pad.setFolder (dir);
    pad.start();
    ASSERT_TRUE (pad.playing);
    // 3.5 s for the start's fade to end, then long enough to hear the mark twice.
    const int settled = (int) (3.5 * kRate), total = settled + 2 * (kFrames - 2 * 8000) + 2 * kMarkLength;
    std::vector<float> out;
    std::vector<float> l (512), r (512);
    while ((int) out.size() < total)
    {
        testsupport::processFed (pad.engine, l.data(), r.data(), 512, true);
        out.insert (out.end(), l.begin(), l.end());
    }
    float peak = 0.0f;
    for (size_t i = (size_t) settled; i < out.size(); ++i)
        peak = std::max (peak, std::abs (out[i]));
    ASSERT_GT (peak, 0.1f);
    std::vector<int> marks; // the first loud sample of each mark heard whole
    for (int i = settled - 2 * kMarkLength, lastLoud = -kFrames; i < (int) out.size(); ++i)
        if (std::abs (out[(size_t) i]) > 0.3f * peak)
        {
            if (i - lastLoud > 2 * kMarkLength && i >= settled)
                marks.push_back (i);
            lastLoud = i;
        }
    ASSERT_GE (marks.size(), 2u);
    for (size_t m = 1; m < marks.size(); ++m)
        EXPECT_NEAR (marks[m] - marks[m - 1], kFrames - 2 * 8000, 2) << "mark " << m;
}

// A pad added to the folder while the instrument runs plays once its key is chosen, while
// the drone plays and when it starts on that key; the key that sounds plays on meanwhile.
TEST (DronePad, APadAddedWhileRunningPlaysOnceItsKeyIsChosen)
{
    for (const bool playing : { true, false })
    {
        const char* what = playing ? "chosen while the drone plays" : "chosen, then the drone started";
        testsupport::TempFolder tmp;
        const auto dir = padFolder (tmp, "Pads", { "C", "D" });
        DronePad pad;
        pad.setFolder (dir);
        if (playing)
        {
            pad.start();
            ASSERT_TRUE (pad.playing) << what;
        }
        takeCommands (pad);

        ASSERT_TRUE (testsupport::writeSinePad (dir.getChildFile ("E.wav"), 48000.0, 48000, 1000.0, 0.5f)) << what;
        pad.changeKey (4);
        if (! playing)
            pad.start();
        EXPECT_TRUE (pad.playing) << what;
        EXPECT_EQ (pad.key, 4) << what;
        ASSERT_GE (pad.currentSlot, 0) << what;
        EXPECT_EQ (pad.slotStates[pad.currentSlot].key, 4) << what << ": E plays";
        EXPECT_EQ (pad.padSet.files[4], dir.getChildFile ("E.wav").getFullPathName()) << what;
        EXPECT_EQ (pad.statusText, "Pads: Pads (missing C#, D#, F, F#, G, G#, A, A#, B)") << what;
        const auto commands = takeCommands (pad);
        ASSERT_FALSE (commands.empty()) << what;
        EXPECT_EQ (commands[0].type, PadCommand::PlaySlot) << what;
    }
}

// The drone asked to play with no pads looks at the stored and default folders again; a
// default that holds no pads either does not replace the folder stored (one on a stick
// that is away, say), so the setting keeps it.
TEST (DronePad, AStartWithoutPadsKeepsTheStoredFolderWhenNoDefaultHoldsAny)
{
    testsupport::TempFolder tmp;
    const auto stick = padFolder (tmp, "Stick/Pads", {});
    tmp.file ("data/Drone Pads").createDirectory();
    palisade::PadSettings stored;
    stored.folder = stick.getFullPathName();
    DronePad pad;
    pad.restoreSettings (stored, tmp.file ("data"), { tmp.file ("data/Drone Pads") });
    ASSERT_EQ (pad.padSet.folderPath, stick.getFullPathName());

    ASSERT_TRUE (tmp.file ("Stick").deleteRecursively()); // the stick taken away
    pad.start();
    EXPECT_FALSE (pad.playing);
    EXPECT_EQ (pad.statusText, "Choose a drone pad folder first");
    EXPECT_EQ (pad.currentSettings().folder, stick.getFullPathName());
}

// A stored folder that another stands in for at the restore (one on a stick that is away,
// or one without pads while a default holds some) stays the folder the settings keep,
// whatever the drone does meanwhile, until a folder is chosen; a start looks at it again,
// so a stick plugged back in plays.
TEST (DronePad, AStoredFolderADefaultStandsInForIsKeptUntilAnotherIsChosen)
{
    struct Case
    {
        const char* what;
        bool storedThere;      // the stored folder is there, without pads
        bool defaultHasPads;   // the default folder holds pads
    };
    const Case cases[] = {
        { "a stick that is away", false, false },
        { "a folder without pads, a default with some", true, true },
    };
    for (const auto& c : cases)
    {
        testsupport::TempFolder tmp;
        const auto stick = tmp.file ("Stick/Pads");
        if (c.storedThere)
            stick.createDirectory();
        const auto fallback = padFolder (tmp, "data/Drone Pads", {});
        if (c.defaultHasPads)
            ASSERT_TRUE (testsupport::writeSinePad (fallback.getChildFile ("E.wav"), 48000.0, 48000, 1000.0, 0.5f)) << c.what;
        palisade::PadSettings stored;
        stored.folder = stick.getFullPathName();
        DronePad pad;
        pad.restoreSettings (stored, tmp.file ("data"), { fallback });
        EXPECT_EQ (pad.padSet.folderPath, fallback.getFullPathName()) << c.what << ": a default stands in";
        EXPECT_EQ (pad.currentSettings().folder, stick.getFullPathName()) << c.what;
        pad.changeKey (4);
        pad.start();
        EXPECT_EQ (pad.playing, c.defaultHasPads) << c.what;
        EXPECT_EQ (pad.currentSettings().folder, stick.getFullPathName()) << c.what;

        if (! c.defaultHasPads)
        {
            // The stick plugged back in.
            padFolder (tmp, "Stick/Pads", { "E" });
            pad.start();
            EXPECT_TRUE (pad.playing) << c.what;
            EXPECT_EQ (pad.padSet.folderPath, stick.getFullPathName()) << c.what << ": its pads play";
        }
        const auto chosen = padFolder (tmp, "Chosen", { "C" });
        pad.setFolder (chosen);
        EXPECT_EQ (pad.currentSettings().folder, chosen.getFullPathName()) << c.what;
    }

    // A relative path names no folder: the folder in use is the one kept.
    testsupport::TempFolder tmp;
    palisade::PadSettings stored;
    stored.folder = "Stick/Pads";
    DronePad pad;
    pad.restoreSettings (stored, tmp.file ("data"), {});
    EXPECT_EQ (pad.currentSettings().folder, tmp.file ("data/Drone Pads").getFullPathName());
}
