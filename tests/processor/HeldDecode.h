// Loads of a processor that the test holds under way.
#pragma once

#include "processor/PluginProcessor.h"
#include "support/HangGuard.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace loadtest
{
// Stands in for the decode of every load the processor starts from now on. A load of a
// file that `holds` names, once begun, waits until the test lets it go or its loader is
// asked to stop (a new load into its layer, the switch it belonged to cancelled, the
// processor deleted); let go, it decodes with the file reader's own load, and stopped, it
// gives nothing. Other files decode at once. So a test sees a load under way for as long
// as it needs, however fast the machine decodes. At the hang guard a held load goes on
// as if let go.
class HeldDecode
{
public:
    HeldDecode (CorradoProcessor& p, std::function<bool (const juce::File&)> holds) : state (std::make_shared<State>())
    {
        state->holds = std::move (holds);
        // The loader threads share the state, which thus outlives whichever of them ends last.
        p.decodeSeams.piano = [s = state] (const juce::File& f, std::atomic<float>& progress,
                                           const std::function<bool()>& cancelled, juce::String& error)
        {
            return s->hold (f, cancelled) ? PianoData::load (f, progress, cancelled, error) : nullptr;
        };
        p.decodeSeams.sample = [s = state] (const juce::File& f, std::atomic<float>& progress,
                                            const std::function<bool()>& cancelled, juce::String& error)
        {
            return s->hold (f, cancelled) ? SampleData::load (f, progress, cancelled, error) : nullptr;
        };
    }

    ~HeldDecode() { release(); }

    HeldDecode (const HeldDecode&) = delete;
    HeldDecode& operator= (const HeldDecode&) = delete;

    // Lets every held load go, and those that begin from now on pass.
    void release()
    {
        const std::lock_guard<std::mutex> guard (state->m);
        state->letGo = true;
        state->cv.notify_all();
    }

    // Held loads begun so far; those of them that ended because their loader was asked to stop.
    int begun() const
    {
        const std::lock_guard<std::mutex> guard (state->m);
        return state->begun;
    }
    int stopped() const
    {
        const std::lock_guard<std::mutex> guard (state->m);
        return state->stopped;
    }

    // Waits until `count` held loads have begun, up to the hang guard.
    bool waitBegun (int count) const
    {
        std::unique_lock<std::mutex> guard (state->m);
        return state->cv.wait_for (guard, std::chrono::milliseconds (testsupport::kHangGuardMs),
                                   [&] { return state->begun >= count; });
    }

private:
    struct State
    {
        std::mutex m;
        std::condition_variable cv;
        std::function<bool (const juce::File&)> holds;
        bool letGo = false;
        int begun = 0, stopped = 0;

        // False when the load was asked to stop while held.
        bool hold (const juce::File& f, const std::function<bool()>& cancelled)
        {
            if (! holds (f))
                return true;
            std::unique_lock<std::mutex> guard (m);
            ++begun;
            cv.notify_all();
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (testsupport::kHangGuardMs);
            // The stop request is the loader thread's flag, which wakes nobody: it is polled.
            while (! letGo && std::chrono::steady_clock::now() < end)
            {
                if (cancelled())
                {
                    ++stopped;
                    return false;
                }
                cv.wait_for (guard, std::chrono::milliseconds (1));
            }
            return true;
        }
    };
    std::shared_ptr<State> state;
};
} // namespace loadtest
