// Finding the user's pianos and samples in the sound folders and bundles.
#pragma once

#include "files/FolderWalk.h"
#include "processor/SettingsFile.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <vector>

// Finding the user's sounds: the user folder's "Pianos" plus the folders (or single
// Nord bundle files) of the "soundFolders" setting, searched recursively, with the
// matching entries of the bundles found there. Nothing is cached here (see SoundLists).
// Any one thread at a time.
namespace soundfolders
{
constexpr const char* pianoExtensions = "npno";
constexpr const char* sampleExtensions = "nsmp;nsmp3;nsmp4";

// What a search notes besides what it finds.
struct WalkRecord
{
    // When given, receives the stamp of every folder walked, every bundle listed, every
    // link to nothing (yet) and every sound folder that is no folder (a bundle, or
    // nothing yet).
    std::vector<folderwalk::Stamp>* seen = nullptr;
    // When given, receives every sound folder whose walk ended at the entry bound
    // (folderwalk::defaultMaxEntries), so that sounds below it are missing.
    juce::Array<juce::File>* cutShort = nullptr;
    // When given, asked as the walk goes (before each entry of a folder and each bundle);
    // true ends it early (part of what was found is returned, unsorted).
    std::function<bool()> stop;
};

// Every file below the folders whose extension is one of `extensions` (';'-separated,
// any letter case), each full path once (compared ignoring case), then the matching
// entries of the bundles in (or named by) the folders, sorted by file name in natural
// order ignoring case.
juce::Array<juce::File> findSounds (const juce::Array<juce::File>& folders, const juce::String& extensions,
                                    const WalkRecord& record = {});

// The user Pianos folder, then the absolute lines of "soundFolders" in stored order,
// each full path once (compared ignoring case).
juce::Array<juce::File> getSoundFolders (const juce::PropertySet& settings);

// False for a folder whose path holds a line break: "soundFolders" keeps one path per
// line, so such a path would be read back as other folders.
bool canBeStored (const juce::File& folderOrBundle);

// Adds a folder or bundle to "soundFolders" (unless listed) and writes the cleaned
// list back (the save handed to the file's writer): relative lines, duplicates and the
// user Pianos folder disappear. False, and nothing changed, for a folder that cannot be
// stored.
bool addSoundFolder (tvlsettings::SettingsFile& settings, const juce::File& folderOrBundle);

// Every .npno below the sound folders plus the .npno entries of their bundles,
// sorted by file name in natural order ignoring case.
juce::Array<juce::File> findPianos (const juce::PropertySet& settings);

// The same for .nsmp, .nsmp3 and .nsmp4 in the folders of sampleFolders.
juce::Array<juce::File> findSamples (const juce::PropertySet& settings);

// The user Samples folder, then the folders of getSoundFolders.
juce::Array<juce::File> sampleFolders (const juce::PropertySet& settings);

// Appends the entries of the bundles in (or named by) the folders whose extension is
// one of `extensions` (';'-separated), as "<bundle>/<entry>" paths, skipping any whose
// name key is already in the result.
void addFromBundles (juce::Array<juce::File>& result, const juce::Array<juce::File>& folders,
                     const juce::String& extensions);

// File name in lower case with runs of blanks folded: keeps a bundle entry out of a
// list that already holds a sound of that name.
juce::String nameKey (const juce::File& file);

// "Clav & Harpsichord", "Digital", "Electric", "Upright", "Grand" or "Other", by the
// keywords of the file name.
juce::String pianoCategory (const juce::File& file);
} // namespace soundfolders
