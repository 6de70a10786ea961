// The sound lists at their edges: a folder at the entry bound, folder lists whose paths
// run together, callers that come while a walk is under way, walks that disagree.
#include <gtest/gtest.h>

#include "files/FolderWalk.h"
#include "processor/SoundFolders.h"
#include "processor/SoundLists.h"
#include "support/TempHome.h"
#include "support/ZipWriter.h"
#include "FoundFiles.h"
#include "HeldWalk.h"
#include "ListLooks.h"
#include "StampedVolume.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>

namespace
{
using foundfiles::age;
using foundfiles::fileNames;
using foundfiles::touch;
using soundlisttest::HeldWalk;
using soundlisttest::Releases;
using testsupport::makeEmptyFile;

// A call of get on a thread of its own, which notes its thread so the test can tell
// when the call waits.
struct Caller
{
    std::atomic<pid_t> thread { 0 };
    juce::Array<juce::File> out;
    std::future<bool> answered;

    Caller (SoundLists& lists, SoundLists::Kind kind, juce::Array<juce::File> folders, int waitMs)
    {
        answered = std::async (std::launch::async, [this, &lists, kind, folders, waitMs]
        {
            thread = ::gettid();
            return lists.get (kind, folders, waitMs, out);
        });
    }

    // True once the call sleeps, waiting for a walk (nothing else it does sleeps while
    // no other thread holds the lists).
    bool waitsForAWalk()
    {
        for (int i = 0; i < 10000; ++i)
        {
            if (const auto tid = thread.load(); tid != 0)
            {
                std::ifstream stat ("/proc/self/task/" + std::to_string (tid) + "/stat");
                std::string line;
                std::getline (stat, line);
                const auto end = line.rfind (')');
                if (end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S')
                    return true;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        return false;
    }
};

constexpr juce::int64 secondNs = 1000000000, msNs = 1000000;
// A date on an even second (2026), for volumes whose clocks the tests set.
constexpr juce::int64 evenSecondNs = (juce::int64) 1767225600 * secondNs;
} // namespace

// The entry bound counts what a walk may look at: a folder of exactly that many entries is
// looked at whole and is not told as cut short; one entry more is.
TEST (SoundListGuards, AFolderOfExactlyTheEntryBoundIsListedWholeAndOneMoreIsCutShort)
{
    testsupport::TempFolder lib;
    const int bound = (int) folderwalk::defaultMaxEntries;
    for (int i = 0; i < bound; ++i)
        ASSERT_TRUE (makeEmptyFile (lib.file ("p" + juce::String (i) + ".npno")));

    // The clocks stand still, so that the folder's stamp, new after the file added below,
    // stays within the tick of the walk that follows however slowly it comes: only what a
    // check reads decides whether a look walks.
    soundlisttest::StampedVolume volume (1, 0, evenSecondNs + 123456);
    SoundLists lists (volume.seams());
    juce::Array<juce::File> out;
    ASSERT_TRUE (lists.get (SoundLists::pianos, { lib.folder() }, -1, out));
    EXPECT_EQ (out.size(), bound) << "every entry of a folder at the bound";
    EXPECT_TRUE (lists.takeCutShort().isEmpty()) << "a folder at the bound is whole";

    ASSERT_TRUE (makeEmptyFile (lib.file ("one more.npno")));
    volume.changed (lib.folder());
    const auto before = lists.walksFinished();
    ASSERT_TRUE (soundlisttest::checkedAfterNow (lists, { lib.folder() }));
    ASSERT_GT (lists.walksFinished(), before) << "the change is seen";
    ASSERT_TRUE (lists.get (SoundLists::pianos, { lib.folder() }, -1, out));
    EXPECT_EQ (out.size(), bound) << "the walk stops at the bound";
    const auto cutShort = lists.takeCutShort();
    ASSERT_EQ (cutShort.size(), 1);
    EXPECT_EQ (cutShort[0], lib.folder());

    // What a walk cut short read of the folder's names is not all of them: nothing it
    // read is taken for a change.
    const auto walks = lists.walksFinished();
    for (int look = 0; look < 3; ++look)
        ASSERT_TRUE (soundlisttest::checkedAfterNow (lists, { lib.folder() }));
    EXPECT_EQ (lists.walksFinished(), walks);
}

// Folder lists whose paths, put one after another, spell the same text are other folders,
// in whichever order they are asked for.
TEST (SoundListGuards, FolderListsWhosePathsRunTogetherNeverShareAList)
{
    const juce::Array<juce::File> two { juce::File ("/x/a"), juce::File ("/x/b") };
    const juce::Array<juce::File> one { juce::File ("/x/a/x/b") };
    struct Case
    {
        const char* what;
        juce::Array<juce::File> first, second;
    };
    const Case cases[] = {
        { "two folders, then one", two, one },
        { "one folder, then two", one, two },
    };
    for (const auto& c : cases)
    {
        HeldWalk held;
        held.release();
        SoundLists lists (held.walk());
        for (const auto* folders : { &c.first, &c.second })
        {
            juce::Array<juce::File> out;
            ASSERT_TRUE (lists.get (SoundLists::pianos, *folders, -1, out)) << c.what;
            ASSERT_EQ (out.size(), folders->size()) << c.what;
            for (int i = 0; i < out.size(); ++i)
                EXPECT_EQ (out[i], (*folders)[i].getChildFile ("Sound.npno")) << c.what;
        }
        EXPECT_EQ (held.calls[SoundLists::pianos], 2) << c.what;
    }
}

// A caller that joins a walk under way is answered by it only if nothing that walk saw
// changed by its end: a sound added meanwhile is in the list the caller gets.
TEST (SoundListGuards, ACallerJoiningAWalkUnderWayGetsTheSoundAddedMeanwhile)
{
    testsupport::TempFolder lib;
    touch (lib.file ("Grand.npno"));
    age (lib.file ("Grand.npno"));
    age (lib.folder());

    HeldWalk held;
    held.body = [] (SoundLists::Kind, const juce::Array<juce::File>& folders, const soundfolders::WalkRecord& record)
    {
        return soundfolders::findSounds (folders, soundfolders::pianoExtensions, record);
    };
    SoundLists lists (held.walk());
    const Releases releases { held };
    juce::Array<juce::File> out;
    EXPECT_FALSE (lists.get (SoundLists::pianos, { lib.folder() }, 0, out)) << "asked ahead";
    ASSERT_TRUE (held.waitStarted (1)) << "the walk has looked at the folder";

    touch (lib.file ("Felt.npno"));
    Caller joiner (lists, SoundLists::pianos, { lib.folder() }, 10000);
    ASSERT_TRUE (joiner.waitsForAWalk());
    held.release();
    ASSERT_TRUE (joiner.answered.get());
    EXPECT_EQ (fileNames (joiner.out), juce::StringArray ({ "Felt.npno", "Grand.npno" }));
    EXPECT_EQ (held.calls[SoundLists::pianos], 2) << "walked again for the joiner";
}

// A walk of the pianos answers no caller that wants the samples of the same folders: that
// caller is answered by a walk of the samples, whether the pianos walk is under way or
// still waits behind another walk, even when the pianos are asked for again after the
// samples (so that the pianos walk answers a request newer than theirs).
TEST (SoundListGuards, ASamplesRequestDuringAPianosWalkOfTheSameFoldersIsAnswered)
{
    const juce::Array<juce::File> folders { juce::File ("/Library/Sounds") };
    const juce::Array<juce::File> other { juce::File ("/Library/Other") };
    struct Case
    {
        const char* what;
        bool pianosQueued;     // the pianos walk of the folders waits behind one of other folders
        bool pianosAskedAgain; // after the samples, without waiting
    };
    const Case cases[] = {
        { "the pianos walk under way", false, false },
        { "the pianos walk waiting its turn", true, false },
        { "the pianos walk waiting its turn, asked for again", true, true },
    };
    for (const auto& c : cases)
    {
        HeldWalk held;
        SoundLists lists (held.walk());
        const Releases releases { held };
        juce::Array<juce::File> out;
        lists.get (SoundLists::pianos, c.pianosQueued ? other : folders, 0, out);
        ASSERT_TRUE (held.waitStarted (1)) << c.what;
        std::unique_ptr<Caller> pianos;
        if (c.pianosQueued)
        {
            pianos = std::make_unique<Caller> (lists, SoundLists::pianos, folders, 10000);
            ASSERT_TRUE (pianos->waitsForAWalk()) << c.what;
        }
        Caller samples (lists, SoundLists::samples, folders, 10000);
        ASSERT_TRUE (samples.waitsForAWalk()) << c.what;
        if (c.pianosAskedAgain)
        {
            EXPECT_FALSE (lists.get (SoundLists::pianos, folders, 0, out)) << c.what;
        }
        held.release();

        ASSERT_TRUE (samples.answered.get()) << c.what;
        EXPECT_EQ (samples.out, juce::Array<juce::File> { folders[0].getChildFile ("Sound.nsmp") }) << c.what;
        if (pianos != nullptr)
        {
            ASSERT_TRUE (pianos->answered.get()) << c.what;
            EXPECT_EQ (pianos->out, juce::Array<juce::File> { folders[0].getChildFile ("Sound.npno") }) << c.what;
        }
        EXPECT_EQ (held.calls[SoundLists::samples], 1) << c.what;
    }
}

// A list that a check found out of date is no longer current to a look that does not
// wait: it gets the last list, told that it is not current, until the walk the check
// asked for ends.
TEST (SoundListGuards, AListACheckFoundOutOfDateIsNotCurrentToALookThatDoesNotWait)
{
    testsupport::TempFolder lib;
    touch (lib.file ("Grand.npno"));
    HeldWalk held;
    held.body = [] (SoundLists::Kind, const juce::Array<juce::File>& folders, const soundfolders::WalkRecord& record)
    {
        return soundfolders::findSounds (folders, soundfolders::pianoExtensions, record);
    };
    held.release();
    SoundLists lists (held.walk());
    const Releases releases { held };
    const juce::Array<juce::File> folders { lib.folder() };
    juce::Array<juce::File> out;
    ASSERT_TRUE (lists.get (SoundLists::pianos, folders, -1, out));

    held.hold();
    touch (lib.file ("Felt.npno"));
    // The check that this look asks for finds the change and asks for a walk, held here.
    lists.get (SoundLists::pianos, folders, 0, out);
    ASSERT_TRUE (held.waitStarted (2));
    EXPECT_FALSE (lists.get (SoundLists::pianos, folders, 0, out)) << "out of date";
    EXPECT_EQ (fileNames (out), juce::StringArray ({ "Grand.npno" })) << "the last list meanwhile";
    // A look that waits, meanwhile, waits for that walk rather than take the last list.
    Caller waiting (lists, SoundLists::pianos, folders, -1);
    ASSERT_TRUE (waiting.waitsForAWalk());

    held.release();
    ASSERT_TRUE (waiting.answered.get());
    EXPECT_EQ (fileNames (waiting.out), juce::StringArray ({ "Felt.npno", "Grand.npno" }));
    ASSERT_TRUE (lists.get (SoundLists::pianos, folders, -1, out));
    EXPECT_EQ (fileNames (out), juce::StringArray ({ "Felt.npno", "Grand.npno" }));
}

namespace
{
// A bundle of one piano (names of one length keep its size).
bool writeBundle (const juce::File& file, const std::string& piano)
{
    testsupport::ZipWriter zip;
    zip.add (piano, testsupport::ZipWriter::bytes ("a"));
    return zip.writeTo (file);
}
} // namespace

// Checks asked while a look comes often keep four times their own length apart, by the
// steady clock: one asked sooner waits its turn while other work goes first, and runs
// once its time has come.
TEST (SoundListGuards, ChecksKeepTheirDistanceByTheSteadyClock)
{
    testsupport::TempFolder lib;
    touch (lib.file ("A/Grand.npno"));
    soundlisttest::StampedVolume volume (1, 0, evenSecondNs + 123456);
    SoundLists lists (volume.seams());
    const juce::Array<juce::File> folders { lib.folder() };
    juce::Array<juce::File> out;
    ASSERT_TRUE (lists.get (SoundLists::pianos, folders, -1, out));

    // Every stamp a check reads costs a second here: the root and A, two seconds a check.
    volume.readCostNs = secondNs;
    ASSERT_TRUE (lists.get (SoundLists::pianos, folders, 0, out));
    soundlisttest::afterWhatIsDue (lists, 1);
    ASSERT_EQ (lists.checksFinished(), 1u);

    ASSERT_TRUE (lists.get (SoundLists::pianos, folders, 0, out));
    soundlisttest::afterWhatIsDue (lists, 2);
    EXPECT_EQ (lists.checksFinished(), 1u) << "not before eight seconds after the last";
    volume.advance (8 * secondNs);
    soundlisttest::afterWhatIsDue (lists, 3);
    EXPECT_EQ (lists.checksFinished(), 2u) << "once they have passed";
}

// A walk asked while a check of the same list waits its turn (here the walk of a bundle
// in doubt, asked by the first look after its tick) takes the check's place and runs at
// once, not when the check would have.
TEST (SoundListGuards, AWalkAskedWhileACheckOfItsListWaitsItsTurnRunsAtOnce)
{
    testsupport::TempFolder lib;
    ASSERT_TRUE (writeBundle (lib.file ("Keys.nsbundle"), "Rhodes.npno"));
    soundlisttest::StampedVolume volume (2 * secondNs, 0, evenSecondNs + 50 * msNs);
    volume.changed (lib.file ("Keys.nsbundle"));
    ASSERT_EQ (volume.fileTimeNow(), evenSecondNs);
    SoundLists lists (volume.seams());
    const juce::Array<juce::File> folders { lib.folder() };
    juce::Array<juce::File> out;
    ASSERT_TRUE (lists.get (SoundLists::pianos, folders, -1, out));
    ASSERT_EQ (fileNames (out), juce::StringArray ({ "Rhodes.npno" }));

    // Two stamps, the root and the bundle, two seconds a check: the next one waits eight.
    volume.readCostNs = secondNs;
    ASSERT_TRUE (lists.get (SoundLists::pianos, folders, 0, out));
    soundlisttest::afterWhatIsDue (lists, 1);
    ASSERT_EQ (lists.checksFinished(), 1u);
    ASSERT_TRUE (lists.get (SoundLists::pianos, folders, 0, out)) << "a check queued, waiting its turn";

    volume.advance (secondNs); // past the bundle's tick
    const auto walks = lists.walksFinished();
    ASSERT_TRUE (lists.get (SoundLists::pianos, folders, 0, out)) << "asks for the walk";
    soundlisttest::afterWhatIsDue (lists, 2);
    EXPECT_EQ (lists.walksFinished(), walks + 2) << "the walk of the pianos ran before the samples'";
}

// A bundle rewritten in place within the tick of its stamp (of the same size, its stamp
// as it was) tells nothing a check can see. The first look after the tick of the latest
// stamp in doubt walks again, once, for everyone, without waiting for it; the looks
// before that, those while that walk is under way, and those after it walk nothing. A
// bundle dated 1970, which no walk can trust, holds nothing back.
TEST (SoundListGuards, ABundleRewrittenWithinItsTickIsSeenByOneWalkAfterIt)
{
    testsupport::TempFolder first, second;
    // The bundle in the first sound folder is the later one: the walk reads it first.
    const auto later = first.file ("Later.nsbundle"), earlier = second.file ("Earlier.nsbundle");
    const auto old = second.file ("Old.nsbundle");
    ASSERT_TRUE (writeBundle (later, "Rhodes.npno"));
    ASSERT_TRUE (writeBundle (earlier, "Wurli.npno"));
    ASSERT_TRUE (writeBundle (old, "Clav.npno"));
    soundlisttest::StampedVolume volume (1, 0, evenSecondNs + 300 * msNs + 123456);
    volume.stampedAt (old, 0, 0);
    volume.changed (earlier);
    volume.advance (45 * msNs);
    volume.changed (later);
    volume.advance (5 * msNs);
    SoundLists lists (volume.seams());
    const juce::Array<juce::File> folders { first.folder(), second.folder() };
    juce::Array<juce::File> out;
    ASSERT_TRUE (lists.get (SoundLists::pianos, folders, -1, out));
    ASSERT_EQ (fileNames (out), juce::StringArray ({ "Clav.npno", "Rhodes.npno", "Wurli.npno" }));

    // Within the same step of the file system's clock: the stamp stays as it was.
    const auto size = later.getSize();
    ASSERT_TRUE (writeBundle (later, "Felted.npno"));
    ASSERT_EQ (later.getSize(), size);
    age (later); // another modification time for the bundle reader, which the lists do not see
    const auto walks = lists.walksFinished();
    ASSERT_TRUE (soundlisttest::checkedAfterNow (lists, folders));
    EXPECT_EQ (lists.walksFinished(), walks) << "nothing a check can see";

    // Past the earlier bundle's tick, within the later one's.
    ASSERT_TRUE (soundlisttest::movedWhenIdle (lists, volume, 70 * msNs));
    ASSERT_TRUE (soundlisttest::checkedAfterNow (lists, folders));
    EXPECT_EQ (lists.walksFinished(), walks) << "not while a stamp is still in doubt";

    // Past both: the walk, held under way while looks come.
    HeldWalk held;
    const Releases releases { held };
    std::atomic<bool> holdTheWalk { true };
    volume.duringWalk = [&]
    {
        if (holdTheWalk.exchange (false))
            held.walk() (SoundLists::pianos, {}, {});
    };
    ASSERT_TRUE (soundlisttest::movedWhenIdle (lists, volume, 130 * msNs));
    Caller firstLook (lists, SoundLists::pianos, folders, -1);
    ASSERT_TRUE (held.waitStarted (1)) << "the walk after the tick";
    ASSERT_EQ (firstLook.answered.wait_for (std::chrono::minutes (1)), std::future_status::ready) << "the look does not wait for it";
    EXPECT_TRUE (firstLook.answered.get()) << "it takes the list as it is";
    for (int look = 0; look < 3; ++look)
        EXPECT_TRUE (lists.get (SoundLists::pianos, folders, look == 0 ? -1 : 0, out));
    held.release();
    EXPECT_TRUE (soundlisttest::lookUntil (lists, folders, false, { "Clav.npno", "Felted.npno", "Wurli.npno" }));
    for (int look = 0; look < 3; ++look)
    {
        ASSERT_TRUE (soundlisttest::movedWhenIdle (lists, volume, 200 * msNs));
        ASSERT_TRUE (soundlisttest::checkedAfterNow (lists, folders));
    }
    EXPECT_EQ (lists.walksFinished(), walks + 1);
}
