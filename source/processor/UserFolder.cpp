// The per-user data folder and paths into it.
#include "processor/UserFolder.h"

#include "files/PathLimits.h"
#include "files/RegularFile.h"
#include "files/SafeSave.h"

#include <cstdio>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
 #include <cerrno>
#endif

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

// True when nothing at all holds the name, not even a dangling link (which the
// framework's test of existence takes for no file).
bool isFreeName (const juce::File& f)
{
   #if JUCE_WINDOWS
    return ! f.exists();
   #else
    struct stat st {};
    return ::lstat (f.getFullPathName().toRawUTF8(), &st) != 0 && errno == ENOENT;
   #endif
}

// "X.unreadable", else "X2.unreadable", "X3.unreadable" ... (as the framework numbers a
// sibling of a stored file's name), the first name that nothing holds.
juce::File freeCopyName (const juce::File& first)
{
    const auto prefix = first.getFileNameWithoutExtension();
    const auto suffix = first.getFileExtension();
    auto candidate = first;
    for (int number = 2; ! isFreeName (candidate) && number <= 1000000; ++number)
        candidate = first.getSiblingFile (prefix
                                          + (juce::CharacterFunctions::isDigit (prefix.getLastCharacter()) ? "_" : "")
                                          + juce::String (number) + suffix);
    return candidate;
}

// A kept copy is a file of its own: not a link (which may lead back to the file itself,
// whose bytes are about to be written over), nor another name of the same file.
bool isCopyOf (const juce::File& copy, const juce::File& file)
{
   #if JUCE_WINDOWS
    return copy != file;
   #else
    struct stat c {}, f {};
    return ::lstat (copy.getFullPathName().toRawUTF8(), &c) == 0 && S_ISREG (c.st_mode)
           && ::stat (file.getFullPathName().toRawUTF8(), &f) == 0 && ! (c.st_dev == f.st_dev && c.st_ino == f.st_ino);
   #endif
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
        const auto aside = freeCopyName (first);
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
        if (copy.getFileNameWithoutExtension().startsWith (stem) && isCopyOf (copy, file)
            && copy.getSize() == (juce::int64) bytes.getSize() && regularfile::read (copy, bytes.getSize(), kept)
            && kept == bytes)
            return { copy };
    }

    // The copy is as private as the file, and its owner's as the file is (a save by the
    // superuser keeps the user's owner, and so does the copy, which the user must be able
    // to read).
    int owner = -1, group = -1;
   #if ! JUCE_WINDOWS
    struct stat st {};
    if (::stat (file.getFullPathName().toRawUTF8(), &st) == 0)
    {
        owner = (int) st.st_uid;
        group = (int) st.st_gid;
    }
   #endif
    const auto copy = freeCopyName (first);
    if (! safesave::createWhole (copy, bytes.getData(), bytes.getSize(), regularfile::permissionsOf (file), owner, group))
        return {};
    return { copy };
}
} // namespace tvlpaths
