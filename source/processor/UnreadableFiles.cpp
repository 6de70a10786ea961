// Stored files that could not be read: the copy kept of each, and telling the window.
#include "processor/UnreadableFiles.h"

#include "files/RegularFile.h"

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

void note (Report report)
{
    auto& r = registry();
    {
        const std::lock_guard<std::mutex> guard (r.lock);
        if (! r.told.insert (report.file.getFullPathName()).second)
            return;
        r.pending.push_back (std::move (report));
    }
    r.count.fetch_add (1, std::memory_order_release);
}
} // namespace

void found (Kind kind, const juce::File& file, int programIndex, const std::function<bool (const juce::MemoryBlock&)>& reads)
{
    auto& r = registry();
    {
        const std::lock_guard<std::mutex> guard (r.lock);
        if (r.told.count (file.getFullPathName()) != 0)
            return;
    }
    // The copy is made outside the lock: it reads and writes the whole file.
    foundKept (kind, file, tvlpaths::keepUnreadable (file, reads), programIndex);
}

void foundKept (Kind kind, const juce::File& file, const tvlpaths::Kept& kept, int programIndex)
{
    note ({ kind, file, kept.at, programIndex, kept.tooLarge ? Finding::tooLarge : Finding::damaged });
}

void foundNotAFile (Kind kind, const juce::File& file, int programIndex)
{
    note ({ kind, file, {}, programIndex, regularfile::cannotLookUp (file) ? Finding::unreachable : Finding::notAFile });
}

bool mayWriteOver (Kind kind, const juce::File& file, const std::function<bool (const juce::File&)>& reads,
                   int programIndex)
{
    if (! regularfile::isThere (file))
        return true;
    if (! regularfile::isRegular (file))
    {
        foundNotAFile (kind, file, programIndex);
        return false;
    }
    if (file.getSize() == 0 || reads (file))
        return true;
    const auto kept = tvlpaths::keepUnreadable (file);
    foundKept (kind, file, kept, programIndex);
    return kept.at != juce::File();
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
        if (regularfile::isThere (report.file) || (report.finding == Finding::tooLarge && report.copy.exists()))
            present.push_back (std::move (report));
    return present;
}
} // namespace unreadablefiles
