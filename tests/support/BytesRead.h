// How many bytes a thread or the process has read so far, as the system counts them.
#pragma once

#include <juce_core/juce_core.h>

namespace testsupport
{
// Bytes the calling thread has read through the system's read calls, cached or not
// ("rchar" of /proc/thread-self/io); -1 where the system does not tell.
juce::int64 bytesReadByThisThread();

// The same for every thread of the process (/proc/self/io).
juce::int64 bytesReadByThisProcess();
} // namespace testsupport
