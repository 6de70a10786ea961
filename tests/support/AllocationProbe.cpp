// Counts the calling thread's heap calls while a probe is armed: operator new and delete,
// and malloc, calloc, realloc and free, through which the framework's containers and
// C libraries allocate.
#include "support/AllocationProbe.h"

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define TAVOLIN_PROBE_C_HEAP 0 // the sanitizers own malloc; only operator new is counted there
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define TAVOLIN_PROBE_C_HEAP 0
 #endif
#endif
#ifndef TAVOLIN_PROBE_C_HEAP
 #if defined(__GLIBC__)
  #define TAVOLIN_PROBE_C_HEAP 1
 #else
  #define TAVOLIN_PROBE_C_HEAP 0
 #endif
#endif

namespace
{
// Plain thread-locals of the executable: reading them never allocates.
thread_local int armed = 0;
thread_local long allocations = 0;

inline void note()
{
    if (armed > 0)
        ++allocations;
}
} // namespace

#if TAVOLIN_PROBE_C_HEAP
// The C library's own entry points, which the replacements below forward to.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void __libc_free (void*);

extern "C" void* malloc (std::size_t size)
{
    note();
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size)
{
    note();
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* p, std::size_t size)
{
    note();
    return __libc_realloc (p, size);
}

extern "C" void free (void* p)
{
    if (p != nullptr)
        note();
    __libc_free (p);
}

namespace
{
void* allocate (std::size_t size)
{
    // malloc counts it.
    if (size == 0)
        size = 1;
    if (void* p = std::malloc (size))
        return p;
    throw std::bad_alloc();
}

void release (void* p) noexcept { std::free (p); }
} // namespace
#else
namespace
{
void* allocate (std::size_t size)
{
    note();
    if (size == 0)
        size = 1;
    if (void* p = std::malloc (size))
        return p;
    throw std::bad_alloc();
}

void release (void* p) noexcept
{
    if (p != nullptr)
        note();
    std::free (p);
}
} // namespace
#endif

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
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }

namespace testsupport
{
AllocationProbe::AllocationProbe() : before (allocations) { ++armed; }
AllocationProbe::~AllocationProbe() { --armed; }
long AllocationProbe::count() const { return allocations - before; }
bool AllocationProbe::seesTheCHeap() { return TAVOLIN_PROBE_C_HEAP != 0; }
} // namespace testsupport
