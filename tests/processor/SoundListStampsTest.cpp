// The sound lists against stamps that cannot tell a change: coarse ticks, a root that
// reads 1970, stamps that stand still, a clock that steps, and the walks a change costs.
#include <gtest/gtest.h>

#include "files/FolderWalk.h"
#include "processor/SoundFolders.h"
#include "processor/SoundLists.h"
#include "support/InChild.h"
#include "support/TempHome.h"
#include "FoundFiles.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <sys/stat.h>

namespace
{
using foundfiles::age;
using foundfiles::fileNames;
using foundfiles::touch;
using Stamp = folderwalk::Stamp;

constexpr juce::int64 secondNs = 1000000000;

juce::int64 wallNow()
{
    return (juce::int64) std::chrono::duration_cast<std::chrono::nanoseconds> (
               std::chrono::system_clock::now().time_since_epoch()).count();
}

// The sound-folder search and the lists' own reading of stamps, both seeing every stamp
// through `rewrite` (a file system that writes its stamps otherwise); the entries are
// read as they are.
SoundLists::Seams rewritten (std::function<Stamp (Stamp)> rewrite)
{
    SoundLists::Seams seams;
    seams.walk = [rewrite] (SoundLists::Kind, const juce::Array<juce::File>& folders, const soundfolders::WalkRecord& record)
    {
        auto found = soundfolders::findSounds (folders, soundfolders::pianoExtensions, record);
        if (record.seen != nullptr)
            for (auto& stamp : *record.seen)
                stamp = rewrite (stamp);
        return found;
    };
    seams.stampOf = [rewrite] (const juce::String& path) { return rewrite (folderwalk::stampOf (path)); };
    return seams;
}

// Both times at the start of their tick, as a file system of whole-second (or two-second)
// stamps writes them.
std::function<Stamp (Stamp)> coarse (int tickSeconds)
{
    return [tick = tickSeconds * secondNs] (Stamp s)
    {
        for (auto* t : { &s.modifiedNs, &s.changedNs })
            if (*t > 0)
                *t -= *t % tick;
        return s;
    };
}

// Waits for the start of a tick of the system clock, so that what a test does next lies
// within one tick of coarse stamps.
void startOfATick (int tickSeconds)
{
    while (juce::Time::currentTimeMillis() % (tickSeconds * 1000) > 100)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
}

// Looks without waiting (the walk thread checks and walks meanwhile) until the list holds
// `names`. The bound only ends a run that would never see them: a machine loaded by other
// work may give the walk thread its turn seconds late.
bool seenWithoutWaiting (SoundLists& lists, const juce::Array<juce::File>& folders, const juce::StringArray& names)
{
    juce::Array<juce::File> out;
    for (int i = 0; i < 30000; ++i)
    {
        lists.get (SoundLists::pianos, folders, 0, out);
        if (fileNames (out) == names)
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return false;
}

// The names a look finds: at once for a look that waits, or once the lists show them to
// looks that do not.
juce::StringArray lookFor (SoundLists& lists, const juce::Array<juce::File>& folders, bool waits,
                           const juce::StringArray& expected)
{
    juce::Array<juce::File> out;
    if (waits)
    {
        lists.get (SoundLists::pianos, folders, -1, out);
        return fileNames (out);
    }
    if (seenWithoutWaiting (lists, folders, expected))
        return expected;
    lists.get (SoundLists::pianos, folders, 0, out);
    return fileNames (out);
}

// A steady clock that stands still unless the test moves it: the clock's margin after a
// change never passes, so only what a check reads can show the change.
struct StillClock
{
    std::atomic<juce::int64> ns { 0 };
    std::function<juce::int64()> steady() { return [this] { return ns.load(); }; }
};
} // namespace

// On whole-second (or two-second) stamps, a sound added within the tick of its folder's
// last walk moves no stamp: the folder's entries tell it, to looks that wait and to looks
// that do not, long before the clock's margin has passed.
TEST (SoundListStamps, ASoundAddedWithinTheTickOfItsFolderStampIsSeen)
{
    for (const int tick : { 1, 2 })
        for (const bool waits : { true, false })
        {
            const auto what = juce::String (tick) + " s stamps, " + (waits ? "a look that waits" : "looks that do not");
            testsupport::TempFolder lib;
            StillClock clock;
            auto seams = rewritten (coarse (tick));
            seams.steadyNs = clock.steady();
            startOfATick (tick);
            touch (lib.file ("Piano 0.npno"));
            SoundLists lists (seams);
            const juce::Array<juce::File> folders { lib.folder() };
            juce::Array<juce::File> out;
            ASSERT_TRUE (lists.get (SoundLists::pianos, folders, -1, out)) << what;
            ASSERT_EQ (out.size(), 1) << what;

            touch (lib.file ("Piano 1.npno"));
            EXPECT_EQ (lookFor (lists, folders, waits, { "Piano 0.npno", "Piano 1.npno" }),
                       juce::StringArray ({ "Piano 0.npno", "Piano 1.npno" })) << what;
        }
}

// On whole-second stamps, changes that move only a folder's change time within the tick of
// the walk before: a folder made readable, and a link re-targeted while a tool keeps the
// folder times. Both are seen at once, without waiting out the clock's margin.
TEST (SoundListStamps, ChangesThatMoveOnlyTheChangeTimeAreSeenOnWholeSecondStamps)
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
              age (lib.getChildFile ("Locked"));
              ::chmod (lib.getChildFile ("Locked").getFullPathName().toRawUTF8(), 0);
          },
          [] (const juce::File& lib, const juce::File&) { ::chmod (lib.getChildFile ("Locked").getFullPathName().toRawUTF8(), 0755); } },
        { "a link re-targeted, the folder times kept",
          [] (const juce::File& lib, const juce::File& elsewhere)
          {
              touch (elsewhere.getChildFile ("A/Felt.npno"));
              touch (elsewhere.getChildFile ("B/Grand.npno"));
              age (elsewhere.getChildFile ("A"));
              age (elsewhere.getChildFile ("B"));
              elsewhere.getChildFile ("A").createSymbolicLink (lib.getChildFile ("Drive"), true);
          },
          [] (const juce::File& lib, const juce::File& elsewhere)
          {
              elsewhere.getChildFile ("B").createSymbolicLink (lib.getChildFile ("Drive"), true);
              age (lib);
          } },
    };
    for (const auto& c : cases)
        for (const bool waits : { true, false })
        {
            // Only a user without the superuser's rights is kept out of a folder by its mode.
            const auto result = testsupport::inChild ({ -1, true }, [&c, waits]() -> std::string
            {
                testsupport::TempFolder lib, elsewhere;
                StillClock clock;
                auto seams = rewritten (coarse (1));
                seams.steadyNs = clock.steady();
                startOfATick (1);
                touch (lib.file ("Upright.npno"));
                c.before (lib.folder(), elsewhere.folder());
                age (lib.folder());
                SoundLists lists (seams);
                const juce::Array<juce::File> folders { lib.folder() };
                juce::Array<juce::File> out;
                if (! lists.get (SoundLists::pianos, folders, -1, out) || fileNames (out).contains ("Grand.npno"))
                    return "the first walk found Grand.npno: " + fileNames (out).joinIntoString (", ").toStdString();

                c.change (lib.folder(), elsewhere.folder());
                const juce::StringArray expected { "Grand.npno", "Upright.npno" };
                const auto found = lookFor (lists, folders, waits, expected);
                return found == expected ? "seen" : "found " + found.joinIntoString (", ").toStdString();
            });
            EXPECT_EQ (result, "seen") << c.what << (waits ? ", a look that waits" : ", looks that do not");
        }
}

