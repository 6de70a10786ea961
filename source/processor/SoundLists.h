// The lists of pianos and samples as last found, walked again on a thread of their own.
#pragma once

#include "files/FolderWalk.h"
#include "processor/SoundFolders.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

// The pianos and the samples of the sound folders as the last walk of them found them,
// with the stamps of every folder, bundle and dangling link that walk looked at. A list
// stays in use while it was made for the same folders and nothing it was made from is
// known to have changed. A look never reads the file system, whether it waits or not: it
// takes the list and leaves the check of its stamps to the walk thread, which walks again
// when one changed, so a library of tens of thousands of folders never holds the window. A
// caller that waits does so only for a list of its folders that is not there yet or that a
// check found out of date; one that asks while a walk of the same folders is under way is
// answered by that walk, and every caller that waits by a walk of its own folders.
//
// Whether a stamp tells every change made after its walk is decided in one place
// (doubtOf). A change is stamped by the file system's clock, in ticks of its own (two
// seconds on FAT, one on some, a few milliseconds where stamps carry finer times), and
// that clock may run a little behind or ahead of the process's. So a stamp within a tick
// of its walk may be left as it is by a change made just after; a folder so stamped has
// its names compared at the checks until one begun after that tick has passed finds them
// as they were, and anything else so stamped (a bundle) has its list walked once more, by
// the first look after the tick. A stamp dated before any real change (the root of some
// sticks reads 1970 whatever is added), and one that stood still across a change its
// folder's names showed, tell nothing: those folders have their names compared at every
// check. A stamp dated ahead of every clock a change could carry now (another machine's
// clock, a clock stepped back) is moved by the next change.
//
// Time rules (when a check may run, when a doubt ends) keep to a clock that never steps;
// the file system's clock is read only to place the stamps a walk saw.
//
// Any thread; callers that wait are woken by the walk they wait for.
class SoundLists : private juce::Thread
{
public:
    enum Kind
    {
        pianos = 0,
        samples = 1
    };

    // One walk: the sounds of a kind in the folders, noting what it saw in the record.
    using Walk = std::function<juce::Array<juce::File> (Kind, const juce::Array<juce::File>& folders,
                                                        const soundfolders::WalkRecord& record)>;

    // What the lists reach the system through (tests stand in for it); each left empty is
    // the system's own.
    struct Seams
    {
        Walk walk;                                                           // the sound-folder search
        std::function<folderwalk::Stamp (const juce::String& path)> stampOf; // folderwalk::stampOf
        std::function<juce::int64 (const juce::String& path)> entriesOf;     // folderwalk::entriesOf
        std::function<juce::int64()> steadyNs;                               // a clock that never steps
        std::function<juce::int64()> wallNs;                                 // the file system's clock
    };

    SoundLists();
    // With another walk than the sound-folder search.
    explicit SoundLists (Walk walk);
    explicit SoundLists (Seams seams);
    ~SoundLists() override;

    // The list of that kind for the folders, into `out`. No call reads the file system: a
    // list not known to be out of date is taken at once, and its stamps are checked on the
    // walk thread (which walks again when one changed), so a change shows within a check
    // and a walk of its being made. Otherwise a walk starts (unless one of these folders is
    // under way) and
    //   waitMs < 0: the call waits for it;
    //   waitMs = 0: the call does not wait; `out` gets the last list of these folders
    //               (empty when there is none);
    //   waitMs > 0: the call waits that long at most.
    // True when `out` is current, as far as the last check of its stamps tells.
    bool get (Kind kind, const juce::Array<juce::File>& folders, int waitMs, juce::Array<juce::File>& out);

    // The number of walks finished so far: a change tells that a list may have changed.
    unsigned walksFinished() const noexcept { return finished.load (std::memory_order_acquire); }
    // The number of checks of a list's stamps finished so far.
    unsigned checksFinished() const noexcept { return checked.load (std::memory_order_acquire); }
    // True when no walk or check is under way or asked for.
    bool idle() const;

    // The sound folders whose last walk stopped at the entry bound, so that some of their
    // sounds are missing; each is given once in the lifetime of these lists.
    juce::Array<juce::File> takeCutShort();

    // The coarse ticks of file systems' clocks: two seconds (FAT) and one second.
    static constexpr juce::int64 twoSecondTickNs = 2000000000;
    static constexpr juce::int64 secondTickNs = 1000000000;
    // How far a file system's clock may run behind or ahead of the process's (a driver's
    // clock lags by a few milliseconds, a server's may run ahead), and the steps of a few
    // milliseconds by which the system's coarse clock, which stamps finer times, moves.
    static constexpr juce::int64 clockSlackNs = 100000000;
    // Stamps before 1980 (which no FAT volume can even store) tell nothing.
    static constexpr juce::int64 earliestTrustedNs = (juce::int64) 315532800 * 1000000000;
    static constexpr juce::int64 never = std::numeric_limits<juce::int64>::max();

private:
    // How long after a walk began (ns) a change may leave a stamp that walk took as it
    // was: 0 when every change moves it, `never` when it tells nothing (nor does a path
    // with nothing there, whose stamp whatever comes there moves). `wallBegan` and
    // `wallEnded` are the file system's clock as the walk began and ended; `stoodStill`:
    // the stamp of this folder stayed the same across a change its names showed.
    static juce::int64 doubtOf (const folderwalk::Stamp& stamp, juce::int64 wallBegan, juce::int64 wallEnded,
                                bool stoodStill);

