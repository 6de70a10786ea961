// A lock that processes saving into one folder share.
#pragma once

#include <juce_core/juce_core.h>

// A file that several processes save (a host's instance and the Standalone both keep the
// settings file) loses one writer's keys when another re-reads and saves between its
// re-read and its save. Each writer holds this lock across both steps. The lock is the
// folder the file really lies in (links followed as the system follows them), taken as an
// advisory lock on the folder itself, so that nothing new appears beside the file and
// every process that names the file, through whichever link, takes the same lock.
namespace folderlock
{
class Scoped
{
public:
    // Waits at most `waitMs` for a writer in another process (or another object of this
    // one) to finish; held() says whether the lock was taken.
    explicit Scoped (const juce::File& file, int waitMs = 2000);
    ~Scoped();

    bool held() const noexcept { return fd >= 0; }

    Scoped (const Scoped&) = delete;
    Scoped& operator= (const Scoped&) = delete;

private:
    int fd = -1;
};
} // namespace folderlock
