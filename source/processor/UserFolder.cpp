// The per-user data folder and paths into it.
#include "processor/UserFolder.h"

#include "files/PathLimits.h"
#include "files/RegularFile.h"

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
juce::File keepUnreadableCopy (const juce::File& file)
{
    if (! regularfile::isRegular (file))
        return {};

    // Once per content: a file that stays unreadable across starts is kept one time,
    // not once per start.
    const auto first = file.getSiblingFile (file.getFileName() + ".unreadable");
    const auto stem = first.getFileNameWithoutExtension();
    for (const auto& entry : juce::RangedDirectoryIterator (file.getParentDirectory(), false, "*.unreadable",
                                                            juce::File::findFiles))
    {
        const auto copy = entry.getFile();
        if (copy.getFileNameWithoutExtension().startsWith (stem) && regularfile::isRegular (copy)
            && copy.getSize() == file.getSize() && copy.hasIdenticalContentTo (file))
            return copy;
    }
    const auto copy = first.getNonexistentSibling (false);
    return file.copyFileTo (copy) ? copy : juce::File();
}
} // namespace tvlpaths
