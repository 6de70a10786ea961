// The names the system shows for the instrument's threads.
#include <gtest/gtest.h>

#include "files/PianoData.h"
#include "files/ThreadNames.h"
#include "processor/LoadFixtures.h"
#include "support/TempHome.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>

namespace
{
juce::String systemNameOf (const juce::File& task)
{
    return task.getChildFile ("comm").loadFileAsString().trimEnd();
}

// The name the system shows for the calling thread.
juce::String systemNameOfThisThread()
{
    return systemNameOf (juce::File ("/proc/thread-self"));
}

// The name a thread of its own shows once it has named itself so.
juce::String shownAfterNaming (const char* name)
{
    juce::String shown;
    std::thread t ([&]
    {
        threadnames::nameThisThread (name);
        shown = systemNameOfThisThread();
    });
    t.join();
    return shown;
}
} // namespace

TEST (ThreadNames, AThreadShowsItsNameCutToWhatTheSystemKeeps)
{
    struct Case
    {
        const char* what;
        const char* name;
        const char* shown;
    };
    const Case cases[] = {
        { "a short name", "Tavolin decode", "Tavolin decode" },
        { "fifteen bytes, the most kept", "Tavolin setting", "Tavolin setting" },
        // The system refuses a longer one outright; cut, it still tells the thread apart.
        { "a framework name too long", "Tavolin piano loader", "Tavolin piano l" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (shownAfterNaming (c.name), c.shown) << c.what;
}

TEST (ThreadNames, EveryKindHasANameOfItsOwnThatTheSystemKeepsWhole)
{
    const char* const kinds[] = { threadnames::pianoLoader, threadnames::sampleLoader, threadnames::decodeWorker,
                                  threadnames::padDisk, threadnames::soundWalk };
    std::set<std::string> distinct;
    for (const char* kind : kinds)
    {
        EXPECT_LE (std::strlen (kind), threadnames::kMaxBytes) << kind;
        EXPECT_TRUE (juce::String (kind).startsWith ("Tavolin ")) << kind << ": the life tests count the instance's threads by it";
        distinct.insert (kind);
    }
    EXPECT_EQ (distinct.size(), std::size (kinds));
}

// A piano's decoding threads run under their own name while they decode. They come and
// go within the load, so a thread of this test watches the process's threads while the
// load runs on another: a decoding thread starts with the name of the thread that made
// it ("decode probe" here) and shows "Tavolin decode" once it has named itself. With one
// decoding thread it decodes every stroke, a long while to be seen in; a load whose
// decoding thread was never seen at all (the watcher held off for all of it) is run again.
TEST (ThreadNames, APianosDecodingThreadsShowTheirName)
{
    testsupport::TempFolder tmp;
    auto spec = loadtest::slowPiano();
    spec.blocksPerStroke = 200;
    const auto file = loadtest::writePiano (tmp.file ("Slow.npno"), spec);

    bool seenNamed = false, seenUnnamed = false;
    for (int attempt = 0; attempt < 5 && ! seenNamed; ++attempt)
    {
        std::atomic<bool> done { false };
        std::atomic<int> loaderId { 0 };
        bool loaded = false;
        std::thread loader ([&]
        {
            threadnames::nameThisThread ("decode probe");
            loaderId.store ((int) ::syscall (SYS_gettid));
            std::atomic<float> progress { 0.0f };
            juce::String error;
            PianoData::LoadOptions options;
            options.logicalCpus = 1;
            loaded = PianoData::load (file, progress, {}, error, options) != nullptr;
            done.store (true);
        });
        while (! done.load() && ! seenNamed)
        {
            for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            {
                if (task.getFileName().getIntValue() == loaderId.load())
                    continue;
                const auto name = systemNameOf (task);
                seenNamed = seenNamed || name == threadnames::decodeWorker;
                seenUnnamed = seenUnnamed || name == "decode probe";
            }
        }
        loader.join();
        ASSERT_TRUE (loaded);
    }
    EXPECT_TRUE (seenNamed) << (seenUnnamed ? "a decoding thread ran under its maker's name"
                                            : "no decoding thread was ever seen");
}
