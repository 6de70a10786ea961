// The lists of pianos and samples as last found, walked again on a thread of their own.
#include "processor/SoundLists.h"
#include "files/ThreadNames.h"

#include <algorithm>
#include <chrono>
#include <unordered_map>

namespace
{
// Each path with its length in front, so that no two folder lists share a key whatever
// characters their paths hold.
juce::String keyOf (const juce::Array<juce::File>& folders)
{
    juce::String key;
    for (const auto& f : folders)
    {
        const auto path = f.getFullPathName();
        key << path.length() << ':' << path;
    }
    return key;
}

juce::int64 steadyClockNs()
{
    return (juce::int64) std::chrono::duration_cast<std::chrono::nanoseconds> (
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The file system's clock: the one its time stamps are written by.
juce::int64 wallClockNs()
{
    return (juce::int64) std::chrono::duration_cast<std::chrono::nanoseconds> (
               std::chrono::system_clock::now().time_since_epoch()).count();
}

struct PathHash
{
    std::size_t operator() (const juce::String& s) const noexcept { return s.hash(); }
};

juce::Array<juce::File> findSounds (SoundLists::Kind kind, const juce::Array<juce::File>& folders,
                                    const soundfolders::WalkRecord& record)
{
    return soundfolders::findSounds (folders, kind == SoundLists::pianos ? soundfolders::pianoExtensions
                                                                         : soundfolders::sampleExtensions,
                                     record);
}
} // namespace

SoundLists::SoundLists() : SoundLists (Seams {}) {}

SoundLists::SoundLists (Walk w) : SoundLists (Seams { std::move (w), {}, {}, {}, {} }) {}

SoundLists::SoundLists (Seams s) : juce::Thread ("Tavolin sound walk"), seams ([&s]
{
    if (! s.walk)
        s.walk = findSounds;
    if (! s.stampOf)
        s.stampOf = folderwalk::stampOf;
    if (! s.entriesOf)
        s.entriesOf = folderwalk::entriesOf;
    if (! s.steadyNs)
        s.steadyNs = steadyClockNs;
    if (! s.wallNs)
        s.wallNs = wallClockNs;
    return std::move (s);
}())
{
}

juce::int64 SoundLists::steadyNow() const { return seams.steadyNs(); }

SoundLists::~SoundLists()
{
    signalThreadShouldExit();
    {
        const std::lock_guard<std::mutex> guard (lock);
    }
    walked.notify_all();
    // A walk asks to stop before every entry and every bundle it looks at.
    stopThread (10000);
}

bool SoundLists::unchanged (const std::vector<folderwalk::Stamp>& stamps, const std::vector<Doubt>& compared,
                            bool stoppable) const
{
    for (const auto& stamp : stamps)
    {
        if (stoppable && threadShouldExit())
            return false;
        if (seams.stampOf (stamp.path) != stamp)
            return false;
    }
    for (const auto& doubt : compared)
    {
        if (stoppable && threadShouldExit())
            return false;
        const auto& stamp = stamps[doubt.stamp];
        if (seams.entriesOf (stamp.path) != stamp.entries)
            return false;
    }
    return true;
}

namespace
{
// The tick of the clock that wrote a time: a time on an even second may come from a
// two-second clock, one on a whole second from a one-second clock; a finer time from a
// clock whose steps (a few milliseconds) the slack covers.
juce::int64 tickOf (juce::int64 t)
{
    if (t % SoundLists::twoSecondTickNs == 0)
        return SoundLists::twoSecondTickNs;
    if (t % SoundLists::secondTickNs == 0)
        return SoundLists::secondTickNs;
    return 0;
}
} // namespace

juce::int64 SoundLists::doubtOf (const folderwalk::Stamp& stamp, juce::int64 wallBegan, juce::int64 wallEnded,
                                 bool stoodStill)
{
    if (stoodStill)
        return never;
    juce::int64 doubt = 0;
    bool told = false;
    for (const auto t : { stamp.modifiedNs, stamp.changedNs })
    {
        // Before any date a change carries (or nothing there): this time tells nothing,
        // the other may.
        if (t < earliestTrustedNs)
            continue;
        told = true;
        // Ahead of every clock that read within the walk: a change made now carries an
        // earlier time, so it moves this one.
        if (t > wallEnded + clockSlackNs)
            continue;
        // A change is stamped at the start of its tick, by a clock up to the slack behind
        // the process's: until then it may carry this time.
        doubt = std::max (doubt, t + tickOf (t) + clockSlackNs - wallBegan);
    }
    return told ? doubt : never;
}

void SoundLists::place (Listing& made, const Listing& previous, Kind kind, juce::int64 steadyBegan)
{
    const auto& stamps = *made.stamps;

    // A folder whose names changed while a stamp its previous walk trusted stayed as it
    // was: its stamps tell nothing, now and later (as long as it is walked).
    std::unordered_map<juce::String, const folderwalk::Stamp*, PathHash> before;
    if (previous.made && previous.stamps != nullptr)
    {
        before.reserve (previous.stamps->size());
        for (const auto& stamp : *previous.stamps)
            if (stamp.folder && stamp.entries != 0)
                before.emplace (stamp.path, &stamp);
    }
    std::set<juce::String> still;
    for (const auto& stamp : stamps)
    {
        if (! stamp.folder || stamp.entries == 0)
            continue;
        bool stood = stoodStill[kind].count (stamp.path) != 0;
        if (! stood)
        {
            const auto found = before.find (stamp.path);
            stood = found != before.end() && *found->second == stamp && found->second->entries != stamp.entries
                 && doubtOf (*found->second, previous.wallBegan, previous.wallEnded, false) == 0;
        }
        if (stood)
            still.insert (stamp.path);
    }
    stoodStill[kind] = std::move (still);

    auto compared = std::make_shared<std::vector<Doubt>>();
    juce::int64 walkAgain = 0;
    for (std::size_t i = 0; i < stamps.size(); ++i)
    {
        const auto& stamp = stamps[i];
        const auto doubt = doubtOf (stamp, made.wallBegan, made.wallEnded, stoodStill[kind].count (stamp.path) != 0);
        if (doubt == 0)
            continue;
        const auto until = doubt == never ? never : steadyBegan + doubt;
        if (stamp.folder && stamp.entries != 0)
            compared->push_back ({ i, until });
        else if (doubt != never)
            walkAgain = std::max (walkAgain, until);
    }
    made.compared = std::move (compared);
    made.walkAgainNs = walkAgain;
}

unsigned SoundLists::ask (Kind kind, const juce::String& key, const juce::Array<juce::File>& folders)
{
    const auto serial = ++serials;
    for (auto& request : queue)
        if (request.kind == kind && request.key == key)
        {
            request.serial = serial;
            // A check queued becomes the walk asked for, at once.
            request.checkOnly = false;
            request.notBeforeNs = 0;
            walked.notify_all();
            return serial;
        }

    // A newer request of a kind replaces the older ones that nobody waits for.
    const auto awaited = [this] (const Request& r)
    {
        return std::any_of (waiters.begin(), waiters.end(), [&r] (const Waiter* w)
                            { return ! w->answered && w->kind == r.kind && w->key == r.key; });
    };
    queue.erase (std::remove_if (queue.begin(), queue.end(),
                                 [&] (const Request& r) { return r.kind == kind && ! awaited (r); }),
                 queue.end());

    return enqueue ({ kind, key, folders, serial, false, 0 }) ? serial : 0;
}

bool SoundLists::enqueue (Request request)
{
    if (! isThreadRunning() && ! startThread (juce::Thread::Priority::low))
        return false;
    queue.push_back (std::move (request));
    walked.notify_all();
    return true;
}

void SoundLists::askCheck (Kind kind, const juce::String& key, const juce::Array<juce::File>& folders)
{
    // A walk under way or queued leaves a list of its own to look at.
    if (walking && walkingKind == kind)
        return;
    for (const auto& request : queue)
        if (request.kind == kind)
            return;
    enqueue ({ kind, key, folders, 0, true, lastCheckEndNs[kind] + 4 * lastCheckCostNs[kind] });
}

bool SoundLists::get (Kind kind, const juce::Array<juce::File>& folders, int waitMs, juce::Array<juce::File>& out)
{
    const auto key = keyOf (folders);
    std::unique_lock<std::mutex> guard (lock);
    auto& list = lists[kind];
    if (list.made && list.key == key && ! list.stale)
    {
        // What neither stamps nor names could tell just after its walk is seen by a walk
        // begun after that, for everyone; meanwhile the list stands.
        if (list.walkAgainNs != 0 && steadyNow() >= list.walkAgainNs)
        {
            if (! (walking && walkingKind == kind && walkingKey == key))
                ask (kind, key, folders);
        }
        else
        {
            askCheck (kind, key, folders);
        }
        const auto files = list.files;
        guard.unlock();
        out = *files;
        return true;
    }

    Waiter waiter;
    waiter.kind = kind;
    waiter.key = key;
    waiter.folders = folders;
    if (walking && walkingKind == kind && walkingKey == key)
    {
        // The walk under way answers this call too, unless what it saw changes before it ends.
        waiter.serial = walkingSerial;
        waiter.joined = true;
    }
    else if ((waiter.serial = ask (kind, key, folders)) == 0)
    {
        // No thread to be had: the caller walks, as it would without this object.
        guard.unlock();
        out = seams.walk (kind, folders, {});
        return true;
    }

    if (waitMs != 0)
    {
        waiters.push_back (&waiter);
        const auto answered = [&waiter] { return waiter.answered; };
        if (waitMs < 0)
            walked.wait (guard, answered);
        else
            walked.wait_for (guard, std::chrono::milliseconds (waitMs), answered);
        waiters.erase (std::find (waiters.begin(), waiters.end(), &waiter));
    }

    const auto files = waiter.answered ? waiter.files : (list.made && list.key == key ? list.files : nullptr);
    guard.unlock();
    out = files != nullptr ? *files : juce::Array<juce::File>();
    return waiter.answered;
}

void SoundLists::answerWaiters (const Listing& made, Kind kind, bool unchangedSince)
{
    for (auto* w : waiters)
    {
        if (w->answered || w->kind != kind || w->key != made.key)
            continue;
        // Walks of one kind run in the order asked, so a walk asked after the call
        // answers it whatever its stamps say; the walk a call joined answers it only when
        // nothing it saw changed by its end.
        const bool answers = w->joined ? w->serial == made.serial : made.serial >= w->serial;
        if (! answers)
            continue;
        if (! w->joined || unchangedSince)
        {
            w->answered = true;
            w->files = made.files;
            continue;
        }
        // Something it saw changed: walked again at once.
        w->joined = false;
        w->serial = ask (kind, w->key, w->folders);
    }
}

bool SoundLists::idle() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return queue.empty() && ! working;
}

juce::Array<juce::File> SoundLists::takeCutShort()
{
    const std::lock_guard<std::mutex> guard (lock);
    juce::Array<juce::File> fresh;
    for (const auto& list : lists)
        for (const auto& folder : list.cutShort)
            if (cutShortGiven.insert (folder.getFullPathName()).second)
                fresh.add (folder);
    return fresh;
}

void SoundLists::run()
{
    threadnames::nameThisThread (threadnames::soundWalk);
    while (! threadShouldExit())
    {
        Request request;
        Listing previous;
        {
            std::unique_lock<std::mutex> guard (lock);
            for (;;)
            {
                if (threadShouldExit())
                    return;
                const auto now = steadyNow();
                const auto ready = std::find_if (queue.begin(), queue.end(),
                                                 [now] (const Request& r) { return r.notBeforeNs <= now; });
                if (ready != queue.end())
                {
                    request = std::move (*ready);
                    queue.erase (ready);
                    break;
                }
                if (queue.empty())
                {
                    walked.wait (guard);
                    continue;
                }
                auto earliest = queue.front().notBeforeNs;
                for (const auto& r : queue)
                    earliest = std::min (earliest, r.notBeforeNs);
                // Looked at again at least every second.
                walked.wait_for (guard, std::chrono::nanoseconds (std::min<juce::int64> (earliest - now, 1000000000)));
            }

            const auto& list = lists[request.kind];
            if (request.checkOnly)
            {
                if (! list.made || list.key != request.key || list.stale)
                    continue;
                previous = list;
                working = true;
            }
            else
            {
                walking = working = true;
                walkingKind = request.kind;
                walkingKey = request.key;
                walkingSerial = request.serial;
                if (list.made && list.key == request.key)
                    previous = list;
            }
        }

        if (request.checkOnly)
        {
            const auto began = steadyNow();
            const bool same = unchanged (*previous.stamps, *previous.compared, true);
            if (threadShouldExit())
                return;
            // The folders whose doubt had ended when this check began, and whose names it
            // found as they were: from now on a change moves their stamps.
            Doubts settled;
            if (same)
            {
                std::vector<Doubt> left;
                for (const auto& doubt : *previous.compared)
                    if (doubt.untilNs > began)
                        left.push_back (doubt);
                if (left.size() != previous.compared->size())
                    settled = std::make_shared<const std::vector<Doubt>> (std::move (left));
            }
            {
                const std::lock_guard<std::mutex> guard (lock);
                lastCheckEndNs[request.kind] = steadyNow();
                lastCheckCostNs[request.kind] = lastCheckEndNs[request.kind] - began;
                auto& list = lists[request.kind];
                if (list.generation == previous.generation)
                {
                    if (! same)
                    {
                        list.stale = true;
                        ask (request.kind, request.key, request.folders);
                    }
                    else if (settled != nullptr)
                    {
                        list.compared = std::move (settled);
                    }
                }
                working = false;
                checked.fetch_add (1, std::memory_order_release);
            }
            continue;
        }

        Listing made;
        made.made = true;
        made.key = request.key;
        made.serial = request.serial;
        made.wallBegan = seams.wallNs();
        const auto steadyBegan = steadyNow();
        auto stamps = std::make_shared<std::vector<folderwalk::Stamp>>();
        soundfolders::WalkRecord record;
        record.seen = stamps.get();
        record.cutShort = &made.cutShort;
        record.stop = [this] { return threadShouldExit(); };
        made.files = std::make_shared<const juce::Array<juce::File>> (seams.walk (request.kind, request.folders, record));
        made.wallEnded = seams.wallNs();
        made.stamps = std::move (stamps);
        if (threadShouldExit())
            return;
        place (made, previous, request.kind, steadyBegan);

        // From here on a caller asks for a walk of its own rather than join this one, so
        // that whoever joined it is known now, and the stamps are read again for them
        // with the lock let go.
        bool joined = false;
        {
            const std::lock_guard<std::mutex> guard (lock);
            walking = false;
            joined = std::any_of (waiters.begin(), waiters.end(), [&made] (const Waiter* w)
                                  { return ! w->answered && w->joined && w->serial == made.serial; });
        }
        const bool unchangedSince = ! joined || unchanged (*made.stamps, *made.compared, true);
        if (threadShouldExit())
            return;

        {
            const std::lock_guard<std::mutex> guard (lock);
            auto& list = lists[request.kind];
            made.generation = ++generations;
            list = std::move (made);
            finished.fetch_add (1, std::memory_order_release);
            answerWaiters (list, request.kind, unchangedSince);
            working = false;
        }
        walked.notify_all();
    }
}