    using Files = std::shared_ptr<const juce::Array<juce::File>>;
    using Stamps = std::shared_ptr<const std::vector<folderwalk::Stamp>>;
    // A folder stamp in doubt: its names are compared at the checks until one begun at or
    // after `untilNs` (steady clock; `never`: at every check) finds them as they were.
    struct Doubt
    {
        std::size_t stamp = 0;
        juce::int64 untilNs = never;
    };
    using Doubts = std::shared_ptr<const std::vector<Doubt>>;

    // Written by the walk thread, under the lock (`stale` and `compared` by its checks
    // too); files, stamps and doubts are never changed once made, so they are read outside
    // the lock.
    struct Listing
    {
        bool made = false;
        juce::String key;  // the folders it was made for
        unsigned serial = 0; // of the newest request it answers
        unsigned generation = 0; // tells one listing from the next
        juce::int64 wallBegan = 0, wallEnded = 0; // the file system's clock around its walk
        // Steady clock (ns) from which the first look walks it again, for what neither
        // stamps nor names can tell within the tick after its walk (a bundle); 0: nothing.
        juce::int64 walkAgainNs = 0;
        bool stale = false; // a check saw a stamp or the names of a folder changed
        Files files;
        Stamps stamps;
        Doubts compared; // the folders whose names are compared too
        juce::Array<juce::File> cutShort; // sound folders the walk could not search whole
    };
    struct Request
    {
        Kind kind = pianos;
        juce::String key;
        juce::Array<juce::File> folders;
        unsigned serial = 0;
        bool checkOnly = false;       // check the list's stamps; walk only when one changed
        juce::int64 notBeforeNs = 0;  // steady clock; 0: at once
    };
    // A caller waiting in get: answered by the first walk of its folders asked for after
    // its call began (serial), or by the walk under way it joined when nothing that walk
    // saw has changed by its end.
    struct Waiter
    {
        Kind kind = pianos;
        juce::String key;
        juce::Array<juce::File> folders;
        unsigned serial = 0;
        bool joined = false;
        bool answered = false;
        Files files;
    };

    void run() override;
    // Reads the file system: never with the lock held.
    bool unchanged (const std::vector<folderwalk::Stamp>& stamps, const std::vector<Doubt>& compared,
                    bool stoppable) const;
    // The folders of a walk begun then whose names are compared, and when its list is
    // walked again (0: never); learns the folders whose stamps stood still across a change.
    // Walk thread.
    void place (Listing& made, const Listing& previous, Kind kind, juce::int64 steadyBegan);
    juce::int64 steadyNow() const;
    // Queues a walk (or joins a queued one of the same folders) and returns its serial;
    // 0 when no thread can be had. Lock held.
    unsigned ask (Kind kind, const juce::String& key, const juce::Array<juce::File>& folders);
    // Starts the walk thread when it is not running and queues the request; false when
    // no thread can be had. Lock held.
    bool enqueue (Request request);
    // Queues a check of the list's stamps unless a walk or check of that kind is queued
    // or a walk is under way. Lock held.
    void askCheck (Kind kind, const juce::String& key, const juce::Array<juce::File>& folders);
    // Lock held; `unchangedSince`: nothing the walk saw changed by its end.
    void answerWaiters (const Listing& made, Kind kind, bool unchangedSince);

    const Seams seams;
    mutable std::mutex lock;
    std::condition_variable walked; // signalled when a walk ends, and when one is asked for
    Listing lists[2];
    std::deque<Request> queue;       // distinct (kind, folders), oldest first
    std::vector<Waiter*> waiters;
    bool walking = false;            // a walk of `walkingKind` for `walkingKey` is under way
    bool working = false;            // a walk or a check taken from the queue is not done yet
    Kind walkingKind = pianos;
    juce::String walkingKey;
    unsigned walkingSerial = 0;
    unsigned serials = 0;
    unsigned generations = 0;
    // Of the last check of each kind's stamps (steady clock, ns): checks asked keep four
    // times their own length apart, so a large library looked at often keeps the walk
    // thread mostly idle.
    juce::int64 lastCheckEndNs[2] {};
    juce::int64 lastCheckCostNs[2] {};
    std::set<juce::String> cutShortGiven; // full paths
    // Per kind, the folders of its last walk whose stamps stood still across a change their
    // names showed. Walk thread.
    std::set<juce::String> stoodStill[2];
    std::atomic<unsigned> finished { 0 };
    std::atomic<unsigned> checked { 0 };

    JUCE_DECLARE_NON_COPYABLE (SoundLists)
};
