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
// same tick. A time in the future cannot be placed: two walks must agree instead.
bool settledByClock (const std::vector<folderwalk::Stamp>& stamps, juce::int64 began)
{
    for (const auto& stamp : stamps)
        if (stamp.modifiedNs >= began - SoundLists::settleMarginNs)
            return false;
    return true;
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

bool SoundLists::unchanged (const Listing& listing)
{
    for (const auto& stamp : listing.stamps)
        if (folderwalk::stampOf (stamp.path) != stamp)
            return false;
    return true;
}

bool SoundLists::current (const Listing& listing, const juce::String& key, bool settled)
{
    return listing.made && listing.key == key && (listing.settled || ! settled) && unchanged (listing);
}

unsigned SoundLists::ask (Kind kind, const juce::String& key, const juce::Array<juce::File>& folders)
{
    const auto serial = ++serials;
    for (auto& request : queue)
        if (request.kind == kind && request.key == key)
        {
            request.serial = serial;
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

    if (! isThreadRunning() && ! startThread (juce::Thread::Priority::low))
        return 0;
    queue.push_back ({ kind, key, folders, serial });
    walked.notify_all();
    return serial;
}

bool SoundLists::get (Kind kind, const juce::Array<juce::File>& folders, int waitMs, bool settled,
                      juce::Array<juce::File>& out)
{
    const auto key = keyOf (folders);
    std::unique_lock<std::mutex> guard (lock);
    const auto& list = lists[kind];
    if (current (list, key, settled))
    {
        const auto files = list.files;
        guard.unlock();
        out = *files;
        return true;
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

void SoundLists::answerWaiters (const Listing& made, Kind kind)
{
    for (auto* w : waiters)
    {
        if (w->answered || w->kind != kind || w->key != made.key)
            continue;
        if (! w->joined)
        {
            // Walks of one kind run in the order asked, so a walk asked after the call
            // answers it whatever its stamps say.
            if (made.serial >= w->serial)
            {
                w->answered = true;
                w->files = made.files;
            }
        }
        else if (w->serial == made.serial)
        {
            if (current (made, made.key, w->settled))
            {
                w->answered = true;
                w->files = made.files;
            }
            else
            {
                w->joined = false;
                w->serial = ask (kind, w->key, w->folders);
            }
        }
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
        {
            std::unique_lock<std::mutex> guard (lock);
            walked.wait (guard, [this] { return threadShouldExit() || ! queue.empty(); });
            if (threadShouldExit())
                return;
            request = std::move (queue.front());
            queue.pop_front();
            walking = true;
            walkingKind = request.kind;
            walkingKey = request.key;
            walkingSerial = request.serial;
        }

        Listing made;
        made.made = true;
        made.key = request.key;
        made.serial = request.serial;
        const auto began = wallClockNs();
        soundfolders::WalkRecord record;
        record.seen = &made.stamps;
        record.cutShort = &made.cutShort;
        record.stop = [this] { return threadShouldExit(); };
        made.files = std::make_shared<const juce::Array<juce::File>> (walk (request.kind, request.folders, record));
        if (threadShouldExit())
            return;

        {
            const std::lock_guard<std::mutex> guard (lock);
            auto& list = lists[request.kind];
            // What a walk of the same folders saw before, seen again, settles what the
            // clock cannot.
            made.settled = settledByClock (made.stamps, began)
                        || (list.made && list.key == made.key && list.stamps == made.stamps && *list.files == *made.files);
            list = std::move (made);
            walking = false;
            finished.fetch_add (1, std::memory_order_release);
            answerWaiters (list, request.kind);
        }
        walked.notify_all();
    }
}
