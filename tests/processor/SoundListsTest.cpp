// The lists of pianos and samples: kept while the sound folders stay as they were, walked
// again on their own thread when anything they were made from changes.
#include <gtest/gtest.h>

#include "processor/SettingsFile.h"
#include "processor/SoundLists.h"
#include "processor/UserFolder.h"
#include "ProcessorRig.h"
#include "support/TempHome.h"
#include "support/ZipWriter.h"
#include "FoundFiles.h"
#include "HeldWalk.h"
#include "ListLooks.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <time.h>

namespace
{
using foundfiles::age;
using foundfiles::dateInTheFuture;
using foundfiles::fileNames;
using foundfiles::touch;
using soundlisttest::HeldWalk;
using soundlisttest::Releases;

void ageTree (const juce::File& folder)
{
    age (folder);
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
        age (f);
}

bool waitForWalks (const CorradoProcessor& p, unsigned count)
{
    for (int i = 0; i < 5000 && p.soundWalks() < count; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    return p.soundWalks() >= count;
}

bool pianosShow (const CorradoProcessor& p, bool waits, const juce::StringArray& names)
{
    return processortest::soundsListed (p, true, waits, names);
}
} // namespace

// A second look at unchanged folders walks nothing; each kind of change is seen by the
// finders once the walk thread has checked and walked.
TEST (SoundLists, ListsAreKeptUntilWhatTheyWereMadeFromChanges)
{
    struct Case
    {
        const char* what;
        std::function<void (const juce::File& lib, CorradoProcessor&)> change;
        juce::StringArray after;
    };
    const Case cases[] = {
        { "nothing changes", [] (const juce::File&, CorradoProcessor&) {}, { "Felt.npno", "Grand.npno", "Rhodes.npno" } },
        { "a piano added deep below", [] (const juce::File& lib, CorradoProcessor&) { touch (lib.getChildFile ("a/b/Clav.npno")); },
          { "Clav.npno", "Felt.npno", "Grand.npno", "Rhodes.npno" } },
        { "a piano removed", [] (const juce::File& lib, CorradoProcessor&) { lib.getChildFile ("a/Felt.npno").deleteFile(); },
          { "Grand.npno", "Rhodes.npno" } },
        { "a piano renamed", [] (const juce::File& lib, CorradoProcessor&) { lib.getChildFile ("a/Felt.npno").moveFileTo (lib.getChildFile ("a/Upright.npno")); },
          { "Grand.npno", "Rhodes.npno", "Upright.npno" } },
        { "a bundle rewritten in place", [] (const juce::File& lib, CorradoProcessor&)
          {
              testsupport::ZipWriter zip;
              zip.add ("Wurli.npno", testsupport::ZipWriter::bytes ("ab"));
              zip.writeTo (lib.getChildFile ("Keys.nsbundle"));
          },
          { "Felt.npno", "Grand.npno", "Wurli.npno" } },
        { "a sound folder removed from the settings", [] (const juce::File&, CorradoProcessor& p)
          { p.settings->setValue ("soundFolders", ""); },
          { "Grand.npno" } },
    };
    for (const auto& c : cases)
    {
        processortest::Rig rig (48000.0, 512, false);
        auto& p = *rig.p;
        ASSERT_TRUE (waitForWalks (p, 2)) << "the walks of both lists the processor asks for ahead";
        testsupport::TempFolder lib;
        touch (tvlpaths::userFolder().getChildFile ("Pianos/Grand.npno"));
        touch (lib.file ("a/Felt.npno"));
        lib.file ("a/b").createDirectory();
        testsupport::ZipWriter zip;
        zip.add ("Rhodes.npno", testsupport::ZipWriter::bytes ("a"));
        ASSERT_TRUE (zip.writeTo (lib.file ("Keys.nsbundle")));
        p.addSoundFolder (lib.folder());
        ageTree (tvlpaths::userFolder());
        ageTree (lib.folder());

        ASSERT_EQ (fileNames (p.findPianos()), juce::StringArray ({ "Felt.npno", "Grand.npno", "Rhodes.npno" })) << c.what;
        const auto walks = p.soundWalks();
        EXPECT_EQ (fileNames (p.findPianos()), juce::StringArray ({ "Felt.npno", "Grand.npno", "Rhodes.npno" })) << c.what;
        EXPECT_EQ (p.soundWalks(), walks) << c.what << ": an unchanged library is not walked again";

        c.change (lib.folder(), p);
        EXPECT_TRUE (pianosShow (p, true, c.after)) << c.what << ": " << fileNames (p.findPianos()).joinIntoString (", ");
    }
}

// Without waiting, the list of the last walk comes back at once while the walk that a
// change starts is under way (held here), and the new list when it ends.
TEST (SoundLists, WithoutWaitingTheLastListStandsUntilTheWalkEnds)
{
    processortest::Rig rig (48000.0, 512, false);
    auto& p = *rig.p;
    HeldWalk held;
    held.body = [] (SoundLists::Kind kind, const juce::Array<juce::File>& folders, const soundfolders::WalkRecord& record)
    {
        return soundfolders::findSounds (folders, kind == SoundLists::pianos ? soundfolders::pianoExtensions
                                                                             : soundfolders::sampleExtensions, record);
    };
    held.release();
    p.soundLists = std::make_unique<SoundLists> (held.walk());
    const Releases releases { held };
    const auto pianos = tvlpaths::userFolder().getChildFile ("Pianos");
    touch (pianos.getChildFile ("Grand.npno"));
    ASSERT_TRUE (pianosShow (p, true, { "Grand.npno" }));

    held.hold();
    touch (pianos.getChildFile ("Felt.npno"));
    for (int look = 0; look < 3; ++look)
        EXPECT_EQ (fileNames (p.knownPianos()), juce::StringArray ({ "Grand.npno" })) << "the last list, at once";
    held.release();
    EXPECT_TRUE (pianosShow (p, false, { "Felt.npno", "Grand.npno" }));
}

// A change costs the walk that sees it. The finders, which the window calls, never wait for
// the clock's ticks to pass (seconds of a held window after every change), and the looks
// after them walk nothing more: the folder changed, walked within a tick of its change,
// had its names compared until then.
TEST (SoundLists, AChangeCostsOneWalkAndTheLooksAfterItsTickNone)
{
    processortest::Rig rig (48000.0, 512, false);
    auto& p = *rig.p;
    ASSERT_TRUE (waitForWalks (p, 2));
    const auto walks = p.soundWalks();
    const auto changed = juce::Time::getMillisecondCounterHiRes();
    // Made in one step, so that no check sees it half made.
    ASSERT_TRUE (testsupport::makeEmptyFile (tvlpaths::userFolder().getChildFile ("Pianos/Grand.npno")));
    ASSERT_TRUE (pianosShow (p, true, { "Grand.npno" }));
    EXPECT_EQ (p.soundWalks(), walks + 1) << "the walk the change asked for";

    const auto tickMs = (double) (SoundLists::twoSecondTickNs + SoundLists::clockSlackNs) / 1.0e6;
    while (juce::Time::getMillisecondCounterHiRes() - changed <= tickMs + 50.0)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    const auto folders = p.getSoundFolders();
    for (int look = 0; look < 3; ++look)
    {
        ASSERT_TRUE (soundlisttest::checkedAfterNow (*p.soundLists, folders));
        EXPECT_EQ (p.findPianos().size(), 1);
        EXPECT_EQ (p.knownPianos().size(), 1);
    }
    EXPECT_EQ (p.soundWalks(), walks + 1) << "walked no more";
}

// Everyone who asks while a walk of the same folders is under way (the processor ahead of
// the window, the screens, the first-piano timer) is answered by that one walk.
TEST (SoundLists, AskingDuringAWalkOfTheSameFoldersWalksNoMore)
{
    HeldWalk held;
    SoundLists lists (held.walk());
    const Releases releases { held };
    const juce::Array<juce::File> folders { juce::File ("/Library/Pianos") };
    juce::Array<juce::File> out;
    EXPECT_FALSE (lists.get (SoundLists::pianos, folders, 0, out)) << "asked ahead";
    ASSERT_TRUE (held.waitStarted (1));

    EXPECT_FALSE (lists.get (SoundLists::pianos, folders, 0, out)) << "a screen, without waiting";
    std::vector<std::future<bool>> waiting;
    for (const int waitMs : { -1, -1, 5000 })
        waiting.push_back (std::async (std::launch::async, [&lists, &folders, waitMs]
        {
            juce::Array<juce::File> mine;
            return lists.get (SoundLists::pianos, folders, waitMs, mine) && mine.size() == 1;
        }));
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    held.release();
    for (auto& w : waiting)
        EXPECT_TRUE (w.get());
    // A walk of the other kind, asked for last, ends after any walk still queued.
    EXPECT_TRUE (lists.get (SoundLists::samples, folders, -1, out));
    EXPECT_EQ (held.calls[SoundLists::pianos], 1);
}

// Callers waiting for different folders of one kind are each answered with a list of
// their own folders, however their requests follow one another.
TEST (SoundLists, EveryWaitingCallerIsAnsweredForItsOwnFolders)
{
    HeldWalk held;
    SoundLists lists (held.walk());
    const Releases releases { held };
    const auto ask = [&lists] (const char* folder)
    {
        return std::async (std::launch::async, [&lists, folder]
        {
            juce::Array<juce::File> mine;
            const bool answered = lists.get (SoundLists::pianos, { juce::File (folder) }, 5000, mine);
            return answered && mine.size() == 1 && mine[0] == juce::File (folder).getChildFile ("Sound.npno");
        });
    };
    auto a = ask ("/A");
    ASSERT_TRUE (held.waitStarted (1));
    auto b = ask ("/B");
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    auto c = ask ("/C");
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    held.release();
    EXPECT_TRUE (a.get());
    EXPECT_TRUE (b.get());
    EXPECT_TRUE (c.get());
}

// Two different folder lists never stand for one another, whatever their paths hold.
TEST (SoundLists, TwoFolderListsNeverShareAList)
{
    HeldWalk held;
    held.release();
    SoundLists lists (held.walk());
    juce::Array<juce::File> out;
    ASSERT_TRUE (lists.get (SoundLists::pianos, { juce::File ("/x/a"), juce::File ("/x/b") }, -1, out));
    EXPECT_EQ (out.size(), 2);
    ASSERT_TRUE (lists.get (SoundLists::pianos, { juce::File ("/x/a\n/x/b") }, -1, out));
    ASSERT_EQ (out.size(), 1);
    EXPECT_EQ (out[0].getFullPathName(), "/x/a\n/x/b/Sound.npno");
}

// A folder dated in the future (another machine's clock) cannot be placed by the clock:
// the looks that wait walk it once, and a sound added under the date it keeps is seen.
TEST (SoundLists, AFolderDatedInTheFutureIsWalkedOnceAndItsChangesSeen)
{
    testsupport::TempFolder lib;
    touch (lib.file ("Grand.npno"));
    ASSERT_TRUE (dateInTheFuture (lib.folder()));

    SoundLists lists;
    juce::Array<juce::File> out;
    for (int look = 0; look < 5; ++look)
    {
        ASSERT_TRUE (lists.get (SoundLists::pianos, { lib.folder() }, -1, out));
        EXPECT_EQ (fileNames (out), juce::StringArray ({ "Grand.npno" }));
    }
    EXPECT_EQ (lists.walksFinished(), 1u);

    touch (lib.file ("Felt.npno"));
    ASSERT_TRUE (dateInTheFuture (lib.folder()));
    EXPECT_TRUE (soundlisttest::lookUntil (lists, { lib.folder() }, true, { "Felt.npno", "Grand.npno" }));
}

// Changes that leave every modification time as it was still reach the lists: a folder's
// permissions, and the target of a link that was not there (a drive mounted later).
TEST (SoundLists, ChangesThatMoveNoModificationTimeAreSeen)
{
    struct Case
    {
        const char* what;
        std::function<void (const juce::File& lib, const juce::File& elsewhere)> before, change;
    };
    const Case cases[] = {
        { "a folder made readable",
          [] (const juce::File& lib, const juce::File&)
          {
              touch (lib.getChildFile ("Locked/Grand.npno"));
              ::chmod (lib.getChildFile ("Locked").getFullPathName().toRawUTF8(), 0);
          },
          [] (const juce::File& lib, const juce::File&) { ::chmod (lib.getChildFile ("Locked").getFullPathName().toRawUTF8(), 0755); } },
        { "a link to a folder that appears later",
          [] (const juce::File& lib, const juce::File& elsewhere)
          { elsewhere.getChildFile ("Drive").createSymbolicLink (lib.getChildFile ("Drive"), true); },
          [] (const juce::File&, const juce::File& elsewhere) { touch (elsewhere.getChildFile ("Drive/Grand.npno")); } },
        { "a link to a piano that appears later",
          [] (const juce::File& lib, const juce::File& elsewhere)
          { elsewhere.getChildFile ("Grand.npno").createSymbolicLink (lib.getChildFile ("Grand.npno"), true); },
          [] (const juce::File&, const juce::File& elsewhere) { touch (elsewhere.getChildFile ("Grand.npno")); } },
    };
    for (const auto& c : cases)
    {
        testsupport::TempFolder lib, elsewhere;
        touch (lib.file ("Felt.npno"));
        c.before (lib.folder(), elsewhere.folder());
        SoundLists lists;
        juce::Array<juce::File> out;
        ASSERT_TRUE (lists.get (SoundLists::pianos, { lib.folder() }, -1, out)) << c.what;
        const auto walks = lists.walksFinished();

        c.change (lib.folder(), elsewhere.folder());
        ASSERT_TRUE (soundlisttest::checkedAfterNow (lists, { lib.folder() })) << c.what;
        EXPECT_EQ (lists.walksFinished(), walks + 1) << c.what << ": walked again";
        ASSERT_TRUE (lists.get (SoundLists::pianos, { lib.folder() }, -1, out)) << c.what;
        EXPECT_EQ (fileNames (out), juce::StringArray ({ "Felt.npno", "Grand.npno" })) << c.what;
    }
}

// Destroying the lists while a walk is under way ends it there, in either part of the
// walk: the entries of a folder (one of 50,000, the most a walk looks at) and the bundles
// (600 of 500 entries, each listed in turn). The walk is held inside that part until the
// lists are being destroyed, and then ends with what it had found.
TEST (SoundLists, DestroyingTheListsEndsAWalkUnderWay)
{
    testsupport::TempFolder lib;
    for (int d = 0; d < 40; ++d)
        for (int i = 0; i < 50; ++i)
            touch (lib.file ("d" + juce::String (d) + "/p" + juce::String (i) + ".npno"));

    // One sound folder of 50,000 entries (the most a walk looks at).
    testsupport::TempFolder large;
    for (int d = 0; d < 50; ++d)
    {
        ASSERT_TRUE (large.file ("d" + juce::String (d)).createDirectory());
        for (int i = 0; i < 1000; ++i)
        {
            ASSERT_TRUE (testsupport::makeEmptyFile (large.file ("d" + juce::String (d) + "/p" + juce::String (i) + ".npno")));
        }
    }
    // 600 names of one bundle of 500 entries, each listed in turn.
    testsupport::TempFolder bundleFolder;
    testsupport::ZipWriter zip;
    for (int e = 0; e < 500; ++e)
        zip.add ("Pianos/Piano " + std::to_string (e) + ".npno", testsupport::ZipWriter::bytes ("a"));
    const auto& bundles = bundleFolder.folder();
    ASSERT_TRUE (zip.writeTo (bundles.getChildFile ("0.nsbundle")));
    for (int b = 1; b < 600; ++b)
        ASSERT_EQ (::link (bundles.getChildFile ("0.nsbundle").getFullPathName().toRawUTF8(),
                           bundles.getChildFile (juce::String (b) + ".nsbundle").getFullPathName().toRawUTF8()), 0);

    struct Case
    {
        const char* what;
        juce::Array<juce::File> folders;
        int heldAt;     // the walk's question whether to stop at which it is held
        int whole;      // what the whole walk finds
    };
    const Case cases[] = {
        { "a folder of 50,000 entries", { large.folder() }, 1000, 50000 },
        // 600 questions in the folder of bundles, then one before each bundle.
        { "600 bundles of 500 entries", { bundles }, 610, 500 },
    };
    for (const auto& c : cases)
    {
        std::atomic<int> asked { 0 }, found { -1 };
        std::atomic<bool> held { false };
        SoundLists::Seams seams;
        seams.walk = [&] (SoundLists::Kind, const juce::Array<juce::File>& folders, const soundfolders::WalkRecord& record)
        {
            auto mine = record;
            mine.stop = [&, stop = record.stop]
            {
                if (++asked == c.heldAt)
                {
                    held = true;
                    while (! stop())
                        std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }
                return stop();
            };
            auto sounds = soundfolders::findSounds (folders, soundfolders::pianoExtensions, mine);
            found = sounds.size();
            return sounds;
        };
        {
            SoundLists lists (seams);
            juce::Array<juce::File> out;
            lists.get (SoundLists::pianos, c.folders, 0, out);
            for (int i = 0; i < 60000 && ! held; ++i)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            ASSERT_TRUE (held) << c.what;
        }
        EXPECT_GE (found.load(), 0) << c.what << ": the walk returned";
        EXPECT_LT (found.load(), c.whole) << c.what << ": it ended where it was asked to";
    }

    SoundLists lists;
    juce::Array<juce::File> out;
    ASSERT_TRUE (lists.get (SoundLists::pianos, { lib.folder() }, -1, out));
    EXPECT_EQ (out.size(), 2000);
}
