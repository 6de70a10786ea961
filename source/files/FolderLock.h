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
enum class State
{
    held,       // this object holds the lock
    busy,       // another writer holds it (another process, or another open in this one)
    unavailable // the folder cannot be opened or the system refuses the lock (a folder that
                // may be written but not read, a network file system without locks): a save
                // goes ahead without it, as saves did before there was a lock
};

class Scoped
{
public:
    // Tried once, never waited on: a writer that never lets go (a process stopped in a
    // debugger) must not hold the caller. Taken and let go through the table of system
    // calls (syscalls::Table::flock). The folder is one the caller holds open (and
    // keeps open until this goes), so that what it writes into that folder is what the
    // lock covers: the folder the file really lies in (safesave::FirstLook::folder).
    explicit Scoped (int folder);
    ~Scoped();

    State state() const noexcept { return current; }
    bool held() const noexcept { return current == State::held; }

    Scoped (const Scoped&) = delete;
    Scoped& operator= (const Scoped&) = delete;

private:
    int fd = -1;
    State current = State::unavailable;
};

} // namespace folderlock
