// Stored files that could not be read: the copy kept of each, and telling the window.
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// A program file, the song list or the settings file that is there but cannot be read is
// treated as absent (an empty slot, no songs, default settings). When it is first found so,
// its bytes are kept as "<name>.unreadable" beside it and the window is told, once per file
// in the life of the process, which file it was and where its copy lies. (What writes over
// such a file keeps a copy of its bytes first, whenever it does.) Any thread.
namespace unreadablefiles
{
enum class Kind
{
    program,
    songList,
    settings
};

struct Report
{
    Kind kind = Kind::program;
    juce::File file;
    juce::File copy;      // empty when none could be made (or the file is empty)
    int programIndex = -1; // the slot's flat index, for a program file
};

// A file found unreadable: the first time for its path, a copy of it is kept (none is made
// again of the same bytes) and it is noted for the window; later it is left alone.
void found (Kind kind, const juce::File& file, int programIndex = -1);

// The same for a file whose copy its finder has kept already (an empty `copy`: none could
// be made): noted for the window the first time for its path.
void foundWithCopy (Kind kind, const juce::File& file, const juce::File& copy, int programIndex = -1);

// Raised with every new report, so a window can look without taking a lock.
unsigned reportCount() noexcept;

// The reports not yet taken, oldest first, leaving none behind; reports of files that are
// no longer there are dropped.
std::vector<Report> takeNew();
} // namespace unreadablefiles
