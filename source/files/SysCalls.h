// The system calls a save makes, in one table that a test can change one entry of.
#pragma once

#include <juce_core/juce_core.h>

#if ! JUCE_WINDOWS
 #include <dirent.h>
 #include <sys/stat.h>
 #include <sys/types.h>

 #include <functional>

// Every call the save layer (safesave, the folder lock, the kept copies of damaged files)
// and the reader of stored files (regularfile) make on the file system goes through this
// table, so that a test can make exactly one of them fail (a folder sync, a no-replace
// rename, a lock, a write that finds the disk full) or do what another program does at that
// moment, where otherwise a shim or a power loss would be needed. The product always runs
// with the real calls.
namespace syscalls
{
struct Table
{
    int (*open) (const char* path, int flags, mode_t mode);
    int (*openat) (int folder, const char* name, int flags, mode_t mode);
    int (*close) (int fd);
    ssize_t (*read) (int fd, void* data, size_t size);
    ssize_t (*write) (int fd, const void* data, size_t size);
    int (*fsync) (int fd);
    int (*fchown) (int fd, uid_t owner, gid_t group);
    int (*fchmod) (int fd, mode_t mode);
    int (*stat) (const char* path, struct stat* st);
    int (*fstat) (int fd, struct stat* st);
    int (*fstatat) (int folder, const char* name, struct stat* st, int flags);
    // Replaces what holds `to` (rename(2)).
    int (*renameat) (int fromFolder, const char* from, int toFolder, const char* to);
    // Never replaces what holds `to`: fails with EEXIST then. Fails with EINVAL, ENOSYS or
    // ENOTSUP where the system or the file system has no such rename.
    int (*renameNoReplace) (int fromFolder, const char* from, int toFolder, const char* to);
    // Swaps what the two names hold, both of which must exist: the file that held `to` then
    // holds `from`. Fails with EINVAL, ENOSYS or ENOTSUP where there is no such rename.
    int (*renameExchange) (int fromFolder, const char* from, int toFolder, const char* to);
    int (*linkat) (int fromFolder, const char* from, int toFolder, const char* to, int flags);
    int (*unlinkat) (int folder, const char* name, int flags);
    int (*dup) (int fd);
    DIR* (*fdopendir) (int fd);
    struct dirent* (*readdir) (DIR* dir);
    int (*closedir) (DIR* dir);
    // The advisory lock that processes saving into one folder share (flock(2)), taken and
    // let go.
    int (*flock) (int fd, int operation);
};

// The table every call goes through now. Any thread.
const Table& calls() noexcept;

// The real calls.
const Table& real() noexcept;

// Puts a changed table in place for the lifetime of the object (tests only, set while no
// save runs: before a save is handed over, and restored once it is done): `change` is given
// a copy of the table in use and changes the entries the test replaces. Restores the
// previous table on destruction; the changed one stays allocated, so that a call on another
// thread that took it just before still finds it. What a replaced entry keeps between calls
// is the test's to make safe for the writer thread that calls it (atomics).
class ScopedTable
{
public:
    explicit ScopedTable (const std::function<void (Table&)>& change);
    ~ScopedTable();

    ScopedTable (const ScopedTable&) = delete;
    ScopedTable& operator= (const ScopedTable&) = delete;

private:
    const Table* previous;
};
} // namespace syscalls
#endif
