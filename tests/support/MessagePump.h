// Delivering the message queue for a while, as a host's message loop would.
#pragma once

#include "support/HangGuard.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX
 #include <dlfcn.h>
#endif

#if JUCE_LINUX || JUCE_WINDOWS
namespace juce
{
// The framework's own step of its message loop (not in its public headers).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce
#endif

namespace testsupport
{
// Delivers what is waiting in the message queue (timers, asynchronous calls, window
// events) for about the given time.
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
    {
#if JUCE_LINUX || JUCE_WINDOWS
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
#else
        juce::Thread::sleep (1);
#endif
    }
}

// Delivers messages until the condition holds, up to the hang guard: a failure means the
// event never came, not that the machine was slow to hand it on.
template <typename Condition>
bool waitFor (Condition condition)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + kHangGuardMs;
    while (! condition() && juce::Time::getMillisecondCounterHiRes() < end)
        pumpMessages (10);
    return condition();
}

// A bare virtual display has no window manager, so the atoms the framework looks up for
// one are missing and putting a window on the desktop raises an X error, which ends the
// process unless someone handles it. Hosts and the framework's own app install a handler
// that lets such errors pass; a test process does the same before it opens a window.
inline void tolerateMissingWindowManager()
{
#if JUCE_LINUX
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
#endif
}
} // namespace testsupport
