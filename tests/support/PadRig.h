#pragma once

#include "engines/PadEngine.h"

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace testsupport
{
// Polls until done() or the time runs out; the disk thread works meanwhile.
inline bool waitUntil (const std::function<bool()>& done, int ms = 15000)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (ms);
    while (! done())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

// One engine block, after every sounding slot's stream holds the frames it needs,
// so a test never hears an underrun that only a slow machine produced.
inline void processFed (palisade::PadEngine& engine, float* left, float* right, int n)
{
    for (int s = 0; s < palisade::PadEngine::kNumSlots; ++s)
        if (engine.slots[(size_t) s].state == palisade::PadEngine::Slot::Sounding
            || engine.slots[(size_t) s].state == palisade::PadEngine::Slot::Pending)
        {
            auto& stream = *engine.streams[(size_t) s];
            const bool pending = engine.slots[(size_t) s].state == palisade::PadEngine::Slot::Pending;
            if (! pending || stream.getReadyGeneration() == engine.slots[(size_t) s].generation)
                waitUntil ([&] { return stream.getNumReady() >= n; });
        }
    engine.process (left, right, n);
}
} // namespace testsupport
