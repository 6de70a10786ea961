// Opening only regular files among the paths named from outside.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Files named from outside may be anything the file system holds: opening a FIFO blocks
// until a writer appears, and a device never ends. Readers of the system's own files go
// through here, so that only a regular file (or a link to one) is ever opened.
namespace regularfile
{
// True for an existing regular file or a link to one; a FIFO, a device, a socket or a
// folder gives false. Looks at the file's status only, without opening it.
bool isRegular (const juce::File& file);

// True when something holds the name, or when the system cannot look the name up for a
// reason other than there being nothing (too many levels of links, a folder it may not
// search): such a name may hide a file, so nothing may be written in its place unseen.
// False when the system says nothing is there (a dangling link included).
bool isThere (const juce::File& file);

// True when the system cannot look the name up for such a reason.
bool cannotLookUp (const juce::File& file);

// The permission bits of the file a name leads to (0644-style, without the file type);
// 0600 when they cannot be looked at.
int permissionsOf (const juce::File& file);

// Reads the whole file into `out` when it is a regular file of at most maxBytes bytes.
// The file is opened without blocking and checked again once open, so a FIFO put in
// its place meanwhile is not read either. False (and `out` empty) otherwise.
bool read (const juce::File& file, std::size_t maxBytes, juce::MemoryBlock& out);
} // namespace regularfile
