// A disk that fills up part-way through a save.
#pragma once

#include "files/SysCalls.h"

#include <cstddef>

// A disk that fills up part-way through a save: while the object lives, every file a save
// writes (through the table of system calls) takes only `capacity` bytes, and the write
// that does not fit reports ENOSPC after writing what did, as a full disk or a quota does.
// One at a time; any thread may write meanwhile (the settings file's writer does).
namespace testsupport
{
class FullDisk
{
public:
    explicit FullDisk (std::size_t capacity);
    ~FullDisk();

    // Writes that ran out of space since construction.
    int failures() const;

    FullDisk (const FullDisk&) = delete;
    FullDisk& operator= (const FullDisk&) = delete;

private:
    syscalls::ScopedTable table;
};
} // namespace testsupport
