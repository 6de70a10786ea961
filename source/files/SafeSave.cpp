// Saves that either replace the target whole or leave it alone.
#include "files/SafeSave.h"

#include "files/PhysicalPath.h"
#include "files/RegularFile.h"

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
 #include <cerrno>
#endif

#include <cstring>

namespace safesave
{
namespace
{
StreamOpener& opener()
{
    static StreamOpener current;
    return current;
}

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

#if ! JUCE_WINDOWS
// Every byte, or false: a short write (a full disk, a quota, a file-size limit) is tried
// again for the rest, and the write that then fails says why.
bool writeAll (int fd, const char* data, std::size_t size)
{
    for (std::size_t done = 0; done < size;)
    {
        const auto n = ::write (fd, data + done, juce::jmin (size - done, (std::size_t) 1 << 20));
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
    const bool synced = ::fsync (fd) == 0;
    return ::close (fd) == 0 && synced;
}

// A fresh hidden file beside the target, made by this call (never one that was there, nor
// a link planted under its name), open for writing. -1 when none could be made.
int createTemporary (const juce::File& target, mode_t mode, juce::File& made)
{
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        made = target.getSiblingFile ("." + target.getFileName() + ".saving-"
                                      + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));
        const int fd = ::open (made.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool isRegularOrMissing (const juce::File& file, struct stat& st)
{
    if (::lstat (file.getFullPathName().toRawUTF8(), &st) == 0)
        return S_ISREG (st.st_mode);
    st.st_mode = 0;
    return errno == ENOENT;
}
#endif
} // namespace

bool replace (const juce::File& named, const void* data, std::size_t size)
{
    if (named == juce::File() || named.isDirectory())
        return false;
    const auto* bytes = static_cast<const char*> (data);

   #if JUCE_WINDOWS
    juce::TemporaryFile temporary (named, juce::TemporaryFile::useHiddenFile);
    {
        auto out = opener() ? opener() (temporary.getFile()) : std::unique_ptr<juce::OutputStream> (
                       std::make_unique<juce::FileOutputStream> (temporary.getFile(), 0));
        if (out == nullptr || ! writeAll (*out, bytes, size))
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
   #else
    // The file the name leads to is replaced, so that a link stays a link; the temporary
    // file lies beside it, so that replacing is a rename on one disk.
    const auto target = physicalpath::resolve (named);
    struct stat old {};
    if (target == juce::File() || ! isRegularOrMissing (target, old))
        return false; // a folder, a FIFO, a socket or a device is no file to replace
    const bool existed = old.st_mode != 0;

    juce::File temporary;
    const int fd = createTemporary (target, existed ? 0600 : 0666, temporary);
    if (fd < 0)
        return false;

    bool ok = false;
    if (opener())
    {
        // Tests write through a stream of their own that may run out of space.
        auto out = opener() (temporary);
        ok = out != nullptr && writeAll (*out, bytes, size);
    }
    else
    {
        ok = writeAll (fd, bytes, size);
    }
    if (ok && existed)
    {
        // The owner where this process may set it (the superuser may; a user may still
        // give it back its group), then the mode, which a change of owner may have cut.
        if (::fchown (fd, old.st_uid, old.st_gid) != 0)
            (void) ::fchown (fd, (uid_t) -1, old.st_gid);
        ok = ::fchmod (fd, old.st_mode & 07777) == 0;
    }
    ok = syncAndClose (fd) && ok;

    // Looked at again just before: what took the target's place meanwhile must be a file.
    struct stat now {};
    ok = ok && isRegularOrMissing (target, now)
         && ::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
    if (! ok)
        ::unlink (temporary.getFullPathName().toRawUTF8());
    return ok;
   #endif
}

bool replaceWithXml (const juce::File& target, const juce::XmlElement& element,
                     const juce::XmlElement::TextFormat& format)
{
    juce::MemoryOutputStream text;
    element.writeTo (text, format);
    return replace (target, text.getData(), text.getDataSize());
}

bool createWhole (const juce::File& file, const void* data, std::size_t size, int mode)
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
    juce::ignoreUnused (mode);
   #else
    // Made by this call: never a file that was there, nor through a link planted there.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           (mode_t) (mode & 0777));
    if (fd < 0)
        return false;
    bool ok = writeAll (fd, bytes, size);
    ok = syncAndClose (fd) && ok;
   #endif

    // What the disk gives back is what is kept.
    juce::MemoryBlock back;
    ok = ok && regularfile::read (file, size, back) && back.getSize() == size
         && (size == 0 || std::memcmp (back.getData(), bytes, size) == 0);
    if (! ok)
        file.deleteFile();
    return ok;
}

ScopedStreamOpener::ScopedStreamOpener (StreamOpener o) : previous (std::move (opener()))
{
    opener() = std::move (o);
}

ScopedStreamOpener::~ScopedStreamOpener()
{
    opener() = std::move (previous);
}
} // namespace safesave
