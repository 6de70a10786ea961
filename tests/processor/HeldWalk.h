// A walk of the sound lists that the test holds under way.
#pragma once

#include "processor/SoundFolders.h"
#include "processor/SoundLists.h"
#include "support/HangGuard.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace soundlisttest
{
// A walk the test holds under way: every call counts itself, gives what `body` finds (by
// default one sound in each folder, a piano or a sample by the kind), and waits while
// held before it ends.
struct HeldWalk
{
    std::mutex m;
    std::condition_variable cv;
    bool held = true;
    int started = 0;
    int calls[2] {};
    SoundLists::Walk body = [] (SoundLists::Kind kind, const juce::Array<juce::File>& folders, const soundfolders::WalkRecord&)
    {
        juce::Array<juce::File> found;
        for (const auto& f : folders)
            found.add (f.getChildFile (kind == SoundLists::pianos ? "Sound.npno" : "Sound.nsmp"));
        return found;
    };

    SoundLists::Walk walk()
    {
        return [this] (SoundLists::Kind kind, const juce::Array<juce::File>& folders, const soundfolders::WalkRecord& record)
        {
            auto found = body (kind, folders, record);
            std::unique_lock<std::mutex> guard (m);
            ++calls[kind];
            ++started;
            cv.notify_all();
            cv.wait (guard, [this] { return ! held; });
            return found;
        };
    }
    bool waitStarted (int count)
    {
        std::unique_lock<std::mutex> guard (m);
        return cv.wait_for (guard, std::chrono::milliseconds (testsupport::kHangGuardMs), [&] { return started >= count; });
    }
    // Holds the walks that start from now on.
    void hold()
    {
        const std::lock_guard<std::mutex> guard (m);
        held = true;
    }
    void release()
    {
        const std::lock_guard<std::mutex> guard (m);
        held = false;
        cv.notify_all();
    }
};

// Lets a held walk go when the test ends early, before the lists it runs in are destroyed.
struct Releases
{
    HeldWalk& walk;
    ~Releases() { walk.release(); }
};
} // namespace soundlisttest
