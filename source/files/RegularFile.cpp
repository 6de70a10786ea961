// Opening and reading only regular files.
#include "files/RegularFile.h"

#include "files/SysCalls.h"

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
 #include <cerrno>
#endif

namespace regularfile
{
bool isRegular (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return false;
   #if JUCE_WINDOWS
    return file.existsAsFile();
   #else
    struct stat st {};
    return syscalls::calls().stat (path.toRawUTF8(), &st) == 0 && S_ISREG (st.st_mode);
   #endif
}

bool cannotLookUp (const juce::File& file)
{
   #if JUCE_WINDOWS
    juce::ignoreUnused (file);
    return false;
   #else
    struct stat st {};
    return ! file.getFullPathName().isEmpty() && syscalls::calls().stat (file.getFullPathName().toRawUTF8(), &st) != 0
           && (errno == ELOOP || errno == EACCES);
   #endif
}

bool isThere (const juce::File& file) { return file.exists() || cannotLookUp (file); }

int permissionsOf (const juce::File& file)
{
   #if JUCE_WINDOWS
    juce::ignoreUnused (file);
    return 0600;
   #else
    struct stat st {};
    return syscalls::calls().stat (file.getFullPathName().toRawUTF8(), &st) == 0 ? (int) (st.st_mode & 0777) : 0600;
   #endif
}

bool read (const juce::File& file, std::size_t maxBytes, juce::MemoryBlock& out)
{
    out.reset();
    if (! isRegular (file))
        return false;

   #if JUCE_WINDOWS
    if ((juce::uint64) file.getSize() > maxBytes)
        return false;
    return file.loadFileAsData (out);
   #else
    // Non-blocking, so that a FIFO swapped in after the test above cannot hold the
    // thread; the status of what was opened decides.
    const auto& sys = syscalls::calls();
    const int fd = sys.open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0)
        return false;

    bool ok = false;
    struct stat st {};
    if (sys.fstat (fd, &st) == 0 && S_ISREG (st.st_mode) && st.st_size >= 0 && (std::size_t) st.st_size <= maxBytes)
    {
        // Read to the end rather than to the size seen: a file that grows meanwhile is
        // still bounded, one that shrinks simply ends early.
        juce::MemoryOutputStream bytes (out, false);
        char buffer[65536];
        ok = true;
        for (;;)
        {
            const auto n = sys.read (fd, buffer, sizeof (buffer));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
            {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            if (bytes.getDataSize() + (std::size_t) n > maxBytes)
            {
                ok = false;
                break;
            }
            bytes.write (buffer, (std::size_t) n);
        }
        bytes.flush();
    }
    sys.close (fd);
    if (! ok)
        out.reset();
    return ok;
   #endif
}
} // namespace regularfile
