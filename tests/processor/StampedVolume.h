// Stamps of the tests' making for the sound lists: the file system seen through a rewrite
// of its stamps, and a volume whose stamps and clocks the test sets.
#pragma once

#include "files/FolderWalk.h"
#include "processor/SoundFolders.h"
#include "processor/SoundLists.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>

namespace soundlisttest
{
// The lists' seams on the system's file system seen through `rewrite` (one that writes its
// stamps otherwise): the sound-folder search of either kind and the lists' own reading of
// stamps both see every stamp rewritten; names are read as they are.
inline SoundLists::Seams rewrittenStamps (std::function<folderwalk::Stamp (folderwalk::Stamp)> rewrite)
{
    SoundLists::Seams seams;
    seams.walk = [rewrite] (SoundLists::Kind kind, const juce::Array<juce::File>& folders, const soundfolders::WalkRecord& record)
    {
        auto found = soundfolders::findSounds (folders, kind == SoundLists::pianos ? soundfolders::pianoExtensions
                                                                                   : soundfolders::sampleExtensions,
                                               record);
        if (record.seen != nullptr)
            for (auto& stamp : *record.seen)
                stamp = rewrite (stamp);
        return found;
    };
    seams.stampOf = [rewrite] (const juce::String& path) { return rewrite (folderwalk::stampOf (path)); };
    return seams;
}

// The folders and names of real files, with the times a file system of the test's making
// gives them: its clock runs `lag` behind the process's and stamps at the start of ticks
// of `tickNs` (1: every nanosecond). The process's clocks are the test's too: the steady
// one starts at 0 and moves only when the test moves it, the wall one keeps a fixed way
// ahead of it. Paths the test never changed read `oldNs`. Every stamp a check reads moves
// the steady clock by `readCostNs`, and every walk by `walkCostNs` (a large library, in
// the test's time); `duringWalk`, when set, is called inside each walk before it ends.
struct StampedVolume
{
    StampedVolume (juce::int64 tick, juce::int64 lagNs, juce::int64 wallAtZero)
        : tickNs (tick), lag (lagNs), wallAtStart (wallAtZero)
    {
    }

    const juce::int64 tickNs, lag, wallAtStart;
    juce::int64 oldNs = (juce::int64) 1500000000 * 1000000000; // 2017
    std::atomic<juce::int64> steady { 0 };
    std::atomic<juce::int64> readCostNs { 0 }, walkCostNs { 0 };
    std::atomic<int> namesRead { 0 };
    std::function<void()> duringWalk;

    juce::int64 wall() const { return wallAtStart + steady.load(); }
    void advance (juce::int64 ns) { steady += ns; }

    // The time the file system gives a change made now.
    juce::int64 fileTimeNow() const
    {
        const auto t = wall() - lag;
        return t - t % tickNs;
    }
    // A change to the path (a folder whose names changed, a bundle written), stamped now.
    void changed (const juce::File& path) { stampedAt (path, fileTimeNow(), fileTimeNow()); }
    // The path's times, as some change or tool left them.
    void stampedAt (const juce::File& path, juce::int64 modifiedNs, juce::int64 changedNs)
    {
        const std::lock_guard<std::mutex> guard (m);
        times[path.getFullPathName()] = { modifiedNs, changedNs };
    }

    folderwalk::Stamp stamped (folderwalk::Stamp s) const
    {
        if (s.modifiedNs == -1 && s.changedNs == -1)
            return s; // nothing there
        const std::lock_guard<std::mutex> guard (m);
        const auto found = times.find (s.path);
        s.modifiedNs = found != times.end() ? found->second.first : oldNs;
        s.changedNs = found != times.end() ? found->second.second : oldNs;
        return s;
    }

    // The lists' seams on this volume: the sound-folder search, and the stamps and names
    // read again by the checks.
    SoundLists::Seams seams()
    {
        auto s = rewrittenStamps ([this] (folderwalk::Stamp stamp) { return stamped (stamp); });
        s.walk = [this, walk = s.walk] (SoundLists::Kind kind, const juce::Array<juce::File>& folders,
                                        const soundfolders::WalkRecord& record)
        {
            auto found = walk (kind, folders, record);
            steady += walkCostNs.load();
            if (duringWalk)
                duringWalk();
            return found;
        };
        s.stampOf = [this] (const juce::String& path)
        {
            steady += readCostNs.load();
            return stamped (folderwalk::stampOf (path));
        };
        s.entriesOf = [this] (const juce::String& path)
        {
            ++namesRead;
            return folderwalk::entriesOf (path);
        };
        s.steadyNs = [this] { return steady.load(); };
        s.wallNs = [this] { return wall(); };
        return s;
    }

private:
    mutable std::mutex m;
    std::map<juce::String, std::pair<juce::int64, juce::int64>> times;
};
} // namespace soundlisttest
