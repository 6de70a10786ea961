// The one bound in time the tests keep: a guard against a hang.
#pragma once

namespace testsupport
{
// How long a test waits for an outcome before it takes the wait for a hang: minutes, so
// that only work that never ends reaches it, however slow or loaded the machine is (CTest
// ends a test after five). Tests wait for outcomes, never for a time: a wait that gives up
// here has failed because the outcome never came.
inline constexpr int kHangGuardMs = 2 * 60 * 1000;
} // namespace testsupport
