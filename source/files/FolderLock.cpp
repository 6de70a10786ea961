// A lock that processes saving into one folder share.
#include "files/FolderLock.h"

#include "files/PhysicalPath.h"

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

Scoped::Scoped (const juce::File& file)
{
   #if JUCE_WINDOWS
    juce::ignoreUnused (file);
    current = State::held;
   #else
    const auto real = physicalpath::resolve (file);
    const auto folder = (real != juce::File() ? real : file).getParentDirectory();
    const int opened = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0)
        return; // unavailable: a folder this process may write but not read, say
    for (;;)
    {
        if (lockCall().load() (opened, LOCK_EX | LOCK_NB) == 0)
        {
            fd = opened;
            current = State::held;
            return;
        }
        if (errno != EINTR)
            break;
    }
    // Only another writer makes a save wait; any other refusal (ENOLCK, EOPNOTSUPP, EBADF
    // on a file system without such locks) leaves the save as it was before the lock.
    current = errno == EWOULDBLOCK ? State::busy : State::unavailable;
    ::close (opened);
   #endif
}

Scoped::~Scoped()
{
   #if ! JUCE_WINDOWS
    if (fd >= 0)
        ::close (fd); // closing the last descriptor lets go of the lock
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
