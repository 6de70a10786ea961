// Finding the user's pianos and samples in the sound folders and bundles.
#include "processor/SoundFolders.h"

#include "files/Bundles.h"
#include "files/FolderWalk.h"
#include "processor/SettingsFile.h"
#include "processor/UserFolder.h"

#include <set>
#include <unordered_set>

namespace soundfolders
{
namespace
{
bool containsPathIgnoringCase (const juce::Array<juce::File>& list, const juce::File& file)
{
    const auto path = file.getFullPathName();
    for (const auto& f : list)
        if (f.getFullPathName().equalsIgnoreCase (path))
            return true;
    return false;
}

juce::StringArray lowerCaseExtensions (const juce::String& extensions)
{
    auto list = juce::StringArray::fromTokens (extensions.toLowerCase(), ";", "");
    list.removeEmptyStrings();
    return list;
}

// The extension after the last '.', lower case, compared without regard to case on
// every platform (the framework's wildcards follow the file system's case rule).
bool hasExtension (const juce::File& file, const juce::StringArray& lowerExtensions)
{
    return lowerExtensions.contains (file.getFileExtension().substring (1).toLowerCase());
}

// A bundle candidate's extension, lower case: starts with 'n' and ends with "bundle" or
// 'b', as the patterns "*.n*bundle" and "*.n*b" say (".nb" included); the bundle reader
// decides which candidates are bundles (".nb" is not).
bool looksLikeBundle (const juce::File& file)
{
    const auto ext = file.getFileExtension().substring (1).toLowerCase();
    return ext.length() >= 2 && ext.startsWithChar ('n') && (ext.endsWith ("bundle") || ext.endsWithChar ('b'));
}

void sortByNaturalName (juce::Array<juce::File>& files)
{
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        return a.getFileName().compareNatural (b.getFileName(), false) < 0;
    });
}

// What one walk of a folder finds: its sound files and the bundles in it (the folder
// itself when it names a bundle file). Links are followed, but no folder is walked twice,
// special file systems are not entered, and the walk ends after a bound on the entries it
// looked at, so a folder chosen as "/" does not hold anything for minutes.
struct FolderFinds
{
    juce::Array<juce::File> sounds, bundles;
};

FolderFinds walkFolder (const juce::File& folder, const juce::StringArray& lowerExtensions, const WalkRecord& record)
{
    FolderFinds finds;
    const auto stamp = folderwalk::stampOf (folder.getFullPathName());
    if (! stamp.folder)
    {
        // A bundle named as a sound folder, or nothing (yet): its stamp tells when that changes.
        if (record.seen != nullptr)
            record.seen->push_back (stamp);
        if (folder.existsAsFile())
            finds.bundles.add (folder);
        return finds;
    }

    folderwalk::Options options;
    options.stop = record.stop;
    if (record.seen != nullptr)
    {
        options.entered = [seen = record.seen] (const folderwalk::Stamp& s) { seen->push_back (s); };
        options.dangling = options.entered;
    }
    const bool whole = folderwalk::forEachFile (folder, options, [&] (const juce::File& f, int)
    {
        if (hasExtension (f, lowerExtensions))
            finds.sounds.add (f);
        else if (looksLikeBundle (f))
            finds.bundles.add (f);
    });
    if (! whole && record.cutShort != nullptr)
        record.cutShort->add (folder);
    return finds;
}

// The entries of each folder's bundles whose extension is one of the lower-case ones,
// appended unless their name key is already in the result.
void addBundleEntries (juce::Array<juce::File>& result, const std::vector<juce::Array<juce::File>>& bundlesByFolder,
                       const juce::StringArray& lowerExtensions, const WalkRecord& record)
{
    std::set<juce::String> keys;
    for (const auto& f : result)
        keys.insert (nameKey (f));

    for (const auto& candidates : bundlesByFolder)
    {
        juce::Array<juce::File> collected;
        for (const auto& bundle : candidates)
        {
            // Thousands of bundles take a while to list: a walk asked to end does not.
            if (record.stop && record.stop())
                return;
            // A bundle rewritten in place lists other entries: its stamp tells.
            if (record.seen != nullptr)
                record.seen->push_back (folderwalk::stampOf (bundle.getFullPathName()));
            for (const auto& entry : bundles::entries (bundle))
            {
                // An entry name that would lead out of its bundle never becomes a path.
                if (! bundles::isSafeEntryName (entry.name))
                    continue;
                const auto ext = entry.name.fromLastOccurrenceOf (".", false, false).toLowerCase();
                if (lowerExtensions.contains (ext))
                    collected.add (bundle.getChildFile (entry.name));
            }
        }

        for (const auto& f : collected)
            if (keys.insert (nameKey (f)).second)
                result.add (f);
    }
}
} // namespace

