// The per-user data folder and paths into it.
#include "processor/UserFolder.h"

#include "files/PathLimits.h"
#include "files/RegularFile.h"
#include "files/SafeSave.h"

#include <cstdio>

namespace tvlpaths
{
namespace
{
juce::File applicationSupport()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Application Support");
}

// "~" stands for the home folder; only absolute paths name a file.
bool isAbsoluteStoredPath (const juce::String& path)
{
    return path.startsWithChar ('/') || path.startsWithChar ('~');
}
} // namespace

juce::File userFolder() { return applicationSupport().getChildFile ("Tavolin"); }

juce::File formerFolder() { return applicationSupport().getChildFile ("Corrado"); }

juce::File dataFolder()
{
    const auto folder = userFolder();
    const auto former = formerFolder();

    if (folder.exists() || ! former.isDirectory())
        return folder;

    // Copy beside the target under a name no reader looks for; a copy that fails
    // half-way is removed and tried again on the next start.
    const auto staging = folder.getSiblingFile ("Tavolin.moving");
    if (staging.exists())
        staging.deleteRecursively();

    if (! former.copyDirectoryTo (staging))
    {
        staging.deleteRecursively();
        return folder;
    }

    const auto oldSettings = staging.getChildFile ("Corrado.settings");
    if (oldSettings.existsAsFile())
        oldSettings.moveFileTo (staging.getChildFile ("Tavolin.settings"));

    if (! staging.moveFileTo (folder))
        staging.deleteRecursively();

    return folder;
}

juce::File migratedPath (const juce::String& storedPath)
{
    if (storedPath.isEmpty() || ! isAbsoluteStoredPath (storedPath))
        return {};

    // The framework expands a leading "~" to the home folder.
    const juce::File file (storedPath);
    if (! pathlimits::isUsable (file.getFullPathName()))
        return {};

    static const juce::String formerPart ("/Application Support/Corrado/");
    if (file.exists() || ! storedPath.contains (formerPart))
        return file;

    return juce::File (storedPath.replace (formerPart, "/Application Support/Tavolin/", false));
}

Kept keepUnreadable (const juce::File& file)
{
    if (! regularfile::isRegular (file))
        return {};
    const auto size = file.getSize();
    if (size <= 0)
        return {};
    const auto first = file.getSiblingFile (file.getFileName() + ".unreadable");

    // Read or copied, a file of gigabytes would hold the thread for seconds and could fill
    // the disk; renamed, it is kept whole at once and copies nothing.
    if ((juce::uint64) size > kMaxStoredFileBytes)
    {
        const auto aside = first.getNonexistentSibling (false);
        const bool moved = std::rename (file.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0;
        return { moved ? aside : juce::File(), true };
    }

    juce::MemoryBlock bytes;
    if (! regularfile::read (file, kMaxStoredFileBytes, bytes) || bytes.isEmpty())
        return {};

    // Once per content: a file that stays unreadable across starts is kept one time,
    // not once per start.
    const auto stem = first.getFileNameWithoutExtension();
    for (const auto& entry : juce::RangedDirectoryIterator (file.getParentDirectory(), false, "*.unreadable",
                                                            juce::File::findFiles))
    {
        const auto copy = entry.getFile();
        juce::MemoryBlock kept;
        if (copy.getFileNameWithoutExtension().startsWith (stem) && copy.getSize() == (juce::int64) bytes.getSize()
            && regularfile::read (copy, bytes.getSize(), kept) && kept == bytes)
            return { copy };
    }

    // The copy is as private as the file.
    const auto copy = first.getNonexistentSibling (false);
    if (! safesave::createWhole (copy, bytes.getData(), bytes.getSize(), regularfile::permissionsOf (file)))
        return {};
    return { copy };
}
} // namespace tvlpaths
