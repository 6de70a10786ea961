// The folder lock of a settings file, held as another process holds it.
#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace testsupport
{
// An open of its own of the folder, locked as a save in another process locks it (a
// process stopped in a debugger while it saved, say), until release.
class OtherWriter
{
public:
    explicit OtherWriter (const juce::File& folder)
        : fd (::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        holds = fd >= 0 && ::flock (fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~OtherWriter() { release(); }

    OtherWriter (const OtherWriter&) = delete;
    OtherWriter& operator= (const OtherWriter&) = delete;

    bool holds = false;

    void release()
    {
        if (fd >= 0)
            ::close (fd);
        fd = -1;
        holds = false;
    }

private:
    int fd = -1;
};
} // namespace testsupport
