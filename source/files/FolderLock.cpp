// A lock that processes saving into one folder share.
#include "files/FolderLock.h"

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/file.h>
 #include <unistd.h>
 #include <atomic>
 #include <cerrno>
#endif

namespace folderlock
{
#if ! JUCE_WINDOWS
namespace
{
std::atomic<LockCall>& lockCall()
{
    static std::atomic<LockCall> call { &::flock };
    return call;
}
} // namespace
#endif

Scoped::Scoped (int folder)
{
   #if JUCE_WINDOWS
    juce::ignoreUnused (folder);
    current = State::held;
   #else
    if (folder < 0)
        return; // unavailable: a folder this process may write but not read, say
    for (;;)
    {
        if (lockCall().load() (folder, LOCK_EX | LOCK_NB) == 0)
        {
            fd = folder;
            current = State::held;
            return;
        }
        if (errno != EINTR)
            break;
    }
    // Only another writer makes a save wait; any other refusal (ENOLCK, EOPNOTSUPP, EBADF
    // on a file system without such locks) leaves the save as it was before the lock.
    current = errno == EWOULDBLOCK ? State::busy : State::unavailable;
   #endif
}

Scoped::~Scoped()
{
   #if ! JUCE_WINDOWS
    if (fd >= 0)
        ::flock (fd, LOCK_UN); // the caller's descriptor stays open
   #endif
}

ScopedLockCall::ScopedLockCall (LockCall call)
{
   #if ! JUCE_WINDOWS
    previous = lockCall().exchange (call);
   #else
    juce::ignoreUnused (call);
    previous = nullptr;
   #endif
}

ScopedLockCall::~ScopedLockCall()
{
   #if ! JUCE_WINDOWS
    lockCall().store (previous);
   #endif
}
} // namespace folderlock
