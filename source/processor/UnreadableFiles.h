// Stored files that could not be read: the copy kept of each, and telling the window.
#pragma once

#include "processor/UserFolder.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

// A program file, the song list or the settings file that is there but cannot be read is
// treated as absent (an empty slot, no songs, default settings). When it is first found so,
// its bytes are kept as "<name>.unreadable" beside it and the window is told, once per file
// in the life of the process, which file it was and where its copy lies. (What writes over
// such a file keeps a copy of its bytes first, whenever it does, and writes nothing over it
// when none can be kept.) Any thread.
namespace unreadablefiles
{
enum class Kind
{
    program,
    songList,
    settings,   // "Tavolin.settings" in the user folder: sound folders, MIDI map, favourites, skin
    appSettings // the Standalone app's own file of that name: window place, audio set-up, last session
};

// What was found in the file's place.
enum class Finding
{
    damaged,  // a file that does not read; `copy` is its copy
    tooLarge, // a file far larger than any such file is written; `copy` is where it was moved
    notAFile, // a folder, a FIFO, a socket or a device (or a link to one): never opened nor written
    unreachable // a name the system cannot look up (too many levels of links, a folder it may not search): neither
};

struct Report
{
    Kind kind = Kind::program;
    juce::File file;
    juce::File copy;      // empty when none could be made (or the file is empty)
    int programIndex = -1; // the slot's flat index, for a program file
    Finding finding = Finding::damaged;
};

// A file found unreadable: the first time for its path, a copy of it is kept (none is made
// again of the same bytes) and it is noted for the window; later it is left alone.
// `reads`, when given, says whether bytes read as such a file (tvlpaths::keepUnreadable):
// a file saved over since it was found is not copied then.
void found (Kind kind, const juce::File& file, int programIndex = -1,
            const std::function<bool (const juce::MemoryBlock&)>& reads = {});

// The same for a file its finder has kept already (tvlpaths::keepUnreadable): noted for the
// window the first time for its path.
void foundKept (Kind kind, const juce::File& file, const tvlpaths::Kept& kept, int programIndex = -1);

// A name that leads to something other than a regular file, or that the system cannot
// look up (regularfile::cannotLookUp): noted for the window the first time for its path.
void foundNotAFile (Kind kind, const juce::File& file, int programIndex = -1);

// Asked before a save replaces `file`: true when nothing can be lost by it (the system
// says no file is there, it is empty, or `reads` says it reads), or when it does not read and what it
// holds has been kept (foundKept); false when it is no regular file or nothing of it could
// be kept, which is noted for the window. `reads` is given only a regular file.
bool mayWriteOver (Kind kind, const juce::File& file, const std::function<bool (const juce::File&)>& reads,
                   int programIndex = -1);

// Raised with every new report, so a window can look without taking a lock.
unsigned reportCount() noexcept;

// The reports not yet taken, oldest first, leaving none behind; reports of files that are
// no longer there are dropped (a file moved aside is there under its new name).
std::vector<Report> takeNew();
} // namespace unreadablefiles
