// The lists of pianos and samples as last found, walked again on a thread of their own.
#pragma once

#include "files/FolderWalk.h"
#include "processor/SoundFolders.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

// The pianos and the samples of the sound folders as the last walk of them found them,
// with the stamps of every folder, bundle and dangling link that walk looked at. A list
// stays in use while it was made for the same folders and none of those stamps has
// changed; otherwise the folders are walked again, on a thread of this object's, so a
// library of thousands of files never holds the message thread unless a caller asks to
// wait for it. A caller that asks while a walk of the same folders is under way is
// answered by that walk; every caller that waits is answered by a walk of its own folders.
//
// Some stamps cannot tell every change. One within a short margin before its walk began
// may hide a change made in the same tick of the file system's clock (whole seconds on
// some, two on others); one dated in the future (another machine's clock) or before any
// date a real change carries (the root of some sticks reads 1970 whatever is added), or
// one that stayed the same across a change its folder's entries showed, tells nothing. A
// folder with such a stamp has its entries compared at every check as well. A list with
// stamps within the margin is walked once more after the clock has passed it, by the first
// look after that: only a walk begun then sees what neither stamps nor names tell (a link
// re-targeted to a folder of the same names, a bundle rewritten within the tick).
//
// A look that does not wait never reads the file system: it takes the last list and
// leaves the check of its stamps to the walk thread, which walks again when one changed,
// so a library of tens of thousands of folders never holds the window. A look that waits
// checks the stamps itself and waits for a walk only when one changed.
//
// Time rules (when a check may run, when the margin has passed) keep to a clock that
// never steps; the file system's clock is read only to place the stamps a walk saw.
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
        std::function<juce::int64()> steadyNs;                               // a clock that never steps
        std::function<juce::int64()> wallNs;                                 // the file system's clock
    };

    SoundLists();
    // With another walk than the sound-folder search.
    explicit SoundLists (Walk walk);
    explicit SoundLists (Seams seams);
    ~SoundLists() override;

    // The list of that kind for the folders, into `out`.
    //   waitMs < 0: waits for a walk when the list is not current; the result is fresh.
    //   waitMs = 0: never waits nor reads the file system; a list not known to be out of
    //               date is taken and its stamps are checked on the walk thread (which
    //               walks again when one changed); otherwise a walk starts (unless one of
    //               these folders is under way). `out` gets the last list of these
    //               folders (empty when there is none).
    //   waitMs > 0: waits that long at most.
    // A list with stamps within the margin before its walk is current until the clock has
    // passed that margin. True when `out` is current (as far as the last check of its
    // stamps tells, without waiting).
    bool get (Kind kind, const juce::Array<juce::File>& folders, int waitMs, juce::Array<juce::File>& out);

    // The number of walks finished so far: a change tells that a list may have changed.
    unsigned walksFinished() const noexcept { return finished.load (std::memory_order_acquire); }

    // The sound folders whose last walk stopped at the entry bound, so that some of their
    // sounds are missing; each is given once in the lifetime of these lists.
    juce::Array<juce::File> takeCutShort();

    // How long before a walk a stamp must lie for the walk to have seen every change it
    // stands for (the coarsest clock of the file systems in use: two seconds on some).
    static constexpr juce::int64 settleMarginNs = 2000000000;
    // Stamps before 1980 (which no FAT volume can even store) tell nothing.
    static constexpr juce::int64 earliestTrustedNs = (juce::int64) 315532800 * 1000000000;

private:
    using Files = std::shared_ptr<const juce::Array<juce::File>>;
    using Stamps = std::shared_ptr<const std::vector<folderwalk::Stamp>>;
    using Indexes = std::shared_ptr<const std::vector<std::size_t>>;

    // Written by the walk thread only (`stale` also by a caller that saw a stamp change);
    // files and stamps are never changed once made, so they are read outside the lock.
    struct Listing
    {
        bool made = false;
        juce::String key;  // the folders it was made for
        unsigned serial = 0; // of the newest request it answers
        unsigned generation = 0; // tells one listing from the next
        // Steady clock (ns) after which this list is walked again, for what the walk could
        // not see of stamps within the margin; 0: nothing in doubt.
        juce::int64 doubtUntilNs = 0;
        bool stale = false; // a stamp was seen changed since the walk
        Files files;
        Stamps stamps;
        Indexes compared; // the folder stamps whose entries are compared too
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
    bool unchanged (const std::vector<folderwalk::Stamp>& stamps, const std::vector<std::size_t>& compared,
                    bool stoppable) const;
    // The folders of a walk begun then whose entries are compared, and when its list is
    // walked again (0: never); learns the folders whose stamps stood still across a change.
    // Walk thread.
    void place (Listing& made, const Listing& previous, juce::int64 wallBegan, juce::int64 steadyBegan);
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
    Kind walkingKind = pianos;
    juce::String walkingKey;
    unsigned walkingSerial = 0;
    unsigned serials = 0;
    unsigned generations = 0;
    // Of the last check of each kind's stamps (steady clock, ns): checks asked without
    // waiting keep four times their own length apart, so a large library looked at
    // often keeps the walk thread mostly idle.
    juce::int64 lastCheckEndNs[2] {};
    juce::int64 lastCheckCostNs[2] {};
    std::set<juce::String> cutShortGiven; // full paths
    std::set<juce::String> distrusted;    // folders whose stamps stood still across a change; walk thread
    std::atomic<unsigned> finished { 0 };

    JUCE_DECLARE_NON_COPYABLE (SoundLists)
};
