// A lock that processes saving into one folder share.
#include "files/FolderLock.h"

#include "files/PhysicalPath.h"

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/file.h>
 #include <unistd.h>
 #include <cerrno>
#endif

namespace folderlock
{
Scoped::Scoped (const juce::File& file, int waitMs)
{
   #if JUCE_WINDOWS
    juce::ignoreUnused (file, waitMs);
    fd = 0;
   #else
    const auto real = physicalpath::resolve (file);
    const auto folder = (real != juce::File() ? real : file).getParentDirectory();
    const int opened = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0)
        return;
    // Tried rather than waited on, so that a writer that never lets go (a process
    // stopped in a debugger) costs this one a failed save, not a window that hangs.
    const auto until = juce::Time::getMillisecondCounterHiRes() + waitMs;
    for (;;)
    {
        if (::flock (opened, LOCK_EX | LOCK_NB) == 0)
        {
            fd = opened;
            return;
        }
        if ((errno != EWOULDBLOCK && errno != EINTR) || juce::Time::getMillisecondCounterHiRes() > until)
            break;
        juce::Thread::sleep (1);
    }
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
} // namespace folderlock
