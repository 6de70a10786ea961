// FIFOs in place of files, and a bounded run that releases a reader stuck on one.
#include "support/Fifo.h"

#include "support/HangGuard.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <atomic>
#include <chrono>
#include <thread>

namespace testsupport
{
bool makeFifo (const juce::File& path)
{
    return ::mkfifo (path.getFullPathName().toRawUTF8(), 0600) == 0;
}

bool makeSocket (const juce::File& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto text = path.getFullPathName();
    if ((size_t) text.getNumBytesAsUTF8() >= sizeof (address.sun_path))
        return false;
    std::strcpy (address.sun_path, text.toRawUTF8());
    const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool ok = ::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
    ::close (fd); // the name stays in the folder
    return ok;
}

mode_t typeOf (const juce::File& path)
{
    struct stat st {};
    return ::lstat (path.getFullPathName().toRawUTF8(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

bool returnsByItself (const juce::File& fifo, const std::function<void()>& work)
{
    std::atomic<bool> done { false };
    std::thread t ([&] { work(); done.store (true); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (kHangGuardMs);
    while (! done.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    const bool inTime = done.load();
    // Readers blocked in open() go on once a writer opens; they then read an empty file.
    while (! done.load())
    {
        const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close (fd);
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    t.join();
    return inTime;
}
} // namespace testsupport
