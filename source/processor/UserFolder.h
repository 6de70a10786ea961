// The per-user data folder and paths into it.
#pragma once

#include "files/GuardedXml.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>

// The per-user data folder and the paths that point into it.
namespace tvlpaths
{
// <per-user application data>/Application Support/Tavolin. Computed on every call;
// creates nothing.
juce::File userFolder();

// The folder of the former product name beside the user folder
// (<per-user application data>/Application Support/Corrado).
juce::File formerFolder();

// The user folder, after moving the former data folder into it once: when the user
// folder does not exist and the former one does, the former folder is copied under a
// temporary name and renamed into place only when the copy is complete (so a failed
// copy is tried again next time and never leaves a half folder that looks moved), and
// its "Corrado.settings" becomes "Tavolin.settings". The former folder is left as it was.
juce::File dataFolder();

// The file a stored sound path names today: paths stored while the data folder had its
// former name are mapped into the present one when their file is missing. Empty for an
// empty or relative path, and for one beyond the platform's path limits (pathlimits).
juce::File migratedPath (const juce::String& storedPath);

// The most bytes a stored file (a program, the song list, the settings file) is read or
// copied for: far above the largest any of them is written (a program of every parameter
// and morph is under 100 KB, a song list of thousands of songs under 1 MB, the settings
// with every folder, favourite and learned controller some tens of KB), and the most the
// guarded reader reads of a file anyway (16 MB).
constexpr std::size_t kMaxStoredFileBytes = guardedxml::kMaxFileBytes;

// What keeping a user file that can no longer be read left behind.
struct Kept
{
    juce::File at;          // the copy, or where the file itself was moved; empty when nothing was kept
    bool tooLarge = false;  // larger than kMaxStoredFileBytes: moved aside to `at` (left where it was when `at` is empty)
};

// Keeps what a user file that can no longer be read holds, so that writing over it never
// loses it: a copy "<name>.unreadable" beside it (a fresh name when anything holds that
// one, a dangling link included), with the file's permissions, owner and group, whole or
// not at all (read back and compared); the copy of the same bytes made before when there
// is one (a regular file of its own: a link by that name, or the file under another name,
// is no copy). A file larger than kMaxStoredFileBytes is not read:
// its name is moved to that name instead (a link moves as a link, and what it leads to
// stays where it is; nothing that holds that name is ever replaced). Nothing is kept of
// an empty file or of what is no regular file. Another process keeping the same file at
// the same time makes no second copy of the same bytes: its copy is the one named.
//
// `reads`, when given, says whether bytes read as the file should: when the file reads by
// then (another writer saved over it since it was found unreadable), nothing is copied and
// the copy that writer kept of it (the latest copy by the name that does not read) is named.
Kept keepUnreadable (const juce::File& file, const std::function<bool (const juce::MemoryBlock&)>& reads = {});
} // namespace tvlpaths
