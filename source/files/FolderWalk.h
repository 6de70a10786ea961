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
struct Options
{
    int maxDepth = -1;                 // folder levels below the start that are entered; -1: no limit
    std::size_t maxEntries = 50000;    // entries (files and folders) looked at before the walk stops
};

// Calls `found` with every regular file (or link to one) below `folder`, with its depth
// (0 for a file directly in it). FIFOs, devices, sockets and dangling links are passed
// over. Returns false when the walk stopped at the entry bound.
bool forEachFile (const juce::File& folder, const Options& options,
                  const std::function<void (const juce::File& file, int depth)>& found);

// True for a folder on a file system that holds no user files: the process and kernel
// file systems, device and control file systems, automount points.
bool isSpecialFileSystem (const juce::File& folder);
} // namespace folderwalk
