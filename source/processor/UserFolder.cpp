// The per-user data folder and paths into it.
#include "processor/UserFolder.h"

#include "files/PathLimits.h"
#include "files/RegularFile.h"
#include "files/SafeSave.h"
#include "files/SysCalls.h"

#include <cstdio>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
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
    return syscalls::calls().fstatat (AT_FDCWD, f.getFullPathName().toRawUTF8(), &st, AT_SYMLINK_NOFOLLOW) != 0
           && errno == ENOENT;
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
    const auto& sys = syscalls::calls();
    return sys.fstatat (AT_FDCWD, copy.getFullPathName().toRawUTF8(), &c, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG (c.st_mode)
           && sys.stat (file.getFullPathName().toRawUTF8(), &f) == 0 && ! (c.st_dev == f.st_dev && c.st_ino == f.st_ino);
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

Kept keepUnreadable (const juce::File& file, const std::function<bool (const juce::MemoryBlock&)>& reads)
{
    if (! regularfile::isRegular (file))
        return {};
    const auto size = file.getSize();
    if (size <= 0)
        return {};
    const auto first = file.getSiblingFile (file.getFileName() + ".unreadable");

    // Another process finding the same file may take the name chosen here first: the next
    // free name is tried then (a few times, as many processes may open the file at once).
    constexpr int kAttempts = 16;

    // Read or copied, a file of gigabytes would hold the thread for seconds and could fill
    // the disk; renamed, it is kept whole at once and copies nothing.
    if ((juce::uint64) size > kMaxStoredFileBytes)
    {
        for (int attempt = 0; attempt < kAttempts; ++attempt)
        {
            const auto aside = freeCopyName (first);
            if (safesave::moveToFreeName (file, aside))
                return { aside, true };
            if (isFreeName (aside))
                break; // not for want of a free name
        }
        return { {}, true };
    }

    juce::MemoryBlock bytes;
    if (! regularfile::read (file, kMaxStoredFileBytes, bytes) || bytes.isEmpty())
        return {};

    // The copies kept of this file before (of `onlySize` bytes, when not -1), of their own
    // bytes only: a link by such a name, or the file under another name, is no copy.
    const auto stem = first.getFileNameWithoutExtension();
    const auto copies = [&] (juce::int64 onlySize,
                             const std::function<void (const juce::File&, const juce::MemoryBlock&)>& take) {
        for (const auto& entry : juce::RangedDirectoryIterator (file.getParentDirectory(), false, "*.unreadable",
                                                                juce::File::findFiles))
        {
            const auto copy = entry.getFile();
            juce::MemoryBlock kept;
            if (copy.getFileNameWithoutExtension().startsWith (stem) && isCopyOf (copy, file)
                && (onlySize < 0 || copy.getSize() == onlySize) && regularfile::read (copy, kMaxStoredFileBytes, kept))
                take (copy, kept);
        }
    };

    if (reads && reads (bytes))
    {
        // The file reads now: another writer saved over it since its reader looked, and such
        // a writer keeps what it writes over first. That copy is what became of the file
        // (the latest one that does not read); nothing new is copied.
        juce::File latest;
        copies (-1, [&] (const juce::File& copy, const juce::MemoryBlock& kept) {
            if (! reads (kept) && (latest == juce::File() || copy.getLastModificationTime() > latest.getLastModificationTime()))
                latest = copy;
        });
        return { latest };
    }

    // The copy is as private as the file, and its owner's as the file is (a save by the
    // superuser keeps the user's owner, and so does the copy, which the user must be able
    // to read).
    int owner = -1, group = -1;
   #if ! JUCE_WINDOWS
    struct stat st {};
    if (syscalls::calls().stat (file.getFullPathName().toRawUTF8(), &st) == 0)
    {
        owner = (int) st.st_uid;
        group = (int) st.st_gid;
    }
   #endif
    // Once per content: a file that stays unreadable across starts is kept one time, not
    // once per start. Of several copies of the same bytes (processes that found the file
    // at the same time), the one with the first name is named, by every process alike.
    const auto earliestSame = [&] {
        juce::File same;
        copies ((juce::int64) bytes.getSize(), [&] (const juce::File& copy, const juce::MemoryBlock& kept) {
            const auto name = copy.getFileName();
            if (kept == bytes
                && (same == juce::File() || name.length() < same.getFileName().length()
                    || (name.length() == same.getFileName().length() && name < same.getFileName())))
                same = copy;
        });
        return same;
    };
    juce::File failed; // the name a copy could not be made under though nothing held it
    for (int attempt = 0; attempt < kAttempts; ++attempt)
    {
        if (const auto same = earliestSame(); same != juce::File())
            return { same };

        const auto copy = freeCopyName (first);
        if (copy == failed)
            break; // not for want of a free name: the copy itself cannot be made
        if (safesave::createWhole (copy, bytes.getData(), bytes.getSize(), regularfile::permissionsOf (file), owner, group))
        {
            // Another process's copy of the same bytes may have taken an earlier name while
            // this one was made: this one then goes, and that one is named.
            const auto same = earliestSame();
            if (same == juce::File() || same == copy)
                return { copy };
            copy.deleteFile();
            return { same };
        }
        // Another process may have taken the name meanwhile (and given it up again, when it
        // found an earlier copy of the same bytes): looked at again from the start.
        failed = isFreeName (copy) ? copy : juce::File();
    }
    return {};
}
} // namespace tvlpaths
