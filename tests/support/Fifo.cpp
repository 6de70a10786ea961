// FIFOs in place of files, and a bounded run that releases a reader stuck on one.
#include "support/Fifo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace testsupport
{
bool makeFifo (const juce::File& path)
{
    return ::mkfifo (path.getFullPathName().toRawUTF8(), 0600) == 0;
}

bool runWithin (double boundMs, const juce::File& fifo, const std::function<void()>& work)
{
    std::atomic<bool> done { false };
    std::thread t ([&] { work(); done.store (true); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds ((long long) (boundMs * 1000.0));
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
