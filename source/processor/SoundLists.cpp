// The lists of pianos and samples as last found, walked again on a thread of their own.
#include "processor/SoundLists.h"

#include <algorithm>
#include <chrono>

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

// The file system's clock: the one its time stamps are written by.
juce::int64 wallClockNs()
{
    return (juce::int64) std::chrono::duration_cast<std::chrono::nanoseconds> (
               std::chrono::system_clock::now().time_since_epoch()).count();
}

// Every entry and byte change moves a modification time to the clock's "now", so a walk
// begun a margin after every modification time it saw cannot have missed one made in the
// same tick. A time within the margin leaves the list in doubt until the clock has passed
// it (nothing else can settle it: a second walk in the same tick sees the same stamps
// whatever was added). A time in the future cannot be placed: two walks must agree.
struct Settling
{
    juce::int64 doubtUntilNs = 0;
    bool future = false;
};

Settling settlingOf (const std::vector<folderwalk::Stamp>& stamps, juce::int64 began)
{
    Settling out;
    for (const auto& stamp : stamps)
    {
        if (stamp.modifiedNs > began)
            out.future = true;
        else if (stamp.modifiedNs >= began - SoundLists::settleMarginNs)
            out.doubtUntilNs = std::max (out.doubtUntilNs, stamp.modifiedNs + SoundLists::settleMarginNs + 1);
    }
    return out;
}

juce::Array<juce::File> findSounds (SoundLists::Kind kind, const juce::Array<juce::File>& folders,
                                    const soundfolders::WalkRecord& record)
{
    return soundfolders::findSounds (folders, kind == SoundLists::pianos ? soundfolders::pianoExtensions
                                                                         : soundfolders::sampleExtensions,
                                     record);
}
} // namespace

SoundLists::SoundLists() : SoundLists (findSounds) {}

SoundLists::SoundLists (Walk w) : juce::Thread ("Tavolin sound walk"), walk (std::move (w)) {}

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

bool SoundLists::unchanged (const std::vector<folderwalk::Stamp>& stamps, bool stoppable) const
{
    for (const auto& stamp : stamps)
    {
        if (stoppable && threadShouldExit())
            return false;
        if (folderwalk::stampOf (stamp.path) != stamp)
            return false;
    }
    return true;
}

unsigned SoundLists::ask (Kind kind, const juce::String& key, const juce::Array<juce::File>& folders,
                          juce::int64 notBeforeNs)
{
    const auto serial = ++serials;
    for (auto& request : queue)
        if (request.kind == kind && request.key == key)
        {
            request.serial = serial;
            request.checkOnly = false;
            request.notBeforeNs = std::min (request.notBeforeNs, notBeforeNs);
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

    return enqueue ({ kind, key, folders, serial, false, notBeforeNs }) ? serial : 0;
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

bool SoundLists::get (Kind kind, const juce::Array<juce::File>& folders, int waitMs, bool settled,
                      juce::Array<juce::File>& out)
{
    const auto key = keyOf (folders);
    std::unique_lock<std::mutex> guard (lock);
    auto& list = lists[kind];
    const bool ofThese = list.made && list.key == key;
    // A list in doubt may lack a change made in the same tick as its walk, which moved no
    // stamp. Past its margin it is walked again for everyone: only now can a walk see what
    // the stamps could not tell. Before that, a caller that waits has it walked again (a
    // walk begun now sees every change made before the call); a look that does not wait
    // takes it as it is.
    const bool inDoubt = ofThese && list.doubtUntilNs != 0;
    const bool doubtPassed = inDoubt && wallClockNs() >= list.doubtUntilNs;
    const bool usable = ofThese && ! list.stale && ! (waitMs == 0 ? doubtPassed : inDoubt) && (list.settled || ! settled);

    if (waitMs == 0 && usable)
    {
        askCheck (kind, key, folders);
        const auto files = list.files;
        guard.unlock();
        out = *files;
        return true;
    }
    if (usable)
    {
        // The stamps are read with the lock let go, so that nobody else waits for them.
        const auto stamps = list.stamps;
        const auto files = list.files;
        const auto generation = list.generation;
        guard.unlock();
        const bool same = unchanged (*stamps, false);
        guard.lock();
        if (same)
        {
            guard.unlock();
            out = *files;
            return true;
        }
        if (list.generation == generation)
            list.stale = true;
    }

    Waiter waiter;
    waiter.kind = kind;
    waiter.key = key;
    waiter.folders = folders;
    waiter.settled = settled;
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
        out = walk (kind, folders, {});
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
        const bool fresh = ! w->joined || unchangedSince;
        if (fresh && (made.settled || ! w->settled))
        {
            w->answered = true;
            w->files = made.files;
            continue;
        }
        // Walked again: at once when something changed or two walks must agree, once the
        // clock has passed the margin when that is what keeps the list unsettled.
        w->joined = false;
        w->serial = ask (kind, w->key, w->folders, fresh ? made.doubtUntilNs : 0);
    }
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
                const auto now = wallClockNs();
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
                // Looked at again at least every second, in case the clock is set.
                walked.wait_for (guard, std::chrono::nanoseconds (std::min<juce::int64> (earliest - now, 1000000000)));
            }

            const auto& list = lists[request.kind];
            if (request.checkOnly)
            {
                if (! list.made || list.key != request.key || list.stale)
                    continue;
                previous = list;
            }
            else
            {
                walking = true;
                walkingKind = request.kind;
                walkingKey = request.key;
                walkingSerial = request.serial;
                if (list.made && list.key == request.key)
                    previous = list;
            }
        }

        if (request.checkOnly)
        {
            const auto began = wallClockNs();
            const bool same = unchanged (*previous.stamps, true);
            if (threadShouldExit())
                return;
            {
                const std::lock_guard<std::mutex> guard (lock);
                lastCheckEndNs[request.kind] = wallClockNs();
                lastCheckCostNs[request.kind] = lastCheckEndNs[request.kind] - began;
                auto& list = lists[request.kind];
                if (! same && list.generation == previous.generation)
                {
                    list.stale = true;
                    ask (request.kind, request.key, request.folders);
                }
            }
            continue;
        }

        Listing made;
        made.made = true;
        made.key = request.key;
        made.serial = request.serial;
        const auto began = wallClockNs();
        auto stamps = std::make_shared<std::vector<folderwalk::Stamp>>();
        soundfolders::WalkRecord record;
        record.seen = stamps.get();
        record.cutShort = &made.cutShort;
        record.stop = [this] { return threadShouldExit(); };
        made.files = std::make_shared<const juce::Array<juce::File>> (walk (request.kind, request.folders, record));
        made.stamps = std::move (stamps);
        if (threadShouldExit())
            return;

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
        const bool unchangedSince = ! joined || unchanged (*made.stamps, true);

        const auto settling = settlingOf (*made.stamps, began);
        made.doubtUntilNs = settling.doubtUntilNs;
        // What a walk of the same folders saw before, seen again, settles what the clock
        // cannot place; never a list whose files differ, nor one in doubt.
        made.settled = settling.doubtUntilNs == 0
                    && (! settling.future
                        || (previous.made && *previous.stamps == *made.stamps && *previous.files == *made.files));
        if (threadShouldExit())
            return;

        {
            const std::lock_guard<std::mutex> guard (lock);
            auto& list = lists[request.kind];
            made.generation = ++generations;
            list = std::move (made);
            finished.fetch_add (1, std::memory_order_release);
            answerWaiters (list, request.kind, unchangedSince);
        }
        walked.notify_all();
    }
}
