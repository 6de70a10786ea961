// Saves that either replace the target whole or leave it alone.
#include "files/SafeSave.h"

#include "files/PhysicalPath.h"
#include "files/RegularFile.h"
#include "files/SysCalls.h"

#if ! JUCE_WINDOWS
 #include <dirent.h>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
 #include <cerrno>
 #include <cstdio>
 #include <ctime>
 #include <random>
 #include <string>
 #include <vector>
#endif

#include <cstring>

namespace safesave
{
namespace
{
#if JUCE_WINDOWS
bool writeAll (juce::OutputStream& out, const char* data, std::size_t size)
{
    constexpr std::size_t chunk = 1u << 16;
    for (std::size_t done = 0; done < size; done += chunk)
        if (! out.write (data + done, juce::jmin (chunk, size - done)))
            return false;
    out.flush();
    if (auto* file = dynamic_cast<juce::FileOutputStream*> (&out))
        return file->getStatus().wasOk();
    return true;
}
#endif

// What the disk gives back for `file` is exactly these bytes.
bool readsBack (const juce::File& file, const char* bytes, std::size_t size)
{
    juce::MemoryBlock back;
    return regularfile::read (file, size, back) && back.getSize() == size
           && (size == 0 || std::memcmp (back.getData(), bytes, size) == 0);
}

#if ! JUCE_WINDOWS
// Every byte, or false: a short write (a full disk, a quota, a file-size limit) is tried
// again for the rest, and the write that then fails says why.
bool writeAll (int fd, const char* data, std::size_t size)
{
    for (std::size_t done = 0; done < size;)
    {
        const auto n = syscalls::calls().write (fd, data + done, juce::jmin (size - done, (std::size_t) 1 << 20));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += (std::size_t) n;
    }
    return true;
}

// The bytes reach the disk and the file closes without an error: some file systems tell
// of a full disk only then.
bool syncAndClose (int fd)
{
    const auto& sys = syscalls::calls();
    const bool synced = sys.fsync (fd) == 0;
    return sys.close (fd) == 0 && synced;
}

// The prefix of the hidden temporary files a save of `name` writes through.
std::string temporaryPrefix (const juce::String& name) { return ("." + name + ".saving-").toStdString(); }

// What a save of a name looks at, held open from the first look to the last, so that a
// folder swapped for a link meanwhile cannot redirect it. -1 when the folder cannot be opened.
int openFolder (const juce::File& folder)
{
    const auto* path = folder.getFullPathName().toRawUTF8();
    const int fd = syscalls::calls().open (path, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
   #ifdef O_PATH
    // A folder this process may write into and search but not list (mode 0300) is still
    // held by its name: every step goes relative to it; only its listing (the stale
    // temporaries), its sync and the lock between processes are refused.
    if (fd < 0 && errno == EACCES)
        return syscalls::calls().open (path, O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
   #endif
    return fd;
}

// The hidden temporary file of a kept copy of `name` that a copy cut short left:
// ".<copy>.saving-<any>", the copy being "<name>.unreadable", "<name>2.unreadable" ... or,
// for a name that ends in a digit, "<name>_2.unreadable" ...
bool isKeptCopysTemporary (const std::string& entry, const juce::String& name)
{
    const auto head = ("." + name).toStdString();
    const std::string tail (".unreadable.saving-");
    if (entry.compare (0, head.size(), head) != 0)
        return false;
    const auto at = entry.find (tail, head.size());
    if (at == std::string::npos)
        return false;
    const auto number = entry.substr (head.size(), at - head.size());
    if (number.empty())
        return true;
    const std::size_t first = juce::CharacterFunctions::isDigit (name.getLastCharacter()) ? 1 : 0;
    return number.size() > first && (first == 0 || number[0] == '_')
           && number.find_first_not_of ("0123456789", first) == std::string::npos;
}

// Temporary files that a save of this name killed part-way left behind, and with
// `keptCopiesToo` those of its kept copies: regular files, untouched for a minute (a save
// under way in another process is younger than that).
void removeStaleTemporaries (int folder, const juce::String& name, bool keptCopiesToo)
{
    const auto& sys = syscalls::calls();
    const int listed = sys.dup (folder);
    if (listed < 0)
        return;
    DIR* dir = sys.fdopendir (listed);
    if (dir == nullptr)
    {
        sys.close (listed);
        return;
    }
    const auto prefix = temporaryPrefix (name);
    const auto now = ::time (nullptr);
    std::vector<std::string> stale;
    while (const auto* entry = sys.readdir (dir))
    {
        const std::string entryName (entry->d_name);
        struct stat st {};
        if ((entryName.compare (0, prefix.size(), prefix) == 0
             || (keptCopiesToo && isKeptCopysTemporary (entryName, name)))
            && sys.fstatat (folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG (st.st_mode)
            && now - st.st_mtime > 60)
            stale.push_back (entryName);
    }
    sys.closedir (dir);
    for (const auto& entryName : stale)
        sys.unlinkat (folder, entryName.c_str(), 0);
}

// A fresh hidden file in the folder, named for `name`, made by this call (never one that
// was there, nor a link planted under its name), open for writing. -1 when none could be made.
int createTemporary (int folder, const juce::String& name, mode_t mode, std::string& made)
{
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        // The process's id first: processes that draw the same random numbers (forked from
        // one, or seeded in the same instant) would otherwise try the same names in turn.
        // Numbers of this thread's own: the framework's shared generator is no thread's to
        // share (the settings file saves on a thread of its own).
        thread_local std::mt19937 numbers { std::random_device{}() };
        made = temporaryPrefix (name) + juce::String::toHexString ((int) ::getpid()).toStdString() + "-"
             + juce::String::toHexString ((int) numbers()).toStdString();
        const int fd = syscalls::calls().openat (folder, made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// What the folder holds under `name` now: false for anything but a regular file or nothing.
bool isRegularOrMissing (int folder, const juce::String& name, struct stat& st)
{
    if (syscalls::calls().fstatat (folder, name.toRawUTF8(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return S_ISREG (st.st_mode);
    st = {};
    return errno == ENOENT;
}

juce::int64 nanoseconds (const struct timespec& t) { return (juce::int64) t.tv_sec * 1000000000 + t.tv_nsec; }

// One version of a file and the next are told apart by more than the inode, which a file
// system gives out again as soon as it is freed (a file replaced twice may come back under
// the number first seen): the size, and the times of the last write and of the last change
// of any kind, to the nanosecond. A change in place keeps the inode and moves those times.
bool sameVersion (const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
           && nanoseconds (a.st_mtim) == nanoseconds (b.st_mtim) && nanoseconds (a.st_ctim) == nanoseconds (b.st_ctim);
}

// The same version of the file as the first look saw, or still nothing.
bool isStill (int folder, const juce::String& name, const struct stat& first)
{
    struct stat now {};
    if (! isRegularOrMissing (folder, name, now))
        return false;
    if (first.st_mode == 0)
        return now.st_mode == 0;
    return now.st_mode != 0 && sameVersion (now, first);
}

// The folder held open is still the one its path names: not moved aside (and another made
// in its place) since the first look, so that a file renamed into it is where the name leads.
bool stillNamed (int folder, const juce::File& path)
{
    const auto& sys = syscalls::calls();
    struct stat held {}, named {};
    return sys.fstat (folder, &held) == 0 && sys.stat (path.getFullPathName().toRawUTF8(), &named) == 0
           && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Some file systems keep no modes (FAT, some network and FUSE ones) and refuse to set
// them: the new file then has what that file system gives every file, as the old one had.
bool keepsNoModes (int error) { return error == ENOSYS || error == EPERM || error == ENOTSUP || error == EOPNOTSUPP; }


// Where the system itself lands for `named` must be where the save's resolver landed: a
// name the system refuses (too many levels of links, a folder it may not search) gets
// nothing, whatever a walk of its links would find.
bool systemAgrees (const juce::File& named, const struct stat& resolved)
{
    struct stat st {};
    if (syscalls::calls().stat (named.getFullPathName().toRawUTF8(), &st) != 0)
        return errno == ENOENT && resolved.st_mode == 0;
    return resolved.st_mode != 0 && st.st_dev == resolved.st_dev && st.st_ino == resolved.st_ino;
}

// The folder's own record of a rename reaches the disk, so that a file renamed into place
// is there after a power loss too. Asked once the rename is done: the file is in place
// then, and a sync the file system refuses changes nothing of that, so the save is done.
void syncFolder (int folder) { (void) syscalls::calls().fsync (folder); }

// A rename that never replaces what holds the final name; a hard link and the
// temporary name's removal where the file system has no such rename (the link fails
// when anything took the name meanwhile).
bool moveIntoFreeName (int fromFolder, const std::string& from, int toFolder, const std::string& to)
{
    const auto& sys = syscalls::calls();
    if (sys.renameNoReplace (fromFolder, from.c_str(), toFolder, to.c_str()) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    if (sys.linkat (fromFolder, from.c_str(), toFolder, to.c_str(), 0) != 0)
        return false;
    sys.unlinkat (fromFolder, from.c_str(), 0);
    return true;
}

// The temporary file takes the name. What it replaces is the version the first look saw
// (`old`), with no gap between that check and the rename that another rename could fall
// into unseen: the two names are swapped, and what comes out is looked at. Anything else
// that took the name meanwhile is put back, and the save is `changed` (read again and
// saved anew by its caller); only when that cannot be done is it `failed`. A name that
// was free is taken only while it still is.
Outcome takeName (int folder, const std::string& temporary, const juce::String& name, const struct stat& old,
                  const struct stat& mine, Taking taking)
{
    const auto& sys = syscalls::calls();
    const auto dropMine = [&] (Outcome outcome)
    {
        sys.unlinkat (folder, temporary.c_str(), 0);
        return outcome;
    };
    if (! isStill (folder, name, old))
        return dropMine (Outcome::changed);
    if (old.st_mode == 0)
    {
        if (moveIntoFreeName (folder, temporary, folder, name.toStdString()))
            return Outcome::done;
        if (errno == EEXIST)
            return dropMine (Outcome::changed);
        // A file system with neither such a rename nor hard links (FAT): as for a file that
        // was there, a writer holding the lock renames right after the check.
        if (taking == Taking::anyRename && isStill (folder, name, old)
            && sys.renameat (folder, temporary.c_str(), folder, name.toRawUTF8()) == 0)
            return Outcome::done;
        return dropMine (Outcome::failed);
    }
    if (sys.renameExchange (folder, temporary.c_str(), folder, name.toRawUTF8()) != 0)
    {
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
            return dropMine (errno == ENOENT ? Outcome::changed : Outcome::failed);
        // No such swap on this file system. A writer holding the lock renames nothing
        // meanwhile; one that may is not written over unseen in the gap a rename after the
        // check would leave: this save is not done.
        if (taking == Taking::swapOnly)
            return dropMine (Outcome::failed);
        if (sys.renameat (folder, temporary.c_str(), folder, name.toRawUTF8()) == 0)
            return Outcome::done;
        return dropMine (Outcome::failed);
    }
    struct stat out {};
    const bool outIsOld = sys.fstatat (folder, temporary.c_str(), &out, AT_SYMLINK_NOFOLLOW) == 0
                          && out.st_dev == old.st_dev && out.st_ino == old.st_ino && out.st_size == old.st_size
                          && nanoseconds (out.st_mtim) == nanoseconds (old.st_mtim); // the swap itself moves the change time
    if (outIsOld)
        return dropMine (Outcome::done); // the old file, out of the name
    // Another writer's file took the name after the check: it goes back, and this file out.
    struct stat back {};
    if (sys.renameExchange (folder, temporary.c_str(), folder, name.toRawUTF8()) == 0
        && sys.fstatat (folder, temporary.c_str(), &back, AT_SYMLINK_NOFOLLOW) == 0 && back.st_dev == mine.st_dev
        && back.st_ino == mine.st_ino)
        return dropMine (Outcome::changed);
    // Yet another rename came between: what this save replaced cannot be given back, and
    // what the temporary name holds now is not this save's to remove.
    return Outcome::failed;
}
#endif
} // namespace

// Every save's steps, with the first look taken here or by the caller.
Outcome replaceAs (const juce::File& named, const void* data, std::size_t size, const FirstLook* look, Taking taking);
Outcome replaceAs (const juce::File& named, const void* data, std::size_t size, const FirstLook* look, Taking taking)
{
    if (named == juce::File() || named.isDirectory())
        return Outcome::failed;
    const auto* bytes = static_cast<const char*> (data);

   #if JUCE_WINDOWS
    juce::ignoreUnused (look, taking);
    juce::TemporaryFile temporary (named, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile(), 0);
        if (! out.openedOk() || ! writeAll (out, bytes, size))
            return Outcome::failed;
    }
    return temporary.overwriteTargetFileWithTemporary() ? Outcome::done : Outcome::failed;
   #else
    // The file the name leads to is replaced, so that a link stays a link; the temporary
    // file lies beside it, so that replacing is a rename on one disk.
    const auto target = look != nullptr ? look->landed : physicalpath::resolve (named);
    if (target == juce::File())
        return Outcome::failed;
    const auto& sys = syscalls::calls();
    const auto name = target.getFileName();
    const int folder = look != nullptr ? (look->folderFd >= 0 ? sys.dup (look->folderFd) : -1)
                                       : openFolder (target.getParentDirectory());
    if (folder < 0)
        return Outcome::failed;
    struct stat old {};
    if (look != nullptr)
        old = look->seen;
    if (look != nullptr ? ! look->replaceable : (! isRegularOrMissing (folder, name, old) || ! systemAgrees (named, old)))
    {
        sys.close (folder);
        return Outcome::failed; // a folder, a FIFO, a socket or a device is no file to replace
    }
    const bool existed = old.st_mode != 0;
    removeStaleTemporaries (folder, name, true);

    std::string temporary;
    const int fd = createTemporary (folder, name, existed ? 0600 : 0666, temporary);
    if (fd < 0)
    {
        sys.close (folder);
        return Outcome::failed;
    }

    bool ok = writeAll (fd, bytes, size);
    if (ok && existed)
    {
        // The owner where this process may set it (the superuser may; a user may still
        // give it back its group), then the mode, which a change of owner may have cut.
        if (sys.fchown (fd, old.st_uid, old.st_gid) != 0)
            (void) sys.fchown (fd, (uid_t) -1, old.st_gid);
        if (sys.fchmod (fd, old.st_mode & 07777) != 0 && ! keepsNoModes (errno))
            ok = false;
    }
    struct stat mine {};
    ok = ok && sys.fstat (fd, &mine) == 0;
    ok = syncAndClose (fd) && ok;

    // In the folder first looked at, which still has its name: what the save replaces is
    // the version it first saw there (no stand-in, no other writer's save meanwhile).
    auto outcome = Outcome::failed;
    if (! ok)
        sys.unlinkat (folder, temporary.c_str(), 0);
    else if (! stillNamed (folder, target.getParentDirectory()))
    {
        sys.unlinkat (folder, temporary.c_str(), 0);
        outcome = Outcome::changed;
    }
    else
    {
        outcome = takeName (folder, temporary, name, old, mine, taking);
    }
    if (outcome == Outcome::done)
        syncFolder (folder);
    sys.close (folder);
    return outcome;
   #endif
}

namespace
{
juce::MemoryBlock textOf (const juce::XmlElement& element, const juce::XmlElement::TextFormat& format)
{
    juce::MemoryOutputStream text;
    element.writeTo (text, format);
    return text.getMemoryBlock();
}
} // namespace

bool replace (const juce::File& target, const void* data, std::size_t size)
{
    return replaceAs (target, data, size, nullptr, Taking::anyRename) == Outcome::done;
}

Outcome replace (const FirstLook& look, const void* data, std::size_t size, Taking taking)
{
    return replaceAs (look.named, data, size, &look, taking);
}

bool replaceWithXml (const juce::File& target, const juce::XmlElement& element, const juce::XmlElement::TextFormat& format)
{
    const auto text = textOf (element, format);
    return replace (target, text.getData(), text.getSize());
}

Outcome replaceWithXml (const FirstLook& look, const juce::XmlElement& element, const juce::XmlElement::TextFormat& format,
                        Taking taking)
{
    const auto text = textOf (element, format);
    return replace (look, text.getData(), text.getSize(), taking);
}

FirstLook::FirstLook (const juce::File& n) : named (n)
{
    if (named == juce::File() || named.isDirectory())
        return;
   #if JUCE_WINDOWS
    landed = named;
    replaceable = true;
   #else
    landed = physicalpath::resolve (named);
    if (landed == juce::File())
        return;
    folderFd = openFolder (landed.getParentDirectory());
    lookAgain();
   #endif
}

FirstLook::~FirstLook()
{
   #if ! JUCE_WINDOWS
    if (folderFd >= 0)
        syscalls::calls().close (folderFd);
   #endif
}

void FirstLook::lookAgain()
{
   #if ! JUCE_WINDOWS
    replaceable = folderFd >= 0 && isRegularOrMissing (folderFd, landed.getFileName(), seen) && systemAgrees (named, seen);
   #endif
}

bool createWhole (const juce::File& file, const void* data, std::size_t size, int mode, int owner, int group)
{
    const auto* bytes = static_cast<const char*> (data);
   #if JUCE_WINDOWS
    if (file.exists())
        return false;
    bool ok = false;
    {
        juce::FileOutputStream out (file, 0);
        ok = out.openedOk() && writeAll (out, bytes, size);
    }
    juce::ignoreUnused (mode, owner, group);
    ok = ok && readsBack (file, bytes, size);
    if (! ok)
        file.deleteFile();
    return ok;
   #else
    // Written under a hidden name and given its own only when whole, so that a write cut
    // short (a kill, a crash, a power loss) never stands under the name: a name that
    // holds anything, even a dangling link, is never taken.
    const auto& sys = syscalls::calls();
    const int folder = openFolder (file.getParentDirectory());
    if (folder < 0)
        return false;
    const auto name = file.getFileName();
    struct stat there {};
    if (sys.fstatat (folder, name.toRawUTF8(), &there, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
    {
        sys.close (folder);
        return false;
    }
    removeStaleTemporaries (folder, name, false);
    std::string temporary;
    const int fd = createTemporary (folder, name, (mode_t) (mode & 0777), temporary);
    if (fd < 0)
    {
        sys.close (folder);
        return false;
    }
    bool ok = writeAll (fd, bytes, size);
    if (ok && (owner >= 0 || group >= 0))
    {
        // As a save does: the owner where this process may set it, else at least the group.
        // The permission bits stay those the file was made with.
        if (sys.fchown (fd, (uid_t) owner, (gid_t) group) != 0)
            (void) sys.fchown (fd, (uid_t) -1, (gid_t) group);
    }
    ok = syncAndClose (fd) && ok;

    // What the disk gives back is what is kept.
    ok = ok && readsBack (file.getSiblingFile (juce::String (temporary)), bytes, size);
    ok = ok && moveIntoFreeName (folder, temporary, folder, name.toStdString());
    if (ok)
        syncFolder (folder);
    else
        sys.unlinkat (folder, temporary.c_str(), 0);
    sys.close (folder);
    return ok;
   #endif
}

bool moveToFreeName (const juce::File& from, const juce::File& to)
{
   #if JUCE_WINDOWS
    return ! to.exists() && from.moveFileTo (to);
   #else
    const auto& sys = syscalls::calls();
    const int fromFolder = openFolder (from.getParentDirectory());
    if (fromFolder < 0)
        return false;
    const int toFolder = openFolder (to.getParentDirectory());
    const bool moved = toFolder >= 0
                       && moveIntoFreeName (fromFolder, from.getFileName().toStdString(), toFolder,
                                            to.getFileName().toStdString());
    if (moved)
    {
        syncFolder (toFolder);
        syncFolder (fromFolder);
    }
    if (toFolder >= 0)
        sys.close (toFolder);
    sys.close (fromFolder);
    return moved;
   #endif
}

} // namespace safesave
