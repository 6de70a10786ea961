// A lock that processes saving into one folder share.
#include "files/FolderLock.h"

#include "files/SysCalls.h"

#if ! JUCE_WINDOWS
 #include <sys/file.h>
 #include <cerrno>
#endif

namespace folderlock
{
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
        if (syscalls::calls().flock (folder, LOCK_EX | LOCK_NB) == 0)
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
        syscalls::calls().flock (fd, LOCK_UN); // the caller's descriptor stays open
   #endif
}
} // namespace folderlock
