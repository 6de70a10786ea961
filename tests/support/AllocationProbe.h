#pragma once

// Counts the heap allocations (operator new) that the calling thread makes while a
// probe is alive: wrap audio-thread code in one and expect a count of 0. Linking this
// file replaces the global operator new/delete of the test program.
namespace testsupport
{
class AllocationProbe
{
public:
    AllocationProbe();
    ~AllocationProbe();

    long count() const;

    AllocationProbe (const AllocationProbe&) = delete;
    AllocationProbe& operator= (const AllocationProbe&) = delete;

private:
    long before = 0;
};
} // namespace testsupport
