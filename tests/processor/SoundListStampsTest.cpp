// The sound lists against stamps that cannot tell a change: coarse ticks, a clock that
// lags, a root that reads 1970, stamps that stand still, a clock that steps, and the walks
// a change costs.
#include <gtest/gtest.h>

#include "files/FolderWalk.h"
#include "processor/SoundFolders.h"
#include "processor/SoundLists.h"
#include "support/InChild.h"
#include "support/TempHome.h"
#include "support/ZipWriter.h"
#include "FoundFiles.h"
#include "ListLooks.h"
#include "StampedVolume.h"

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
// through `rewrite`.
SoundLists::Seams rewritten (std::function<Stamp (Stamp)> rewrite)
{
    return soundlisttest::rewrittenStamps (std::move (rewrite));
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
// `names`.
bool seenWithoutWaiting (SoundLists& lists, const juce::Array<juce::File>& folders, const juce::StringArray& names)
{
    return soundlisttest::lookUntil (lists, folders, false, names);
}

// The names the looks find once they show `expected` (waiting looks when `waits`), or what
// the last look found when they never do.
juce::StringArray lookFor (SoundLists& lists, const juce::Array<juce::File>& folders, bool waits,
                           const juce::StringArray& expected)
{
    if (soundlisttest::lookUntil (lists, folders, waits, expected))
        return expected;
    juce::Array<juce::File> out;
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
// its entries showed. Its entries are compared instead, so a sound added to it, or one
// renamed, is seen.
TEST (SoundListStamps, AFolderWhoseStampsNeverMoveHasItsEntriesCompared)
{
    struct Case
    {
        const char* what;
        juce::int64 stampNs; // what the root's stamps always read
        bool learns;         // a change its entries show comes first
        bool renames;        // the change: Grand.npno renamed Giant.npno (first letter and length kept)
    };
    const Case cases[] = {
        { "a stick's root read as 1970", 0, false, false },
        { "a stick's root read as 1970, a piano renamed", 0, false, true },
        { "a root whose stamps stood still across a change", 1577836800 * secondNs, true, false },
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
                expected = { "Felt.npno", "Grand.npno", "Top.npno", "Upright.npno" };
                ASSERT_TRUE (soundlisttest::lookUntil (lists, folders, waits, expected)) << what;
                // What was learned holds across walks that find the root's names as they were.
                touch (lib.file ("Sub/Clav.npno"));
                expected = { "Clav.npno", "Felt.npno", "Grand.npno", "Top.npno", "Upright.npno" };
                ASSERT_TRUE (soundlisttest::lookUntil (lists, folders, waits, expected)) << what;
                expected.add ("Wurli.npno");
                touch (lib.file ("Wurli.npno"));
            }
            else if (c.renames)
            {
                ASSERT_TRUE (lib.file ("Grand.npno").moveFileTo (lib.file ("Giant.npno"))) << what;
                expected = { "Felt.npno", "Giant.npno" };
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
// stepped, again and again) see it within a few looks, walk once for it, not at every
// call, and go on seeing it.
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
    const juce::StringArray both { "Felt.npno", "Grand.npno" };
    ASSERT_TRUE (soundlisttest::lookUntil (lists, folders, true, both));
    int sawIt = 0;
    for (int look = 0; look < 20; ++look)
    {
        lists.get (SoundLists::pianos, folders, -1, out);
        sawIt += fileNames (out) == both ? 1 : 0;
    }
    EXPECT_EQ (sawIt, 20);
    // The walk the change asked for, and one more when a check came between the two steps
    // of the file's writing (a temporary file, then its name).
    EXPECT_LE (lists.walksFinished() - walks, 2u);
}

namespace
{
constexpr juce::int64 msNs = 1000000;
// A date on an even second (2026), for volumes whose clocks the tests set.
constexpr juce::int64 evenSecondNs = (juce::int64) 1767225600 * secondNs;
} // namespace

// One change costs one walk, however the looks go on past the ticks of the file system's
// clock: the folder it changed, stamped within a tick of that walk, has its names compared
// until a check after the tick finds them as they were, and no names are read after that.
TEST (SoundListStamps, OneChangeCostsOneWalkAcrossLooksPastTheTick)
{
    struct Case
    {
        const char* what;
        juce::int64 tickNs, lagNs;
        unsigned mostWalks;
    };
    const Case cases[] = {
        { "fine stamps", 1, 0, 1 },
        { "whole-second stamps", secondNs, 0, 2 },
        { "two-second stamps by a clock 2 ms behind", 2 * secondNs, 2 * msNs, 2 },
    };
    for (const auto& c : cases)
        for (const bool waits : { true, false })
        {
            const auto what = juce::String (c.what) + (waits ? ", looks that wait" : ", looks that do not");
            testsupport::TempFolder lib;
            touch (lib.file ("A/Grand.npno"));
            ASSERT_TRUE (lib.file ("B").createDirectory());
            soundlisttest::StampedVolume volume (c.tickNs, c.lagNs, evenSecondNs + 300 * msNs + 123456);
            SoundLists lists (volume.seams());
            const juce::Array<juce::File> folders { lib.folder() };
            juce::Array<juce::File> out;
            ASSERT_TRUE (lists.get (SoundLists::pianos, folders, -1, out)) << what;
            const auto walks = lists.walksFinished();

            ASSERT_TRUE (soundlisttest::movedWhenIdle (lists, volume, 50 * msNs)) << what;
            touch (lib.file ("B/Felt.npno"));
            volume.changed (lib.file ("B"));
            const juce::StringArray both { "Felt.npno", "Grand.npno" };
            ASSERT_TRUE (soundlisttest::lookUntil (lists, folders, waits, both)) << what;
            ASSERT_TRUE (soundlisttest::checkedAfterNow (lists, folders)) << what;
            // Twenty looks a window makes across the next three seconds.
            for (int look = 0; look < 20; ++look)
            {
                ASSERT_TRUE (soundlisttest::movedWhenIdle (lists, volume, 150 * msNs)) << what;
                ASSERT_TRUE (soundlisttest::checkedAfterNow (lists, folders)) << what;
                lists.get (SoundLists::pianos, folders, waits ? -1 : 0, out);
                EXPECT_EQ (fileNames (out), both) << what;
            }
            EXPECT_LE (lists.walksFinished() - walks, c.mostWalks) << what;
            const auto namesRead = volume.namesRead.load();
            ASSERT_TRUE (soundlisttest::checkedAfterNow (lists, folders)) << what;
            EXPECT_EQ (volume.namesRead.load(), namesRead) << what << ": the folder is trusted by its stamps again";
        }
}

// A file system whose clock runs behind the process's, or stamps in ticks of one or two
// seconds, leaves a folder's stamp as it was when a piano is made in it within the tick
// after its walk read it: even when the walk began past the tick by the process's clock,
// or the change before came while the walk was under way. The folder's names, compared
// meanwhile, show it.
TEST (SoundListStamps, APianoLeftUnstampedByTheFileSystemsClockIsSeen)
{
    struct Case
    {
        const char* what;
        juce::int64 tickNs, lagNs;
        juce::int64 stampNs;     // the folder's stamp (its last change) on the file system's clock
        juce::int64 walkFromNs;  // the process's clock as the walk begins, from the stamp
        juce::int64 walkLastsNs;
    };
    const Case cases[] = {
        { "two-second ticks by a clock 2 ms behind, the walk begun 1 ms past the tick", 2 * secondNs, 2 * msNs,
          evenSecondNs, 2001 * msNs, 0 },
        { "two-second ticks, the walk 1.5 s into the tick", 2 * secondNs, 0, evenSecondNs, 1500 * msNs, 0 },
        { "whole-second ticks, the walk half a second into the tick", secondNs, 0, evenSecondNs + secondNs,
          500 * msNs, 0 },
        { "whole-second ticks, the change 0.3 s into a walk of a second", secondNs, 0, evenSecondNs + secondNs,
          -300 * msNs, secondNs },
    };
    for (const auto& c : cases)
    {
        testsupport::TempFolder lib;
        touch (lib.file ("A/Grand.npno"));
        touch (lib.file ("B/Felt.npno"));
        soundlisttest::StampedVolume volume (c.tickNs, c.lagNs, c.stampNs + c.walkFromNs);
        volume.stampedAt (lib.file ("B"), c.stampNs, c.stampNs);
        volume.walkCostNs = c.walkLastsNs;
        SoundLists lists (volume.seams());
        const juce::Array<juce::File> folders { lib.folder() };
        juce::Array<juce::File> out;
        ASSERT_TRUE (lists.get (SoundLists::pianos, folders, -1, out)) << c.what;
        ASSERT_EQ (fileNames (out), juce::StringArray ({ "Felt.npno", "Grand.npno" })) << c.what;
        // Checks that find nothing new come first: the folder stays compared.
        ASSERT_TRUE (soundlisttest::checkedAfterNow (lists, folders)) << c.what;

        touch (lib.file ("B/Upright.npno"));
        ASSERT_EQ (volume.fileTimeNow(), c.stampNs) << c.what << ": the stamp stays as it was";
        ASSERT_TRUE (soundlisttest::checkedAfterNow (lists, folders)) << c.what;
        lists.get (SoundLists::pianos, folders, -1, out);
        EXPECT_EQ (fileNames (out), juce::StringArray ({ "Felt.npno", "Grand.npno", "Upright.npno" })) << c.what;
    }
}

// A folder whose stamp tells every change by one of its times needs no names compared: a
// time dated ahead of the clock (another machine's, or one stepped back), a modification
// time of 1970 that a restore wrote beside a real change time. A piano added moves it.
TEST (SoundListStamps, AStampThatTellsByOneOfItsTimesNeedsNoNamesCompared)
{
    constexpr juce::int64 monthNs = 30LL * 86400 * secondNs;
    const auto now = evenSecondNs + 300 * msNs + 123456;
    struct Case
    {
        const char* what;
        juce::int64 modifiedNs, changedNs;
    };
    const Case cases[] = {
        { "dated a month ahead", now + monthNs, now + monthNs },
        { "modified in 1970, changed since", 0, now - 3600 * secondNs },
    };
    for (const auto& c : cases)
    {
        testsupport::TempFolder lib;
        touch (lib.file ("B/Grand.npno"));
        soundlisttest::StampedVolume volume (1, 0, now);
        volume.stampedAt (lib.file ("B"), c.modifiedNs, c.changedNs);
        SoundLists lists (volume.seams());
        const juce::Array<juce::File> folders { lib.folder() };
        juce::Array<juce::File> out;
        ASSERT_TRUE (lists.get (SoundLists::pianos, folders, -1, out)) << c.what;
        ASSERT_TRUE (soundlisttest::checkedAfterNow (lists, folders)) << c.what;
        EXPECT_EQ (volume.namesRead.load(), 0) << c.what;

        touch (lib.file ("B/Felt.npno"));
        volume.changed (lib.file ("B"));
        EXPECT_TRUE (soundlisttest::lookUntil (lists, folders, false, { "Felt.npno", "Grand.npno" })) << c.what;
    }
}

// Two changes to a folder within one tick of a whole-second clock leave its stamp as it
// was between them: that tells nothing against the folder's stamps, which move with the
// next change, so once the tick has passed its names are no longer read.
TEST (SoundListStamps, TwoChangesWithinATickLeaveTheFolderTrustedAfterIt)
{
    testsupport::TempFolder lib;
    touch (lib.file ("A/Grand.npno"));
    ASSERT_TRUE (lib.file ("B").createDirectory());
    soundlisttest::StampedVolume volume (secondNs, 0, evenSecondNs + secondNs + 100 * msNs);
    SoundLists lists (volume.seams());
    const juce::Array<juce::File> folders { lib.folder() };
    juce::Array<juce::File> out;
    ASSERT_TRUE (lists.get (SoundLists::pianos, folders, -1, out));

    touch (lib.file ("B/Felt.npno"));
    volume.changed (lib.file ("B"));
    ASSERT_TRUE (soundlisttest::lookUntil (lists, folders, false, { "Felt.npno", "Grand.npno" }));
    ASSERT_TRUE (soundlisttest::movedWhenIdle (lists, volume, 300 * msNs));
    touch (lib.file ("B/Upright.npno"));
    volume.changed (lib.file ("B"));
    ASSERT_TRUE (soundlisttest::lookUntil (lists, folders, false, { "Felt.npno", "Grand.npno", "Upright.npno" }));

    ASSERT_TRUE (soundlisttest::movedWhenIdle (lists, volume, 3 * secondNs));
    ASSERT_TRUE (soundlisttest::checkedAfterNow (lists, folders));
    const auto namesRead = volume.namesRead.load();
    ASSERT_TRUE (soundlisttest::checkedAfterNow (lists, folders));
    EXPECT_EQ (volume.namesRead.load(), namesRead);
}