// A folder whose stamps never move tells nothing by them: the root of a stick read through
// a driver that dates it 1970, and a folder whose stamps stood still across a change that
// its entries showed. Its entries are compared instead, so a sound added to it is seen.
TEST (SoundListStamps, AFolderWhoseStampsNeverMoveHasItsEntriesCompared)
{
    struct Case
    {
        const char* what;
        juce::int64 stampNs; // what the root's stamps always read
        bool learns;         // a change its entries show comes first
    };
    const Case cases[] = {
        { "a stick's root read as 1970", 0, false },
        { "a root whose stamps stood still across a change", 1577836800 * secondNs, true },
    };
    for (const auto& c : cases)
        for (const bool waits : { true, false })
        {
            const auto what = juce::String (c.what) + (waits ? ", a look that waits" : ", looks that do not");
            testsupport::TempFolder lib;
            touch (lib.file ("Grand.npno"));
            touch (lib.file ("Sub/Felt.npno"));
            StillClock clock;
            auto seams = rewritten ([root = lib.folder().getFullPathName(), at = c.stampNs] (Stamp s)
            {
                if (s.path == root)
                    s.modifiedNs = s.changedNs = at;
                return s;
            });
            seams.steadyNs = clock.steady();
            SoundLists lists (seams);
            const juce::Array<juce::File> folders { lib.folder() };
            juce::Array<juce::File> out;
            ASSERT_TRUE (lists.get (SoundLists::pianos, folders, -1, out)) << what;
            ASSERT_EQ (fileNames (out), juce::StringArray ({ "Felt.npno", "Grand.npno" })) << what;

            juce::StringArray expected { "Felt.npno", "Grand.npno", "Top.npno" };
            if (c.learns)
            {
                // The sub-folder's stamps move, so the walk sees the root's new entry too.
                touch (lib.file ("Top.npno"));
                touch (lib.file ("Sub/Upright.npno"));
                ASSERT_TRUE (lists.get (SoundLists::pianos, folders, -1, out)) << what;
                expected = { "Felt.npno", "Grand.npno", "Top.npno", "Upright.npno" };
                ASSERT_EQ (fileNames (out), expected) << what;
                expected.add ("Wurli.npno");
                touch (lib.file ("Wurli.npno"));
            }
            else
            {
                touch (lib.file ("Top.npno"));
            }
            EXPECT_EQ (lookFor (lists, folders, waits, expected), expected) << what;
        }
}

