// The per-user data folder and paths into it.
#include "processor/UserFolder.h"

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

    static const juce::String formerPart ("/Application Support/Corrado/");
    if (file.exists() || ! storedPath.contains (formerPart))
        return file;

    return juce::File (storedPath.replace (formerPart, "/Application Support/Tavolin/", false));
}
bool keepUnreadableCopy (const juce::File& file)
{
    return file.copyFileTo (file.getSiblingFile (file.getFileName() + ".unreadable").getNonexistentSibling (false));
}
} // namespace tvlpaths
