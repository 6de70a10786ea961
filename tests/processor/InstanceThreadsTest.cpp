// The threads of an instance, each of its kind under its own name as the system shows it.
#include <gtest/gtest.h>

#include "LoadFixtures.h"
#include "ProcessorRig.h"

#include "files/ThreadNames.h"
#include "support/HangGuard.h"
#include "support/LifeRounds.h"

#include <atomic>
#include <chrono>
#include <thread>

// Every kind of thread an instance starts, each held at work: the pad disk thread (for
// good), a walk of the sound folders (held until the test lets it go), and a piano and a
// sample loader, each past the start of its thread and held at its hand-over, which
// waits for the processor's lock the test holds. Counted by the names the system shows,
// as the life tests count what is left after a deletion, each kind is there once.
TEST (InstanceThreads, EveryKindRunsUnderItsOwnName)
{
    ASSERT_EQ (testsupport::instanceThreadsLeft(), juce::String()) << "left by the tests before";
    processortest::Rig rig;
    rig.p->stopTimer();
    const auto piano = loadtest::writePiano (rig.home.folder().getChildFile ("Held Grand.npno"));
    const auto sample = loadtest::writeSample (rig.home.folder().getChildFile ("Held Pad.nsmp4"), "Held Pad");

    std::atomic<bool> walkBegun { false }, walkLetGo { false };
    rig.p->soundLists = std::make_unique<SoundLists> ([&] (SoundLists::Kind, const juce::Array<juce::File>&,
                                                             const soundfolders::WalkRecord&)
    {
        walkBegun.store (true);
        while (! walkLetGo.load() && ! juce::Thread::currentThreadShouldExit())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        return juce::Array<juce::File>();
    });
    rig.p->knownPianos();

    // A slice of the pad disk thread has run once the stream has taken a request.
    auto& stream = *rig.p->dronePad.engine.streams[5];
    palisade::PadStream::Request missing;
    missing.path = rig.home.folder().getChildFile ("No Pad.wav").getFullPathName();
    const int generation = stream.postRequest (missing, &rig.p->dronePad.engine.diskThread);

    juce::String kinds;
    {
        const juce::ScopedLock held (rig.p->pathsLock);
        rig.p->startPianoLoad (piano, 0, false);
        rig.p->startSampleLoad (sample, 0, false);
        const auto finished = [] (const auto& loader) { return loader != nullptr && loader->progress.load() >= 1.0f; };
        ASSERT_TRUE (testsupport::pollUntil ([&]
        {
            return walkBegun.load() && stream.getFailedGeneration() == generation && finished (rig.p->pianoLoaders[0])
                && finished (rig.p->sampleLoaders[0]);
        }));
        // The piano's decoding threads have ended with its decode; one may be on its way out.
        ASSERT_TRUE (testsupport::pollUntil ([] { return ! testsupport::instanceThreadsNow().contains (threadnames::decodeWorker); }));
        kinds = testsupport::instanceThreadsNow();
    }
    walkLetGo.store (true);

    EXPECT_EQ (kinds, juce::String (threadnames::padDisk) + ": 1, " + threadnames::pianoLoader + ": 1, "
                          + threadnames::sampleLoader + ": 1, " + threadnames::soundWalk + ": 1");
}
