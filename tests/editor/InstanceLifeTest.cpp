// An instance's whole life, over and over, as hosts that scan plug-ins or load and close
// projects live it: made, prepared, its window opened and closed, played, automated from
// another thread while blocks run, saved and restored, and deleted while its own threads
// are at work, with a second instance alive beside it.
#include <gtest/gtest.h>

#include "editor/CorradoEditor.h"
#include "processor/SettingsFile.h"
#include "support/BusyInstance.h"
#include "support/HostThreads.h"
#include "support/LifeRounds.h"
#include "support/MessagePump.h"
#include "support/TempHome.h"
#include "support/SettingsWrites.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace
{
struct Setting
{
    double rate;
    int block; // the longest block the host asks for; it varies every call up to it
};

constexpr Setting kSettings[] = { { 44100.0, 512 }, { 48000.0, 4096 }, { 96000.0, 64 },
                                  { 22050.0, 1 },   { 192000.0, 1000 }, { 48000.0, 37 } };

void openAndCloseWindow (CorradoProcessor& p)
{
    std::unique_ptr<juce::AudioProcessorEditor> window (p.createEditor());
    window->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    window->setVisible (true);
    testsupport::pumpMessages (5);
}

// Runs `call` on a thread of the host's own while this, the message thread, goes on
// delivering messages (timers, asynchronous updates), as a host that calls an instance
// from its own thread does.
void onHostThread (const std::function<void()>& call)
{
    std::atomic<bool> done { false };
    std::thread host ([&] { call(); done.store (true); });
    while (! done.load())
        testsupport::pumpMessages (1);
    host.join();
}

// By turns on the message thread and on a host thread of its own, where the instance is
// made and its state saved and restored while its timers run.
bool byHostThread (int turn) { return turn % 2 == 1; }

// One instance through its life up to the moment before its deletion.
std::unique_ptr<CorradoProcessor> live (const testsupport::BusyLibrary& library, int round)
{
    std::unique_ptr<CorradoProcessor> p;
    const auto make = [&p] { p = std::make_unique<CorradoProcessor>(); };
    if (byHostThread (round))
        onHostThread (make);
    else
        make();
    const auto setting = kSettings[round % (int) std::size (kSettings)];
    p->prepareToPlay (setting.rate, setting.block);
    {
        testsupport::HostThreads host (*p, setting.block, round);
        openAndCloseWindow (*p);
        const auto roundTrip = [&p]
        {
            juce::MemoryBlock state;
            p->getStateInformation (state);
            p->setStateInformation (state.getData(), (int) state.getSize());
        };
        if (byHostThread (round / 2))
            onHostThread (roundTrip);
        else
            roundTrip();
        testsupport::pumpMessages (2);
        // Blocks and automation ran beside the window and the state's round trip.
        testsupport::waitFor ([&] { return host.blocks.load() > 4 && host.changes.load() > 4; });
    }
    p->releaseResources();
    testsupport::setBusy (*p, library, round);
    return p;
}

// In turn: on the message thread; on a host thread holding the message thread still, as a
// host's wrapper on this system deletes it with its audio part; and on a host thread
// while the message thread goes on with the instance's timers, as the wrapper's other half
// may delete it when the host lets that go last.
void deleteInstance (std::unique_ptr<CorradoProcessor>& p, int round)
{
    if (p == nullptr)
        return;
    switch (round % 3)
    {
        case 1:
            onHostThread ([&p]
            {
                const juce::MessageManagerLock holdingTheMessageThread;
                p.reset();
            });
            break;
        case 2:
            onHostThread ([&p] { p.reset(); });
            break;
        default:
            p.reset();
            break;
    }
}
} // namespace

// Two instances alive at once, each deleted with its loaders decoding, a walk asked for,
// a pad fading in and a settings save waiting: no sanitizer report, no abort, and once
// both are gone no thread of theirs is left, nor a save undone.
TEST (InstanceLife, MadePlayedAndDeletedOverAndOverWhileItsThreadsWork)
{
    testsupport::TempHome home;
    testsupport::tolerateMissingWindowManager();
    {
        // The panel skin stored: every window opens in it.
        auto settings = tvlsettings::shared();
        tvlsettings::setSkin (*settings, 2);
        ASSERT_TRUE (testsupport::written (*settings));
    }
    const testsupport::BusyLibrary library;

    const int count = testsupport::lifeRounds (16);
    for (int round = 0; round < count; ++round)
    {
        auto first = live (library, 2 * round);
        auto second = live (library, 2 * round + 1);
        // By turns the older and the newer instance goes first; the one left holds the
        // settings file the other shared.
        deleteInstance (round % 2 == 0 ? first : second, round);
        testsupport::pumpMessages (1);
        deleteInstance (first, round + 1);
        deleteInstance (second, round + 1);
        testsupport::pumpMessages (1);

        // A deletion hands what it has not written to the settings file's writer, which
        // writes it on its own and then ends: done, no thread of theirs is left.
        ASSERT_TRUE (tvlsettings::waitForLeftWriters()) << "round " << round;
        ASSERT_EQ (testsupport::instanceThreadsLeft(), juce::String()) << "round " << round;
    }

    // The last change of the folders list was written when the last instance went.
    auto settings = tvlsettings::shared();
    EXPECT_EQ (settings->getValue ("soundFolders"), juce::String());
    EXPECT_EQ (settings->getValue ("skin"), "2");
}
