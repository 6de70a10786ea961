// The last steps of a save and of a kept copy seen through the table of system calls:
// the order of the rename and the folder's sync, a sync refused once the file is in
// place, the renames that never replace, and the temporaries a killed copy left.
#include <gtest/gtest.h>

#include "files/SafeSave.h"
#include "files/SysCalls.h"
#include "support/TempHome.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace
{
using testsupport::namesIn;


bool isFolder (int fd)
{
    struct stat st {};
    return ::fstat (fd, &st) == 0 && S_ISDIR (st.st_mode);
}

// What the replaced calls saw, in order; the replacements are plain functions, so what
// they share lives here.
std::vector<std::string>& trace()
{
    static std::vector<std::string> t;
    return t;
}

int tracedFsync (int fd)
{
    trace().push_back (isFolder (fd) ? "sync folder" : "sync file");
    return syscalls::real().fsync (fd);
}

int tracedRename (int fromFolder, const char* from, int toFolder, const char* to)
{
    trace().push_back ("rename to " + std::string (to));
    return syscalls::real().renameat (fromFolder, from, toFolder, to);
}

int tracedNoReplace (int fromFolder, const char* from, int toFolder, const char* to)
{
    trace().push_back ("rename to " + std::string (to));
    return syscalls::real().renameNoReplace (fromFolder, from, toFolder, to);
}

int refusedFolderSync (int fd)
{
    if (isFolder (fd))
    {
        errno = EIO;
        return -1;
    }
    return syscalls::real().fsync (fd);
}

// A file system without a rename that never replaces: the save falls back to a link.
int noRenameNoReplace (int, const char*, int, const char*)
{
    errno = EINVAL;
    return -1;
}

// Another process takes the final name just before the call that gives the copy its name.
std::string& intruderText()
{
    static std::string t;
    return t;
}

void takeTheName (int folder, const char* to)
{
    const int fd = ::openat (folder, to, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd >= 0)
    {
        (void) ::write (fd, intruderText().data(), intruderText().size());
        ::close (fd);
    }
}

int intrudingLink (int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    takeTheName (toFolder, to);
    return syscalls::real().linkat (fromFolder, from, toFolder, to, flags);
}

int intrudingNoReplace (int fromFolder, const char* from, int toFolder, const char* to)
{
    takeTheName (toFolder, to);
    return syscalls::real().renameNoReplace (fromFolder, from, toFolder, to);
}

struct Writer
{
    const char* what;
    const char* name;
    bool (*write) (const juce::File&, const juce::String&);
};

bool save (const juce::File& f, const juce::String& text)
{
    return safesave::replace (f, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool keep (const juce::File& f, const juce::String& text)
{
    return safesave::createWhole (f, text.toRawUTF8(), text.getNumBytesAsUTF8(), 0644);
}

const Writer writers[] = { { "a save", "list.xml", save }, { "a kept copy", "list.xml.unreadable", keep } };
} // namespace

// The folder is synced once the new file has its name, so that a save reported done is
// the file after a power loss too; the file's own bytes are synced before the rename.
TEST (SaveSystemCalls, TheFolderIsSyncedAfterTheRename)
{
    for (const auto& w : writers)
    {
        testsupport::TempFolder tmp;
        trace().clear();
        {
            const syscalls::ScopedTable traced ([] (syscalls::Table& t) {
                t.fsync = tracedFsync;
                t.renameat = tracedRename;
                t.renameNoReplace = tracedNoReplace;
            });
            ASSERT_TRUE (w.write (tmp.file (w.name), "new")) << w.what;
        }
        EXPECT_EQ (trace(), (std::vector<std::string> { "sync file", "rename to " + std::string (w.name), "sync folder" }))
            << w.what;
        EXPECT_EQ (tmp.file (w.name).loadFileAsString(), "new") << w.what;
    }
}

// A sync of the folder that the file system refuses after the rename changes nothing of
// the file in its place: the save (or the copy) is reported done, the file holds the new
// bytes and no temporary file is left. A sync of the file's own bytes that fails before
// the rename still fails the save, which leaves the old file.
TEST (SaveSystemCalls, ASyncRefusedAfterTheRenameReportsTheSaveDone)
{
    for (const auto& w : writers)
    {
        testsupport::TempFolder tmp;
        {
            const syscalls::ScopedTable refused ([] (syscalls::Table& t) { t.fsync = refusedFolderSync; });
            EXPECT_TRUE (w.write (tmp.file (w.name), "new")) << w.what;
        }
        EXPECT_EQ (tmp.file (w.name).loadFileAsString(), "new") << w.what;
        EXPECT_EQ (namesIn (tmp.folder()), juce::StringArray (w.name)) << w.what << ": no temporary file is left";
    }

    testsupport::TempFolder tmp;
    const auto target = tmp.file ("list.xml");
    ASSERT_TRUE (target.replaceWithText ("old"));
    {
        const syscalls::ScopedTable refused ([] (syscalls::Table& t) {
            t.fsync = [] (int) { errno = EIO; return -1; };
        });
        EXPECT_FALSE (save (target, "new"));
    }
    EXPECT_EQ (target.loadFileAsString(), "old");
    EXPECT_EQ (namesIn (tmp.folder()), juce::StringArray ("list.xml"));
}

// Where the file system has no rename that never replaces, a copy takes its name through
// a hard link, which fails when anything took the name meanwhile: what took it is left as
// it was, and nothing else is left behind. With the name free, the copy is made so.
TEST (SaveSystemCalls, TheFallbackRenameNeverReplacesWhatTookTheNameMeanwhile)
{
    struct Case { const char* what; bool intruder; };
    const Case cases[] = { { "another process takes the name meanwhile", true }, { "the name stays free", false } };
    for (const auto& c : cases)
    {
        testsupport::TempFolder tmp;
        const auto copy = tmp.file ("list.xml.unreadable");
        intruderText() = "the other process's copy";
        {
            const bool intruder = c.intruder;
            const syscalls::ScopedTable fallback ([intruder] (syscalls::Table& t) {
                t.renameNoReplace = noRenameNoReplace;
                if (intruder)
                    t.linkat = intrudingLink;
            });
            EXPECT_EQ (keep (copy, "the damaged bytes"), ! c.intruder) << c.what;
        }
        EXPECT_EQ (copy.loadFileAsString(), c.intruder ? "the other process's copy" : "the damaged bytes") << c.what;
        EXPECT_EQ (namesIn (tmp.folder()), juce::StringArray ("list.xml.unreadable")) << c.what << ": no temporary file is left";
    }
}

// The copy's own rename never replaces either: a file that took the name between the
// copy's first look and its rename stays, and the copy reports that it was not made.
TEST (SaveSystemCalls, TheKeptCopysRenameNeverReplaces)
{
    testsupport::TempFolder tmp;
    const auto copy = tmp.file ("list.xml.unreadable");
    intruderText() = "the other process's copy";
    {
        const syscalls::ScopedTable intruding ([] (syscalls::Table& t) { t.renameNoReplace = intrudingNoReplace; });
        EXPECT_FALSE (keep (copy, "the damaged bytes"));
    }
    EXPECT_EQ (copy.loadFileAsString(), "the other process's copy");
    EXPECT_EQ (namesIn (tmp.folder()), juce::StringArray ("list.xml.unreadable")) << "no temporary file is left";

    // So does a name moved aside.
    const auto huge = tmp.file ("list.xml");
    ASSERT_TRUE (huge.replaceWithText ("far too large"));
    const auto aside = tmp.file ("list.xml2.unreadable");
    {
        const syscalls::ScopedTable intruding ([] (syscalls::Table& t) { t.renameNoReplace = intrudingNoReplace; });
        EXPECT_FALSE (safesave::moveToFreeName (huge, aside));
    }
    EXPECT_EQ (aside.loadFileAsString(), "the other process's copy");
    EXPECT_EQ (huge.loadFileAsString(), "far too large");
}

// Kept copies killed part-way leave their hidden temporaries (".<copy>.saving-..."). Such
// stale ones go with the next copy by that name, and with the next save of the file the
// copies are of, whatever number the copy's name has; a copy under way elsewhere
// (younger than a minute), a link, and the temporaries of another file's copies stay.
TEST (SaveSystemCalls, StaleTemporariesOfKeptCopiesAreRemoved)
{
    struct Case { const char* what; const char* file; const char* name; int ageSeconds; bool link, bySave, byCopy; };
    const Case cases[] = {
        { "the first copy's", "list1", ".list1.unreadable.saving-1a2b3c4d", 120, false, true, true },
        { "a numbered copy's", "list1", ".list1_2.unreadable.saving-ffffffff", 3600, false, true, false },
        { "a copy numbered 13", "list1", ".list1_13.unreadable.saving-00000010", 120, false, true, false },
        { "a copy under way", "list1", ".list1.unreadable.saving-00000001", 5, false, false, false },
        { "a link by such a name", "list1", ".list1.unreadable.saving-00000002", 120, true, false, false },
        { "the copy of a file \"list12\"", "list1", ".list12.unreadable.saving-00000003", 120, false, false, false },
        { "a name that only starts alike", "list1", ".list1x.unreadable.saving-00000004", 120, false, false, false },
        { "no number after the mark", "list1", ".list1_.unreadable.saving-00000005", 120, false, false, false },
        { "the copy of a file \"list1x\"", "list1", ".list1x2.unreadable.saving-00000008", 120, false, false, false },
        { "a numbered copy of a name without a digit", "list.xml", ".list.xml2.unreadable.saving-00000006", 120, false, true, false },
        { "a mark where no digit calls for one", "list.xml", ".list.xml_2.unreadable.saving-00000007", 120, false, false, false },
    };
    struct Run { const char* what; bool save; };
    for (const auto& c : cases)
    {
        for (const Run run : { Run { "a save of the file", true }, Run { "a copy of it", false } })
        {
            testsupport::TempFolder tmp;
            const auto file = tmp.file (c.file);
            ASSERT_TRUE (file.replaceWithText ("old"));
            const auto outside = tmp.file ("outside");
            ASSERT_TRUE (outside.replaceWithText ("not a temporary file"));
            const auto f = tmp.file (c.name);
            if (c.link)
                ASSERT_TRUE (outside.createSymbolicLink (f, false)) << c.what;
            else
                ASSERT_TRUE (f.replaceWithText ("cut short")) << c.what;
            ASSERT_TRUE (testsupport::setTimesInThePast (f, c.ageSeconds)) << c.what;

            if (run.save)
                ASSERT_TRUE (save (file, "new")) << run.what << ": " << c.what;
            else
                ASSERT_TRUE (keep (file.getSiblingFile (file.getFileName() + ".unreadable"), "old")) << run.what << ": " << c.what;
            struct stat st {};
            EXPECT_EQ (::lstat (f.getFullPathName().toRawUTF8(), &st) != 0, run.save ? c.bySave : c.byCopy)
                << run.what << ": " << c.what;
            EXPECT_EQ (outside.loadFileAsString(), "not a temporary file") << run.what << ": " << c.what;
        }
    }
}

namespace
{
// The error every fchmod gives, and the calls made of it.
int modeRefusal = 0;
int modeCalls = 0;
int refusedMode (int, mode_t)
{
    ++modeCalls;
    errno = modeRefusal;
    return -1;
}
} // namespace

// A file system that keeps no modes (FAT, some network and FUSE ones) refuses to set one:
// the save is still done, with what that file system gives every file. Any other failure
// of the call fails the save and leaves the old file.
TEST (SaveSystemCalls, AFileSystemThatKeepsNoModesStillTakesTheSave)
{
    struct Case { const char* what; int error; bool done; };
    const Case cases[] = {
        { "no such call (ENOSYS)", ENOSYS, true },
        { "not permitted (EPERM)", EPERM, true },
        { "not supported (ENOTSUP)", ENOTSUP, true },
        { "an input/output error", EIO, false },
    };
    for (const auto& c : cases)
    {
        testsupport::TempFolder tmp;
        const auto target = tmp.file ("list.xml");
        ASSERT_TRUE (target.replaceWithText ("old"));
        modeRefusal = c.error;
        modeCalls = 0;
        {
            const syscalls::ScopedTable refused ([] (syscalls::Table& t) { t.fchmod = refusedMode; });
            EXPECT_EQ (save (target, "new"), c.done) << c.what;
        }
        EXPECT_EQ (modeCalls, 1) << c.what;
        EXPECT_EQ (target.loadFileAsString(), c.done ? "new" : "old") << c.what;
        EXPECT_EQ (namesIn (tmp.folder()), juce::StringArray ("list.xml")) << c.what << ": no temporary file is left";
    }
}

namespace
{
// A file system without a swap of two names, and one (FAT) without a rename that never
// replaces and without hard links either.
int noExchange (int, const char*, int, const char*)
{
    errno = EINVAL;
    return -1;
}
int noHardLinks (int, const char*, int, const char*, int)
{
    errno = EPERM;
    return -1;
}
} // namespace

// While another writer may rename without the lock, the new file takes the name only by a
// swap of the two names (or, for a name that was free, by a rename that never replaces):
// where the file system has neither, the save is not done and the old file stays. A save
// whose writer holds the lock renames right after its last check there.
TEST (SaveSystemCalls, WithoutTheLockTheNameIsTakenOnlyByASwap)
{
    struct Case { const char* what; bool existing, swaps; safesave::Taking taking; safesave::Outcome outcome; };
    const Case cases[] = {
        { "a swap, another writer holding the lock", true, true, safesave::Taking::swapOnly, safesave::Outcome::done },
        { "no swap, another writer holding the lock", true, false, safesave::Taking::swapOnly, safesave::Outcome::failed },
        { "no swap, the lock held by this writer", true, false, safesave::Taking::anyRename, safesave::Outcome::done },
        { "a new file, another writer holding the lock", false, true, safesave::Taking::swapOnly, safesave::Outcome::done },
        { "a new file, no rename that never replaces nor hard link, another writer holding the lock", false, false,
          safesave::Taking::swapOnly, safesave::Outcome::failed },
        { "a new file, no rename that never replaces nor hard link, the lock held by this writer", false, false,
          safesave::Taking::anyRename, safesave::Outcome::done },
    };
    for (const auto& c : cases)
    {
        testsupport::TempFolder tmp;
        const auto target = tmp.file ("list.xml");
        if (c.existing)
            ASSERT_TRUE (target.replaceWithText ("old"));
        const safesave::FirstLook look (target);
        const juce::String text ("new");
        {
            const bool swaps = c.swaps;
            const syscalls::ScopedTable table ([swaps] (syscalls::Table& t) {
                if (! swaps)
                {
                    t.renameExchange = noExchange;
                    t.renameNoReplace = noExchange;
                    t.linkat = noHardLinks;
                }
            });
            EXPECT_EQ (safesave::replace (look, text.toRawUTF8(), text.getNumBytesAsUTF8(), c.taking), c.outcome) << c.what;
        }
        const bool done = c.outcome == safesave::Outcome::done;
        EXPECT_EQ (target.loadFileAsString(), done ? "new" : (c.existing ? "old" : "")) << c.what;
        EXPECT_EQ (namesIn (tmp.folder()), done || c.existing ? juce::StringArray ("list.xml") : juce::StringArray())
            << c.what << ": no temporary file is left";
    }
}

// A file moved aside (a damaged one far too large to copy) is in its new place after a
// power loss too: the folder it went to and the one it left are both synced once it has
// its new name.
TEST (SaveSystemCalls, BothFoldersAreSyncedAfterAFileIsMovedAside)
{
    testsupport::TempFolder from, to;
    const auto file = from.file ("list.xml");
    ASSERT_TRUE (file.replaceWithText ("far too large"));
    trace().clear();
    {
        const syscalls::ScopedTable traced ([] (syscalls::Table& t) {
            t.fsync = tracedFsync;
            t.renameNoReplace = tracedNoReplace;
        });
        ASSERT_TRUE (safesave::moveToFreeName (file, to.file ("list.xml2.unreadable")));
    }
    EXPECT_EQ (trace(), (std::vector<std::string> { "rename to list.xml2.unreadable", "sync folder", "sync folder" }));
    EXPECT_EQ (to.file ("list.xml2.unreadable").loadFileAsString(), "far too large");
}
