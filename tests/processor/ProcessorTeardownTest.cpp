// An instance deleted from a host's own thread while the message thread runs its timers.
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "support/MessagePump.h"
#include "support/TempHome.h"

#include <atomic>
#include <chrono>
#include <thread>

// Some hosts delete an instance from a thread of their own while the message thread goes
// on delivering the instance's timers. Here the instance's third tick is waiting (a
// moment at most) for a walk of the piano folders when the host's thread deletes it. The
// deletion must wait until that tick is over: a message posted before it began has run
// by the time the deletion stops the walk.
TEST (ProcessorTeardown, ADeletionFromAHostThreadWaitsForATickUnderWay)
{
    testsupport::TempHome home;
    auto p = std::make_unique<CorradoProcessor>();

    std::atomic<bool> walkBegun { false }, postedRan { false }, walkStopped { false };
    std::atomic<bool> postedRanAtStop { false };
    p->soundLists = std::make_unique<SoundLists> ([&] (SoundLists::Kind, const juce::Array<juce::File>&,
                                                         const soundfolders::WalkRecord&)
    {
        // A walk that lasts until the lists are taken apart (or, failing that, a while).
        walkBegun.store (true);
        for (int i = 0; i < 20000 && ! juce::Thread::currentThreadShouldExit(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        postedRanAtStop.store (postedRan.load());
        walkStopped.store (true);
        return juce::Array<juce::File>();
    });

    std::atomic<bool> deleted { false };
    std::thread host ([&]
    {
        for (int i = 0; i < 20000 && ! walkBegun.load(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        // The tick that asked for the walk is waiting for it on the message thread now.
        juce::MessageManager::callAsync ([&] { postedRan.store (true); });
        p.reset();
        deleted.store (true);
    });
    while (! deleted.load())
        testsupport::pumpMessages (1);
    host.join();

    ASSERT_TRUE (walkBegun.load()) << "the third tick asks for the piano list";
    EXPECT_TRUE (walkStopped.load());
    EXPECT_TRUE (postedRanAtStop.load()) << "the instance was taken apart while its tick still ran";
}
