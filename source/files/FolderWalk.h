// Bounded walks of the folders the user names, skipping special file systems.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>

// Walks of folders the user named (sound folders, the drone-pad folder). A folder may be
// anything, "/" or "/proc" included, so a walk never enters the system's special file
// systems (processes, kernel objects, devices, automounts), never walks a folder twice
// through a link, and stops after a bound on the entries it has looked at.
namespace folderwalk
{
// What the file system said of one path: enough to tell later, without reading it again,
// whether a folder's entries, a file's bytes or whether either may be read have changed
// since. The change time moves with the modification time and also with permissions, and
// no tool sets it, so a folder made readable later tells by it.
struct Stamp
{
    juce::String path;
    juce::int64 modifiedNs = -1; // -1: nothing there
    juce::int64 changedNs = -1;  // status change time; -1: nothing there
    juce::int64 size = -1;       // of a file; -1 for a folder or nothing
    bool folder = false;
    // Of a folder a walk read whole: a digest of its entries' names (see entriesOf), which
    // tells a change where the times cannot (a file system whose stamps never move, or a
    // change within the tick of its clock). Not part of the comparison: stampOf leaves it 0.
    juce::int64 entries = 0;

    bool operator== (const Stamp& other) const
    {
        return modifiedNs == other.modifiedNs && changedNs == other.changedNs && size == other.size
            && folder == other.folder && path == other.path;
    }
    bool operator!= (const Stamp& other) const { return ! (*this == other); }
};

// The stamp of a path as it is now (links followed).
Stamp stampOf (const juce::String& path);

// A digest of the names in a folder as they are now (links followed), in whatever order
// they are read: -1 when the folder cannot be read (or is none), never 0.
juce::int64 entriesOf (const juce::String& path);

// The entries (files and folders) a walk looks at before it stops, unless told otherwise.
constexpr std::size_t defaultMaxEntries = 50000;

struct Options
{
    int maxDepth = -1;                            // folder levels below the start that are entered; -1: no limit
    std::size_t maxEntries = defaultMaxEntries;   // entries looked at before the walk stops
    // Told of every folder once its entries are read, with its stamp from just before
    // they were (so a change made meanwhile leaves a later stamp behind) and the digest
    // of the names read: 0 when the walk stopped within the folder, -1 when it could not
    // be read.
    std::function<void (const Stamp& folder)> entered;
    // Told of every link whose target is not there (a drive not mounted yet), with the
    // link's own path stamped as nothing there, so that the target's arrival tells.
    std::function<void (const Stamp& link)> dangling;
    // Asked before each entry; true ends the walk there (as the entry bound does).
    std::function<bool()> stop;
};

// Calls `found` with every regular file (or link to one) below `folder`, with its depth
// (0 for a file directly in it). FIFOs, devices, sockets and dangling links are passed
// over. Returns false when the walk stopped at the entry bound (not when `stop` ended it).
bool forEachFile (const juce::File& folder, const Options& options,
                  const std::function<void (const juce::File& file, int depth)>& found);

// True for a folder on a file system that holds no user files: the process and kernel
// file systems, device and control file systems, automount points.
bool isSpecialFileSystem (const juce::File& folder);
} // namespace folderwalk
