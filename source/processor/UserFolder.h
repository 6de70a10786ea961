// The per-user data folder and paths into it.
#pragma once

#include <juce_core/juce_core.h>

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

// Copies a user file that can no longer be read back to "<name>.unreadable" beside it
// (a fresh name when one exists), so that writing over it never loses what it held.
// The copy, or the copy of the same bytes made before; an empty File when none was made.
juce::File keepUnreadableCopy (const juce::File& file);
} // namespace tvlpaths
