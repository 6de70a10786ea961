// The lists of pianos and samples as last found, walked again on a thread of their own.
#include "processor/SoundLists.h"

#include "processor/SoundFolders.h"

#include <chrono>

namespace
{
juce::String keyOf (const juce::Array<juce::File>& folders)
{
    juce::String key;
    for (const auto& f : folders)
        key << f.getFullPathName() << "\n";
    return key;
}

// The file system's clock: the one its time stamps are written by.
juce::int64 wallClockNs()
{
    return (juce::int64) std::chrono::duration_cast<std::chrono::nanoseconds> (
               std::chrono::system_clock::now().time_since_epoch()).count();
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
    // A walk asks to stop before every entry it looks at.
    stopThread (10000);
}

bool SoundLists::unchanged (const Listing& listing)
{
    for (const auto& stamp : listing.stamps)
        if (! (folderwalk::stampOf (stamp.path) == stamp))
            return false;
    return true;
}

bool SoundLists::current (const Listing& listing, const juce::String& key, bool settled) const
{
    return listing.made && listing.key == key && (listing.settled || ! settled) && unchanged (listing);
}

bool SoundLists::get (Kind kind, const juce::Array<juce::File>& folders, int waitMs, bool settled,
                      juce::Array<juce::File>& out)
{
    const auto key = keyOf (folders);
    std::unique_lock<std::mutex> guard (lock);
    const auto& list = lists[kind];
    if (current (list, key, settled))
    {
        out = list.files;
        return true;
    }

    // The newest request of a kind replaces one not yet taken; a walk under way finishes
    // first and is then checked like any other list.
    auto& request = requests[kind];
    request.pending = true;
    request.key = key;
    request.folders = folders;
    request.serial = ++serials;
    const auto serial = request.serial;
    if (! isThreadRunning() && ! startThread (juce::Thread::Priority::low))
    {
        // No thread to be had: the caller walks, as it would without this object.
        request.pending = false;
        guard.unlock();
        out = walk (kind, folders, {});
        return true;
    }
    walked.notify_all();

    // A walk asked for after this call began is fresh whatever its stamps say; an earlier
    // one is fresh when nothing it saw has changed.
    const auto answered = [&] { return list.made && list.key == key && (list.serial >= serial || current (list, key, settled)); };
    if (waitMs < 0)
        walked.wait (guard, answered);
    else if (waitMs > 0)
        walked.wait_for (guard, std::chrono::milliseconds (waitMs), answered);

    const bool fresh = answered();
    out = list.made && list.key == key ? list.files : juce::Array<juce::File>();
    return fresh;
}

void SoundLists::run()
{
    while (! threadShouldExit())
    {
        Request request;
        int kind = 0;
        {
            std::unique_lock<std::mutex> guard (lock);
            walked.wait (guard, [this] { return threadShouldExit() || requests[0].pending || requests[1].pending; });
            if (threadShouldExit())
                return;
            kind = requests[pianos].pending ? pianos : samples;
            request = requests[kind];
            requests[kind].pending = false;
        }

        Listing made;
        made.made = true;
        made.key = request.key;
        made.serial = request.serial;
        const auto began = wallClockNs();
        soundfolders::WalkRecord record;
        record.seen = &made.stamps;
        record.stop = [this] { return threadShouldExit(); };
        made.files = walk ((Kind) kind, request.folders, record);
        if (threadShouldExit())
            return;
        made.settled = true;
        for (const auto& stamp : made.stamps)
            if (stamp.modifiedNs >= began - settleMarginNs)
                made.settled = false;

        {
            const std::lock_guard<std::mutex> guard (lock);
            lists[kind] = std::move (made);
            finished.fetch_add (1, std::memory_order_release);
        }
        walked.notify_all();
    }
}
