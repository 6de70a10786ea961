// A FIFO or a socket in place of a file, for tests of files that must never be opened.
#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <functional>

// A FIFO in place of a file the system reads. Opening one for reading blocks until a
// writer appears, so a reader that opens it would hang: returnsByItself runs the reading
// on a thread of its own and, should it still be running at the hang guard, opens the FIFO
// for writing to let it go, so that a fault fails the test instead of hanging it.
namespace testsupport
{
// Makes a FIFO at the path (which must not exist). False when the system has none.
bool makeFifo (const juce::File& path);

// Makes a socket's name at the path (which must not exist); nothing listens on it.
bool makeSocket (const juce::File& path);

// What the path itself is, links not followed: S_IFREG, S_IFLNK, S_IFIFO, S_IFSOCK ...;
// 0 when there is nothing.
mode_t typeOf (const juce::File& path);

// Runs `work` and reports whether it returned by itself. A reader that opened `fifo` waits
// in the open for as long as no writer comes, so work that returns at all, however slowly
// the machine runs it, never did; only at the hang guard is the FIFO opened for writing,
// releasing a reader stuck on it (the result is then false).
bool returnsByItself (const juce::File& fifo, const std::function<void()>& work);

} // namespace testsupport
