#include "support/AllocationProbe.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local int armed = 0;
thread_local long allocations = 0;

void* allocate (std::size_t size)
{
    if (armed > 0)
        ++allocations;
    if (size == 0)
        size = 1;
    if (void* p = std::malloc (size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }

namespace testsupport
{
AllocationProbe::AllocationProbe() : before (allocations) { ++armed; }
AllocationProbe::~AllocationProbe() { --armed; }
long AllocationProbe::count() const { return allocations - before; }
} // namespace testsupport
