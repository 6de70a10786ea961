// Bounded walks of user-named folders that keep out of special file systems.
#include "files/FolderWalk.h"

#include <set>
#include <utility>
#include <vector>

#if ! JUCE_WINDOWS
 #include <dirent.h>
 #include <sys/stat.h>
 #if JUCE_LINUX || JUCE_BSD
  #include <sys/vfs.h>
 #else
  #include <sys/mount.h>
  #include <sys/param.h>
 #endif
#endif

namespace folderwalk
{
namespace
{
#if ! JUCE_WINDOWS
// Walks a folder tree, hands regular files with their depth to a callback, and sums up folders as
// stamps that can be compared later to notice changes. Outside Windows, forEachFile checks the
// root and starts Walk::folder, which reads one folder, reports its stamp, then recurses into the
// sub-folders it noted; the visited set, entry count and stop flags are shared by the whole walk.
// stampOf and entriesOf work out the same stamp fields and name digest for a single path without
// walking. On Windows a JUCE iterator does the walk instead.
bool isSpecialPath (const char* path)
{
   #if JUCE_LINUX || JUCE_BSD
    struct statfs fs {};
    // A failed query counts as ordinary, so the folder is still tried and opendir decides whether
    // it can be read.
    if (::statfs (path, &fs) != 0)
        return false;
    switch ((unsigned long) fs.f_type)
    {
        case 0x9fa0ul:      // proc
        case 0x62656572ul:  // sysfs
        case 0x64626720ul:  // debugfs
        case 0x74726163ul:  // tracefs
        case 0x73636673ul:  // securityfs
        case 0x27e0ebul:    // cgroup
        case 0x63677270ul:  // cgroup2
        case 0x1cd1ul:      // devpts
        case 0x6165676cul:  // pstore
        case 0xcafe4a11ul:  // bpf
        case 0x62656570ul:  // configfs
        case 0x65735543ul:  // fusectl
        case 0x19800202ul:  // mqueue
        case 0x958458f6ul:  // hugetlbfs
        case 0x42494e4dul:  // binfmt_misc
        case 0xf97cff8cul:  // selinuxfs
        case 0xde5e81e4ul:  // efivarfs
        case 0x0187ul:      // autofs: entering it mounts
        case 0x6e736673ul:  // nsfs
        case 0x67596969ul:  // rpc_pipefs
            return true;
        default:
            return false;
    }
   #else
    struct statfs fs {};
    if (::statfs (path, &fs) != 0)
        return false;
    const juce::String type (fs.f_fstypename);
    return type == "devfs" || type == "autofs" || type == "fdesc" || type == "nullfs";
   #endif
}

Stamp stampFrom (const juce::String& path, const struct stat& st)
{
    Stamp s;
    s.path = path;
   #if JUCE_MAC || JUCE_IOS
    s.modifiedNs = (juce::int64) st.st_mtimespec.tv_sec * 1000000000 + st.st_mtimespec.tv_nsec;
    s.changedNs = (juce::int64) st.st_ctimespec.tv_sec * 1000000000 + st.st_ctimespec.tv_nsec;
   #else
    s.modifiedNs = (juce::int64) st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
    s.changedNs = (juce::int64) st.st_ctim.tv_sec * 1000000000 + st.st_ctim.tv_nsec;
   #endif
    s.folder = S_ISDIR (st.st_mode);
    s.size = s.folder ? -1 : (juce::int64) st.st_size;
    return s;
}

// One name's share of a folder's digest: summed, so that the order of reading does not
// matter.
juce::uint64 nameDigest (const char* name)
{
    juce::uint64 h = 14695981039346656037ull; // FNV-1a
    for (auto* c = (const unsigned char*) name; *c != 0; ++c)
        h = (h ^ *c) * 1099511628211ull;
    return h * 0x9e3779b97f4a7c15ull + 1;
}

bool isDotOrDotDot (const char* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Neither 0 (not read) nor -1 (unreadable).
juce::int64 finishDigest (juce::uint64 sum, juce::uint64 count)
{
    // An empty folder has sum 0 and count 0, so d is 0 and the result becomes 1, which keeps it
    // apart from a folder that was not read.
    auto d = (juce::int64) (sum ^ (count * 0xc2b2ae3d27d4eb4full));
    return d == 0 || d == -1 ? 1 : d;
}

struct Walk
{
    const Options& options;
    const std::function<void (const juce::File&, int)>& found;
    // Device and inode name a folder whichever path or link leads to it, so a link back to an
    // ancestor is not entered again.
    std::set<std::pair<dev_t, ino_t>> visited;
    std::size_t entries = 0;
    bool stopped = false; // by the entry bound or by `stop`
    bool bounded = false; // by the entry bound

    void folder (const juce::String& path, int depth, const struct stat& status)
    {
        // The stamp is taken before the entries are read, so a change made while they are
        // read leaves a later stamp behind.
        auto stamp = stampFrom (path, status);
        const auto device = status.st_dev;
        DIR* dir = ::opendir (path.toRawUTF8());
        if (dir == nullptr)
        {
            // An unreadable folder is still reported, marked -1, and the walk goes on with its
            // siblings.
            stamp.entries = -1;
            if (options.entered)
                options.entered (stamp);
            return;
        }

        const auto prefix = path.endsWithChar ('/') ? path : path + "/";
        std::vector<juce::String> subfolders;
        juce::uint64 digest = 0, names = 0;
        while (auto* e = ::readdir (dir))
        {
            const char* name = e->d_name;
            if (isDotOrDotDot (name))
                continue;
            // Counts names of every kind across the whole walk, not per folder: with maxEntries 3,
            // the fourth name ends it. Once true the flag stays true, because no further name is
            // read.
            bounded = ++entries > options.maxEntries;
            if (bounded || (options.stop && options.stop()))
            {
                stopped = true;
                break;
            }
            // Added before the stat, so dangling links and special files also change the digest.
            digest += nameDigest (name);
            ++names;

            const auto child = prefix + juce::String::fromUTF8 (name);
            struct stat st {};
            // stat follows links, so a linked file or folder is handled as its target but reported
            // under the link's path.
            if (::stat (child.toRawUTF8(), &st) != 0)
            {
                struct stat link {};
                // lstat tells a link whose target cannot be reached from a name that has vanished
                // since it was read.
                if (options.dangling && ::lstat (child.toRawUTF8(), &link) == 0 && S_ISLNK (link.st_mode))
                {
                    Stamp nothing;
                    nothing.path = child;
                    options.dangling (nothing);
                }
                continue;
            }
            // FIFOs, sockets and devices match neither branch and are passed over. maxDepth 0
            // keeps to the root's own files; a negative value sets no limit. The file system is
            // queried only when the device differs from the parent's, which spares a statfs for
            // ordinary sub-folders.
            if (S_ISREG (st.st_mode))
                found (juce::File (child), depth);
            else if (S_ISDIR (st.st_mode) && (options.maxDepth < 0 || depth < options.maxDepth))
                if (visited.insert ({ st.st_dev, st.st_ino }).second
                    && (st.st_dev == device || ! isSpecialPath (child.toRawUTF8())))
                    subfolders.push_back (child);
        }
        ::closedir (dir);
        // After a stop only part of the names was summed, so the digest is left at 0, "not read",
        // rather than a value that would look like a changed folder.
        stamp.entries = stopped ? 0 : finishDigest (digest, names);
        if (options.entered)
            options.entered (stamp);

        // Sub-folders after the folder is closed, so a deep tree holds one handle at a time.
        for (const auto& sub : subfolders)
        {
            // A stop inside a deeper call ends the loop at each level on the way back up.
            if (stopped)
                return;
            // Looked up again because earlier siblings may have taken long to walk: the stamp
            // should be current, and a folder gone by now is skipped.
            struct stat st {};
            if (::stat (sub.toRawUTF8(), &st) == 0)
                folder (sub, depth + 1, st);
        }
    }
};
#endif
} // namespace

Stamp stampOf (const juce::String& path)
{
   #if JUCE_WINDOWS
    const juce::File f (path);
    Stamp s;
    s.path = path;
    if (f.exists())
    {
        // JUCE gives milliseconds, scaled here to nanoseconds; the same time serves as the change
        // time.
        s.modifiedNs = f.getLastModificationTime().toMilliseconds() * 1000000;
        s.changedNs = s.modifiedNs;
        s.folder = f.isDirectory();
        s.size = s.folder ? -1 : f.getSize();
    }
    return s;
   #else
    struct stat st {};
    if (path.isEmpty() || ::stat (path.toRawUTF8(), &st) != 0)
    {
        // Only the path is filled in; the other fields keep their defaults.
        Stamp missing;
        missing.path = path;
        return missing;
    }
    return stampFrom (path, st);
   #endif
}

juce::int64 entriesOf (const juce::String& path)
{
   #if JUCE_WINDOWS
    juce::ignoreUnused (path);
    return -1;
   #else
    DIR* dir = path.isEmpty() ? nullptr : ::opendir (path.toRawUTF8());
    if (dir == nullptr)
        return -1;
    // Must stay in step with the loop in Walk::folder: the same names have to give the same digest
    // for the two to be comparable.
    juce::uint64 digest = 0, names = 0;
    while (auto* e = ::readdir (dir))
        if (! isDotOrDotDot (e->d_name))
        {
            digest += nameDigest (e->d_name);
            ++names;
        }
    ::closedir (dir);
    return finishDigest (digest, names);
   #endif
}

bool isSpecialFileSystem (const juce::File& folder)
{
   #if JUCE_WINDOWS
    juce::ignoreUnused (folder);
    return false;
   #else
    return isSpecialPath (folder.getFullPathName().toRawUTF8());
   #endif
}

// Returns false only when the entry bound cut the walk short. A stop by the caller, or a root that
// is missing, special or no folder, returns true.
bool forEachFile (const juce::File& folder, const Options& options,
                  const std::function<void (const juce::File&, int)>& found)
{
   #if JUCE_WINDOWS
    std::size_t entries = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles,
                                                            juce::File::FollowSymlinks::noCycles))
    {
        // The iterator yields files only, so folders do not count towards the bound here.
        if (++entries > options.maxEntries)
            return false;
        if (options.stop && options.stop())
            return true;
        found (entry.getFile(), 0);
    }
    return true;
   #else
    const auto path = folder.getFullPathName();
    struct stat st {};
    if (path.isEmpty() || ::stat (path.toRawUTF8(), &st) != 0 || ! S_ISDIR (st.st_mode)
        || isSpecialPath (path.toRawUTF8()))
        return true;

    Walk walk { options, found, {}, 0, false, false };
    // The root is entered by hand, so a link inside the tree that leads back to it is not walked a
    // second time.
    walk.visited.insert ({ st.st_dev, st.st_ino });
    walk.folder (path, 0, st);
    return ! walk.bounded;
   #endif
}
} // namespace folderwalk
