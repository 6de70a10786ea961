// The real system calls behind the save layer's table.
#include "files/SysCalls.h"

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <unistd.h>
 #include <sys/file.h>
 #include <cerrno>
 #include <cstdio>

 #include <atomic>
 #include <deque>

namespace syscalls
{
namespace
{
// open and openat take their mode through "...", which a pointer to them cannot name.
int openFile (const char* path, int flags, mode_t mode) { return ::open (path, flags, mode); }
int openAt (int folder, const char* name, int flags, mode_t mode) { return ::openat (folder, name, flags, mode); }
int statFile (const char* path, struct stat* st) { return ::stat (path, st); }

int renameNoReplace (int fromFolder, const char* from, int toFolder, const char* to)
{
   #ifdef RENAME_NOREPLACE
    return ::renameat2 (fromFolder, from, toFolder, to, RENAME_NOREPLACE);
   #else
    juce::ignoreUnused (fromFolder, from, toFolder, to);
    errno = ENOSYS;
    return -1;
   #endif
}

int renameExchange (int fromFolder, const char* from, int toFolder, const char* to)
{
   #ifdef RENAME_EXCHANGE
    return ::renameat2 (fromFolder, from, toFolder, to, RENAME_EXCHANGE);
   #else
    juce::ignoreUnused (fromFolder, from, toFolder, to);
    errno = ENOSYS;
    return -1;
   #endif
}

int statOpen (int fd, struct stat* st) { return ::fstat (fd, st); }

const Table kReal { openFile, openAt,   ::close,          ::read,   ::write,    ::fsync,
                    ::fchown, ::fchmod, statFile,         statOpen, ::fstatat,  ::renameat,
                    renameNoReplace,    renameExchange,   ::linkat, ::unlinkat, ::dup,
                    ::fdopendir,        ::readdir,        ::closedir, ::flock };

std::atomic<const Table*>& inUse()
{
    static std::atomic<const Table*> table { &kReal };
    return table;
}
} // namespace

const Table& calls() noexcept { return *inUse().load (std::memory_order_acquire); }

const Table& real() noexcept { return kReal; }

ScopedTable::ScopedTable (const std::function<void (Table&)>& change) : previous (&calls())
{
    // Kept for the life of the process (a few per test run): a deque never moves what it holds.
    static std::deque<Table> tables;
    auto& table = tables.emplace_back (calls());
    change (table);
    inUse().store (&table, std::memory_order_release);
}

ScopedTable::~ScopedTable() { inUse().store (previous, std::memory_order_release); }
} // namespace syscalls
#endif
