// Stored files that could not be read: the copy kept of each, and telling the window.
#include "processor/UnreadableFiles.h"

#include "processor/UserFolder.h"

#include <atomic>
#include <mutex>
#include <set>

namespace unreadablefiles
{
namespace
{
struct Registry
{
    std::mutex lock;
    std::set<juce::String> told; // the path of every file reported
    std::vector<Report> pending;
    std::atomic<unsigned> count { 0 };
};

Registry& registry()
{
    static Registry r;
    return r;
}
} // namespace

void found (Kind kind, const juce::File& file, int programIndex)
{
    auto& r = registry();
    {
        const std::lock_guard<std::mutex> guard (r.lock);
        if (r.told.count (file.getFullPathName()) != 0)
            return;
    }
    // The copy is made outside the lock: it reads and writes the whole file.
    foundWithCopy (kind, file, file.getSize() > 0 ? tvlpaths::keepUnreadableCopy (file) : juce::File(), programIndex);
}

void foundWithCopy (Kind kind, const juce::File& file, const juce::File& copy, int programIndex)
{
    auto& r = registry();
    {
        const std::lock_guard<std::mutex> guard (r.lock);
        if (! r.told.insert (file.getFullPathName()).second)
            return;
        r.pending.push_back ({ kind, file, copy, programIndex });
    }
    r.count.fetch_add (1, std::memory_order_release);
}

unsigned reportCount() noexcept { return registry().count.load (std::memory_order_acquire); }

std::vector<Report> takeNew()
{
    auto& r = registry();
    std::vector<Report> taken;
    {
        const std::lock_guard<std::mutex> guard (r.lock);
        taken.swap (r.pending);
    }
    std::vector<Report> present;
    for (auto& report : taken)
        if (report.file.exists())
            present.push_back (std::move (report));
    return present;
}
} // namespace unreadablefiles
