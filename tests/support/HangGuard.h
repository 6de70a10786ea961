// The one bound in time the tests keep: a guard against a hang.
#pragma once

#include <chrono>
#include <thread>

namespace testsupport
{
// How long a test waits for an outcome before it takes the wait for a hang: minutes, so
// that only work that never ends reaches it, however slow or loaded the machine is (CTest
// ends a test after five). Tests wait for outcomes, never for a time: a wait that gives up
// here has failed because the outcome never came.
inline constexpr int kHangGuardMs = 2 * 60 * 1000;

// Polls `done` until it holds, or until the hang guard; whether it held. Other threads do
// the work meanwhile (nothing is delivered on this one).
template <typename Condition>
bool pollUntil (Condition done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (kHangGuardMs);
    while (! done())
    {
        if (std::chrono::steady_clock::now() > end)
            return done();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}
} // namespace testsupport
