// The sound lists at their edges: a folder at the entry bound, folder lists whose paths
// run together, callers that come while a walk is under way, walks that disagree.
#include <gtest/gtest.h>

#include "files/FolderWalk.h"
#include "processor/SoundFolders.h"
#include "processor/SoundLists.h"
#include "support/TempHome.h"
#include "FoundFiles.h"
#include "HeldWalk.h"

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
} // namespace

// The entry bound counts what a walk may look at: a folder of exactly that many entries is
// looked at whole and is not told as cut short; one entry more is.
TEST (SoundListGuards, AFolderOfExactlyTheEntryBoundIsListedWholeAndOneMoreIsCutShort)
{
    testsupport::TempFolder lib;
    const int bound = (int) folderwalk::defaultMaxEntries;
    for (int i = 0; i < bound; ++i)
        ASSERT_TRUE (makeEmptyFile (lib.file ("p" + juce::String (i) + ".npno")));
    age (lib.folder());

    // The steady clock stands still, so that the folder's stamps, new after the file added
    // below, stay within the clock's margin however slowly the looks come: only what a
    // check reads decides whether a look walks.
    std::atomic<juce::int64> steadyNs { 0 };
    SoundLists::Seams seams;
    seams.steadyNs = [&steadyNs] { return steadyNs.load(); };
    SoundLists lists (seams);
    juce::Array<juce::File> out;
    ASSERT_TRUE (lists.get (SoundLists::pianos, { lib.folder() }, -1, out));
    EXPECT_EQ (out.size(), bound) << "every entry of a folder at the bound";
    EXPECT_TRUE (lists.takeCutShort().isEmpty()) << "a folder at the bound is whole";

    ASSERT_TRUE (makeEmptyFile (lib.file ("one more.npno")));
    ASSERT_TRUE (lists.get (SoundLists::pianos, { lib.folder() }, -1, out));
    EXPECT_EQ (out.size(), bound) << "the walk stops at the bound";
    const auto cutShort = lists.takeCutShort();
    ASSERT_EQ (cutShort.size(), 1);
    EXPECT_EQ (cutShort[0], lib.folder());

    // What a walk cut short read of the folder's names is not all of them: nothing it
    // read is taken for a change.
    const auto walks = lists.walksFinished();
    for (int look = 0; look < 3; ++look)
        ASSERT_TRUE (lists.get (SoundLists::pianos, { lib.folder() }, -1, out));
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

    held.release();
    ASSERT_TRUE (lists.get (SoundLists::pianos, folders, -1, out));
    EXPECT_EQ (fileNames (out), juce::StringArray ({ "Felt.npno", "Grand.npno" }));
}

// A caller that waits while a check of its list is queued (behind a walk of the other
// kind) turns that check into the walk it waits for, and is answered by it.
TEST (SoundListGuards, ACallerThatWaitsWhileACheckIsQueuedIsAnsweredByAWalk)
{
    testsupport::TempFolder lib;
    touch (lib.file ("Grand.npno"));
    HeldWalk held;
    held.body = [] (SoundLists::Kind kind, const juce::Array<juce::File>& folders, const soundfolders::WalkRecord& record)
    {
        return soundfolders::findSounds (folders, kind == SoundLists::pianos ? soundfolders::pianoExtensions
                                                                             : soundfolders::sampleExtensions, record);
    };
    held.release();
    SoundLists lists (held.walk());
    const Releases releases { held };
    const juce::Array<juce::File> folders { lib.folder() };
    juce::Array<juce::File> out;
    ASSERT_TRUE (lists.get (SoundLists::pianos, folders, -1, out));

    held.hold();
    lists.get (SoundLists::samples, folders, 0, out);
    ASSERT_TRUE (held.waitStarted (2)) << "the samples walk holds the walk thread";
    ASSERT_TRUE (lists.get (SoundLists::pianos, folders, 0, out)) << "queues a check of the pianos";

    touch (lib.file ("Felt.npno"));
    Caller waiting (lists, SoundLists::pianos, folders, 5000);
    ASSERT_TRUE (waiting.waitsForAWalk());
    held.release();
    ASSERT_TRUE (waiting.answered.get()) << "answered within its wait";
    EXPECT_EQ (fileNames (waiting.out), juce::StringArray ({ "Felt.npno", "Grand.npno" }));
}

// A list walked within the clock's margin after a change is walked again once the margin
// has passed, by the first look after it, and never before: the looks meanwhile, and the
// looks after that walk, walk nothing.
TEST (SoundListGuards, AListWalkedWithinTheMarginIsWalkedAgainOnceAfterIt)
{
    testsupport::TempFolder lib;
    touch (lib.file ("Grand.npno"));
    // Both clocks are the test's, the file system's one a fixed way from the steady one.
    std::atomic<juce::int64> steady { 0 };
    const auto wallAtStart = (juce::int64) std::chrono::duration_cast<std::chrono::nanoseconds> (
                                 std::chrono::system_clock::now().time_since_epoch()).count();
    SoundLists::Seams seams;
    seams.steadyNs = [&steady] { return steady.load(); };
    seams.wallNs = [&steady, wallAtStart] { return wallAtStart + steady.load(); };
    SoundLists lists (seams);
    const juce::Array<juce::File> folders { lib.folder() };
    juce::Array<juce::File> out;
    ASSERT_TRUE (lists.get (SoundLists::pianos, folders, -1, out));

    const auto looks = [&]
    {
        for (int i = 0; i < 50; ++i)
        {
            lists.get (SoundLists::pianos, folders, i % 5 == 0 ? -1 : 0, out);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    };
    looks();
    EXPECT_EQ (lists.walksFinished(), 1u) << "within the margin";

    steady = SoundLists::settleMarginNs + 100000000;
    EXPECT_FALSE (lists.get (SoundLists::pianos, folders, 0, out)) << "the first look after the margin walks";
    for (int i = 0; i < 5000 && lists.walksFinished() < 2; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    EXPECT_EQ (lists.walksFinished(), 2u);
    looks();
    EXPECT_EQ (lists.walksFinished(), 2u) << "after the walk past the margin";
    EXPECT_EQ (fileNames (out), juce::StringArray ({ "Grand.npno" }));
}
