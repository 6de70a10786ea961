// A drone-pad player with its disk thread, driven by the tests.
#pragma once

#include "engines/pads/PadEngine.h"
#include "support/HangGuard.h"

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace testsupport
{
// Polls until done(), up to the hang guard; the disk thread works meanwhile.
inline bool waitUntil (const std::function<bool()>& done)
{
    return pollUntil (done);
}

// One engine block, after every sounding slot's stream holds the frames it needs,
// so a test never hears an underrun that only a slow machine produced. With
// waitForPending, a slot waiting for its stream is given time to become ready too
// (the audio clock then never outruns the disk).
inline void feedSlots (palisade::PadEngine& engine, int n, bool waitForPending)
{
    for (int s = 0; s < palisade::PadEngine::kNumSlots; ++s)
        if (engine.slots[(size_t) s].state == palisade::PadEngine::Slot::Sounding
            || engine.slots[(size_t) s].state == palisade::PadEngine::Slot::Pending)
        {
            auto& stream = *engine.streams[(size_t) s];
            const bool pending = engine.slots[(size_t) s].state == palisade::PadEngine::Slot::Pending;
            const int generation = engine.slots[(size_t) s].generation;
            if (pending && waitForPending)
                waitUntil ([&] { return stream.getReadyGeneration() == generation || stream.getFailedGeneration() == generation; });
            if (! pending || stream.getReadyGeneration() == generation)
                waitUntil ([&] { return stream.getNumReady() >= n; });
        }
}

inline void processFed (palisade::PadEngine& engine, float* left, float* right, int n, bool waitForPending = false)
{
    feedSlots (engine, n, waitForPending);
    engine.process (left, right, n);
}
} // namespace testsupport
