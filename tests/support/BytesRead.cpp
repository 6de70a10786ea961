// How many bytes a thread or the process has read so far, as the system counts them.
#include "support/BytesRead.h"

#include <cstdio>
#include <cstring>

namespace testsupport
{
namespace
{
juce::int64 rcharOf (const char* path)
{
    // Read with the C library: a stream of the framework would count itself.
    FILE* f = std::fopen (path, "r");
    if (f == nullptr)
        return -1;
    long long value = -1;
    char name[64] {};
    while (std::fscanf (f, "%63s %lld", name, &value) == 2)
        if (std::strcmp (name, "rchar:") == 0)
            break;
    std::fclose (f);
    return (juce::int64) value;
}
} // namespace

juce::int64 bytesReadByThisThread() { return rcharOf ("/proc/thread-self/io"); }

juce::int64 bytesReadByThisProcess() { return rcharOf ("/proc/self/io"); }
} // namespace testsupport
