// A write through the table of system calls that runs out of space.
#include "support/FullDisk.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>

namespace testsupport
{
namespace
{
// What the replaced calls share: they are plain functions, called on whichever thread saves.
struct Room
{
    std::atomic<std::size_t> capacity { 0 };
    std::atomic<int> failures { 0 };
    std::mutex lock;
    std::map<int, std::size_t> written; // lock: bytes written through each open descriptor
};

Room& room()
{
    static Room r;
    return r;
}

ssize_t shortWrite (int fd, const void* data, size_t size)
{
    auto& r = room();
    std::size_t fits = 0;
    {
        const std::lock_guard<std::mutex> guard (r.lock);
        auto& done = r.written[fd];
        const auto capacity = r.capacity.load();
        fits = done < capacity ? std::min (size, capacity - done) : 0;
        done += fits;
    }
    if (fits == 0 && size > 0)
    {
        ++r.failures;
        errno = ENOSPC;
        return -1;
    }
    return syscalls::real().write (fd, data, fits);
}

int closeCounted (int fd)
{
    {
        auto& r = room();
        const std::lock_guard<std::mutex> guard (r.lock);
        r.written.erase (fd);
    }
    return syscalls::real().close (fd);
}
} // namespace

FullDisk::FullDisk (std::size_t capacity)
    : table ([capacity] (syscalls::Table& t)
      {
          auto& r = room();
          {
              const std::lock_guard<std::mutex> guard (r.lock);
              r.written.clear();
          }
          r.capacity = capacity;
          r.failures = 0;
          t.write = shortWrite;
          t.close = closeCounted;
      })
{
}

FullDisk::~FullDisk() = default;

int FullDisk::failures() const { return room().failures.load(); }
} // namespace testsupport