// The system clock stepped an hour back or ahead neither blinds the looks that do not wait
// (every change is seen) nor starts walks in a loop.
TEST (SoundListStamps, AClockSteppedBackOrAheadNeitherBlindsTheListsNorWalksInALoop)
{
    for (const juce::int64 step : { -3600 * secondNs, 3600 * secondNs })
    {
        const auto what = step < 0 ? "stepped back" : "stepped ahead";
        testsupport::TempFolder lib;
        touch (lib.file ("Grand.npno"));
        age (lib.file ("Grand.npno"));
        age (lib.folder());
        std::atomic<juce::int64> offset { 0 };
        SoundLists::Seams seams;
        seams.wallNs = [&offset] { return wallNow() + offset.load(); };
        SoundLists lists (seams);
        const juce::Array<juce::File> folders { lib.folder() };
        juce::Array<juce::File> out;
        ASSERT_TRUE (lists.get (SoundLists::pianos, folders, -1, out)) << what;
        // Checks run before the step.
        for (int i = 0; i < 20; ++i)
        {
            lists.get (SoundLists::pianos, folders, 0, out);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        offset = step;
        juce::StringArray expected { "Grand.npno" };
        int seen = 0;
        for (int change = 1; change <= 3; ++change)
        {
            const auto name = "Piano " + juce::String (change) + ".npno";
            touch (lib.file (name));
            expected.add (name);
            seen += seenWithoutWaiting (lists, folders, expected) ? 1 : 0;
        }
        EXPECT_EQ (seen, 3) << what;

        const auto walks = lists.walksFinished();
        for (int i = 0; i < 100; ++i)
        {
            lists.get (SoundLists::pianos, folders, 0, out);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        // At most the walk a change seen mid-walk asks for (a file written through a
        // temporary one changes its folder twice); walks in a loop would be dozens.
        EXPECT_LE (lists.walksFinished() - walks, 1u) << what << ": nothing changed, no walks in a loop";
    }
}

// After a change, the looks that wait (a menu opened, a preset recalled, a category
// stepped, again and again) walk once, not at every call, and every one sees the change.
TEST (SoundListStamps, LooksThatWaitAfterAChangeWalkOnceNotAtEveryCall)
{
    testsupport::TempFolder lib;
    for (int i = 0; i < 5000; ++i)
        ASSERT_TRUE (lib.file ("Set " + juce::String (i)).createDirectory());
    touch (lib.file ("Set 1/Grand.npno"));
    for (const auto& f : lib.folder().findChildFiles (juce::File::findFilesAndDirectories, true))
        age (f);
    age (lib.folder());

    SoundLists lists;
    const juce::Array<juce::File> folders { lib.folder() };
    juce::Array<juce::File> out;
    ASSERT_TRUE (lists.get (SoundLists::pianos, folders, -1, out));
    ASSERT_EQ (out.size(), 1);
    const auto walks = lists.walksFinished();

    touch (lib.file ("Set 2/Felt.npno"));
    int sawIt = 0;
    for (int look = 0; look < 21; ++look)
    {
        lists.get (SoundLists::pianos, folders, -1, out);
        sawIt += fileNames (out) == juce::StringArray ({ "Felt.npno", "Grand.npno" }) ? 1 : 0;
    }
    EXPECT_EQ (sawIt, 21);
    EXPECT_LE (lists.walksFinished() - walks, 3u);
}