juce::Array<juce::File> findSounds (const juce::Array<juce::File>& folders, const juce::String& extensions,
                                    const WalkRecord& record)
{
    const auto lowerExtensions = lowerCaseExtensions (extensions);
    juce::Array<juce::File> result;
    // Full paths folded to lower case: a file reached through two folders is listed once.
    std::unordered_set<juce::String> listed;
    std::vector<juce::Array<juce::File>> bundlesByFolder;
    // A walk asked to end does no more work on what it found: tens of thousands of names
    // take a while to fold and sort.
    const auto stopped = [&record] { return record.stop && record.stop(); };
    for (const auto& folder : folders)
    {
        auto finds = walkFolder (folder, lowerExtensions, record);
        if (stopped())
            return result;
        for (const auto& f : finds.sounds)
            if (listed.insert (f.getFullPathName().toLowerCase()).second)
                result.add (f);
        bundlesByFolder.push_back (std::move (finds.bundles));
    }
    addBundleEntries (result, bundlesByFolder, lowerExtensions, record);
    if (! stopped())
        sortByNaturalName (result);
    return result;
}

namespace
{
juce::StringArray categoryWords (const juce::String& lowerName)
{
    auto words = juce::StringArray::fromTokens (lowerName, " _-.()[]", "");
    words.removeEmptyStrings();
    return words;
}

bool anyWordStartsWith (const juce::StringArray& words, std::initializer_list<const char*> keywords)
{
    for (const auto& w : words)
        for (const char* k : keywords)
            if (w.startsWith (k))
                return true;
    return false;
}
} // namespace

juce::Array<juce::File> getSoundFolders (const juce::PropertySet& settings)
{
    juce::Array<juce::File> folders;
    folders.add (tvlpaths::userFolder().getChildFile ("Pianos"));

    juce::StringArray lines;
    lines.addLines (settings.getValue ("soundFolders"));
    for (const auto& line : lines)
    {
        if (! (line.startsWithChar ('/') || line.startsWithChar ('~')))
            continue;
        const juce::File f (line);
        if (! containsPathIgnoringCase (folders, f))
            folders.add (f);
    }
    return folders;
}

bool canBeStored (const juce::File& folderOrBundle)
{
    return ! folderOrBundle.getFullPathName().containsAnyOf ("\n\r");
}

bool addSoundFolder (tvlsettings::SettingsFile& settings, const juce::File& folderOrBundle)
{
    if (! canBeStored (folderOrBundle))
        return false;
    tvlsettings::update (settings, [&folderOrBundle] (juce::PropertySet& s)
    {
        auto folders = getSoundFolders (s);
        if (! containsPathIgnoringCase (folders, folderOrBundle))
            folders.add (folderOrBundle);

        juce::StringArray paths;
        for (int i = 1; i < folders.size(); ++i)
            paths.add (folders[i].getFullPathName());
        s.setValue ("soundFolders", paths.joinIntoString ("\n"));
    });
    return true;
}

juce::Array<juce::File> sampleFolders (const juce::PropertySet& settings)
{
    auto folders = getSoundFolders (settings);
    folders.insert (0, tvlpaths::userFolder().getChildFile ("Samples"));
    return folders;
}

juce::Array<juce::File> findPianos (const juce::PropertySet& settings)
{
    return findSounds (getSoundFolders (settings), pianoExtensions);
}

juce::Array<juce::File> findSamples (const juce::PropertySet& settings)
{
    return findSounds (sampleFolders (settings), sampleExtensions);
}

void addFromBundles (juce::Array<juce::File>& result, const juce::Array<juce::File>& folders,
                     const juce::String& extensions)
{
    const auto lowerExtensions = lowerCaseExtensions (extensions);
    std::vector<juce::Array<juce::File>> bundlesByFolder;
    for (const auto& folder : folders)
        bundlesByFolder.push_back (walkFolder (folder, lowerExtensions, {}).bundles);
    addBundleEntries (result, bundlesByFolder, lowerExtensions, {});
}

juce::String nameKey (const juce::File& file)
{
    auto words = juce::StringArray::fromTokens (file.getFileName().toLowerCase(), " ", "");
    words.removeEmptyStrings();
    return words.joinIntoString (" ");
}

juce::String pianoCategory (const juce::File& file)
{
    const auto name = file.getFileNameWithoutExtension().toLowerCase();
    const auto words = categoryWords (name);

    if (anyWordStartsWith (words, { "clav", "harpsi", "cemb" }) || name.contains ("harpsi"))
        return "Clav & Harpsichord";
    if (anyWordStartsWith (words, { "digi" }))
        return "Digital";
    if (anyWordStartsWith (words, { "ep", "egrand", "wurl", "rhodes", "suitcase", "dyno", "cp", "electric",
                                    "pianet", "dx", "mk" }))
        return "Electric";
    if (name.contains ("upright"))
        return "Upright";
    if (name.contains ("grand") || name.contains ("steinway"))
        return "Grand";
    return "Other";
}
} // namespace soundfolders
