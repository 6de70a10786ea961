// Counts the heap calls a piece of code makes, for the real-time tests.
#pragma once

// Counts the heap calls (operator new and delete; malloc, calloc, realloc and free) that
// the calling thread makes while a probe is alive: wrap audio-thread code in one and
// expect a count of 0. Linking this file replaces the global operator new and delete of
// the test program and, outside the sanitizer builds (whose runtime owns malloc), the C
// library's allocation functions.
namespace testsupport
{
class AllocationProbe
{
public:
    AllocationProbe();
    ~AllocationProbe();

    long count() const;

    // Whether malloc, calloc, realloc and free are counted in this build.
    static bool seesTheCHeap();

    AllocationProbe (const AllocationProbe&) = delete;
    AllocationProbe& operator= (const AllocationProbe&) = delete;

private:
    long before = 0;
};
} // namespace testsupport
