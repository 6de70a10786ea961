// The song list: programs with a name and a transpose each.
#pragma once

#include "processor/ProgramLocation.h"

#include <juce_core/juce_core.h>

#include <vector>

// One entry of the song list: a stored program slot with a name and a transpose.
struct Song
{
    juce::String name;
    ProgramLocation program;
    int transpose = 0; // semitones, -12..12
};

// The song list, "Song List.xml" in the programs folder. The last list read is cached
// for the whole process (every instance sees the same list) and read again only when
// the file's time stamp or size changes. Message thread.
namespace SongStore
{
// The file the list lives in.
juce::File file();

// A copy of the list; empty when the file is missing, unreadable or of another kind.
std::vector<Song> load();

// Replaces the file with the list and, on success, the cache with it. A file that is
// there but does not read as a song list is first kept as a copy beside it, and is not
// written over when nothing of it can be kept, nor is a FIFO, a device or a folder in its
// place. False when the list could not be written; the old file and the cache then stay.
bool save (const std::vector<Song>& songs);
} // namespace SongStore
