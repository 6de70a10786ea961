// Copies of a damaged file kept while other processes keep, save or take names at the same
// time: one copy of the damaged bytes, named to every window; never a copy of a file that
// reads; never a name that something else holds.
#include <gtest/gtest.h>

#include "files/SysCalls.h"
#include "processor/ProgramStore.h"
#include "processor/SettingsFile.h"
#include "processor/SongStore.h"
#include "processor/UnreadableFiles.h"
#include "processor/UserFolder.h"
#include "support/InChild.h"
#include "support/TempHome.h"
#include "support/SettingsWrites.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

namespace
{
using testsupport::namesIn;

const juce::String kDamaged ("<PROPERTIES><VALUE name=\"midiMap\" val=\"0:7:vol");

ino_t inodeOf (const juce::File& f)
{
    struct stat st {};
    return ::lstat (f.getFullPathName().toRawUTF8(), &st) == 0 ? st.st_ino : 0;
}

bool readsAsSettings (const juce::MemoryBlock& bytes)
{
    return bytes.toString().startsWith ("<?xml") || bytes.toString().startsWith ("<PROPERTIES/>");
}

// What another process puts under the copy's name just before this one renames its copy
// there.
juce::String& otherCopy()
{
    static juce::String text;
    return text;
}

int otherTakesTheName (int fromFolder, const char* from, int toFolder, const char* to)
{
    if (juce::String (to).endsWith (".unreadable") && otherCopy().isNotEmpty())
    {
        const int fd = ::openat (toFolder, to, O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0)
        {
            (void) ::write (fd, otherCopy().toRawUTF8(), otherCopy().getNumBytesAsUTF8());
            ::close (fd);
        }
        otherCopy() = {}; // once
    }
    return syscalls::real().renameNoReplace (fromFolder, from, toFolder, to);
}
// Another process's copy of the same bytes arrives under the first name just as this one
// looks for a free name; with `takenAndFreed`, a third process's copy takes the next name
// during this one's rename and gives it up again (it found the earlier copy).
bool& otherArrives()
{
    static bool armed = false;
    return armed;
}

bool& takenAndFreed()
{
    static bool armed = false;
    return armed;
}

int copyArrives (int folder, const char* path, struct stat* st, int flags)
{
    if (folder == AT_FDCWD && otherArrives() && juce::String (path).endsWith ("/Tavolin.settings.unreadable"))
    {
        otherArrives() = false;
        juce::File (juce::String (path)).replaceWithText (kDamaged);
    }
    return syscalls::real().fstatat (folder, path, st, flags);
}

int nameTakenAndFreed (int fromFolder, const char* from, int toFolder, const char* to)
{
    if (takenAndFreed() && std::string (to) == "Tavolin.settings2.unreadable")
    {
        takenAndFreed() = false;
        const int fd = ::openat (toFolder, to, O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0)
            ::close (fd);
        const int result = syscalls::real().renameNoReplace (fromFolder, from, toFolder, to);
        const int error = errno;
        ::unlinkat (toFolder, to, 0);
        errno = error;
        return result;
    }
    return syscalls::real().renameNoReplace (fromFolder, from, toFolder, to);
}
// Another process saves a stored file over (keeping a copy of its damaged bytes first, as
// every writer does) just as this one opens it the second time: after its read found it
// damaged, before its bytes are copied.
struct SavedOver
{
    juce::String path, damaged, good;
};

SavedOver& savedOver()
{
    static SavedOver s;
    return s;
}

int savedOverOnSecondOpen (const char* path, int flags, mode_t mode)
{
    static int opens = 0;
    auto& s = savedOver();
    if (s.path.isNotEmpty() && juce::String (path) == s.path && ++opens == 2)
    {
        const juce::File file (s.path);
        file.getSiblingFile (file.getFileName() + ".unreadable").replaceWithText (s.damaged);
        file.replaceWithText (s.good);
        s.path = {};
        opens = 0;
    }
    return syscalls::real().open (path, flags, mode);
}
} // namespace

// Eight processes open one damaged settings file at once and each saves a key of its own,
// as eight hosts' instances starting together do. Each window that found the file
// damaged is told of the one copy of its bytes, which exists; none is told that no copy
// could be made, and no second copy holds a file that another process saved meanwhile.
TEST (KeptCopiesAtOnce, EightProcessesOpeningOneDamagedFileAreEachToldOfTheOneCopy)
{
    constexpr int kProcesses = 8;
    for (int round = 0; round < 5; ++round)
    {
        testsupport::TempFolder tmp;
        const auto file = tmp.file ("Tavolin.settings");
        ASSERT_TRUE (file.replaceWithText (kDamaged));
        unreadablefiles::takeNew();

        const auto said = testsupport::inChildrenAtOnce (kProcesses, [&] (int process) {
            auto options = tvlsettings::options();
            options.millisecondsBeforeSaving = -1;
            tvlsettings::SettingsFile settings (file, options);
            const auto reports = unreadablefiles::takeNew();
            std::string told = "read whole";
            if (! reports.empty())
                told = std::string (reports[0].finding == unreadablefiles::Finding::damaged ? "damaged" : "other")
                     + ", copy " + (reports[0].copy == juce::File() ? std::string ("none")
                                                                      : reports[0].copy.getFileName().toStdString());
            settings.setValue ("key" + juce::String (process), process);
            return told + (testsupport::saved (settings) ? "; saved" : "; not saved");
        });

        int damaged = 0;
        juce::PropertiesFile saved (file, tvlsettings::options());
        for (int process = 0; process < kProcesses; ++process)
        {
            const auto& s = said[(size_t) process];
            const bool toldOfTheCopy = s.rfind ("damaged, copy Tavolin.settings.unreadable;", 0) == 0;
            damaged += toldOfTheCopy ? 1 : 0;
            EXPECT_TRUE (toldOfTheCopy || s.rfind ("read whole;", 0) == 0) << "round " << round << ", process " << process << ": " << s;
            if (s.find ("; saved") != std::string::npos)
            {
                EXPECT_EQ (saved.getIntValue ("key" + juce::String (process), -1), process)
                    << "round " << round << ", process " << process;
            }
        }
        EXPECT_GE (damaged, 1) << "round " << round << ": the first to open it found it damaged";
        EXPECT_EQ (namesIn (tmp.folder()).joinIntoString (", "), "Tavolin.settings, Tavolin.settings.unreadable")
            << "round " << round << ": one copy, and no temporary file left (a second one holds \""
            << tmp.file ("Tavolin.settings2.unreadable").loadFileAsString() << "\")";
        EXPECT_EQ (tmp.file ("Tavolin.settings.unreadable").loadFileAsString(), kDamaged) << "round " << round;
    }
}

// Another process takes the copy's name between this one's look for a free name and its
// rename (here through the rename itself). When it holds a copy of the same bytes, that
// copy is the one named and no second one is made; when it holds anything else, the
// bytes take the next free name. What the other process put there is left as it was.
TEST (KeptCopiesAtOnce, ACopysNameTakenMeanwhileIsNamedOrPassedOver)
{
    struct Case { const char* what; const char* other; const char* keptAt; };
    const Case cases[] = {
        { "a copy of the same bytes", "<PROPERTIES><VALUE name=\"midiMap\" val=\"0:7:vol", "Tavolin.settings.unreadable" },
        { "a file of other bytes", "another file", "Tavolin.settings2.unreadable" },
    };
    for (const auto& c : cases)
    {
        testsupport::TempFolder tmp;
        const auto file = tmp.file ("Tavolin.settings");
        ASSERT_TRUE (file.replaceWithText (kDamaged)) << c.what;
        otherCopy() = c.other;
        tvlpaths::Kept kept;
        {
            const syscalls::ScopedTable racing ([] (syscalls::Table& t) { t.renameNoReplace = otherTakesTheName; });
            kept = tvlpaths::keepUnreadable (file);
        }
        EXPECT_EQ (kept.at, tmp.file (c.keptAt)) << c.what;
        EXPECT_EQ (kept.at.loadFileAsString(), kDamaged) << c.what;
        EXPECT_EQ (tmp.file ("Tavolin.settings.unreadable").loadFileAsString(), juce::String (c.other)) << c.what;
        EXPECT_EQ (file.loadFileAsString(), kDamaged) << c.what << ": the file itself stays";
    }
}

// Another process's copy of the same bytes takes the first name after this one looked for
// copies and before it chose its name: this one's copy under the next name goes again, and
// the other's is named. So it is too when a third process's copy held that next name
// during this one's rename and gave it up again: the name is looked at once more.
TEST (KeptCopiesAtOnce, AnotherProcesssCopyMadeMeanwhileIsNamedAndNoSecondStays)
{
    struct Case { const char* what; bool nextNameTakenAndFreed; };
    const Case cases[] = {
        { "the other copy arrives", false },
        { "and a third takes the next name and frees it", true },
    };
    for (const auto& c : cases)
    {
        testsupport::TempFolder tmp;
        const auto file = tmp.file ("Tavolin.settings");
        ASSERT_TRUE (file.replaceWithText (kDamaged)) << c.what;
        otherArrives() = true;
        takenAndFreed() = c.nextNameTakenAndFreed;
        tvlpaths::Kept kept;
        {
            const syscalls::ScopedTable racing ([] (syscalls::Table& t) {
                t.fstatat = copyArrives;
                t.renameNoReplace = nameTakenAndFreed;
            });
            kept = tvlpaths::keepUnreadable (file);
        }
        EXPECT_FALSE (otherArrives()) << c.what << ": the other copy came";
        EXPECT_FALSE (takenAndFreed()) << c.what << ": the next name was taken and freed";
        EXPECT_EQ (kept.at, tmp.file ("Tavolin.settings.unreadable")) << c.what;
        EXPECT_EQ (namesIn (tmp.folder()).joinIntoString (", "), "Tavolin.settings, Tavolin.settings.unreadable") << c.what;
    }
}

// The file reads by the time its copy would be made: another writer saved over it after
// its reader found it damaged (and kept a copy of it first, as every writer does). Nothing
// is copied then, so no copy holds a file that reads; the copy of the damaged bytes is the
// one named, or none when there is no such copy.
TEST (KeptCopiesAtOnce, AFileSavedOverSinceItWasFoundDamagedIsNotCopied)
{
    struct Case { const char* what; bool earlierCopy; };
    const Case cases[] = { { "the other writer kept a copy", true }, { "no copy was kept", false } };
    for (const auto& c : cases)
    {
        testsupport::TempFolder tmp;
        const auto file = tmp.file ("Tavolin.settings");
        const auto copy = tmp.file ("Tavolin.settings.unreadable");
        ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\"?><PROPERTIES/>")) << c.what;
        if (c.earlierCopy)
        {
            ASSERT_TRUE (copy.replaceWithText (kDamaged)) << c.what;
            // An older copy, of the file damaged before in other ways, is not what became of it.
            const auto older = tmp.file ("Tavolin.settings3.unreadable");
            ASSERT_TRUE (older.replaceWithText ("<PROPERTIES><VALUE name=\"skin")) << c.what;
            ASSERT_TRUE (older.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1))) << c.what;
        }
        // A later copy that reads (of an earlier settings file) is not what became of it.
        const auto reading = tmp.file ("Tavolin.settings2.unreadable");
        ASSERT_TRUE (reading.replaceWithText ("<?xml version=\"1.0\"?><PROPERTIES/>")) << c.what;
        ASSERT_TRUE (reading.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::hours (1))) << c.what;
        const auto before = namesIn (tmp.folder());

        const auto kept = tvlpaths::keepUnreadable (file, readsAsSettings);
        EXPECT_EQ (kept.at, c.earlierCopy ? copy : juce::File()) << c.what;
        EXPECT_EQ (namesIn (tmp.folder()), before) << c.what << ": nothing copied";
    }

    // Without a way to tell, the bytes found are kept as before.
    testsupport::TempFolder tmp;
    const auto file = tmp.file ("Tavolin.settings");
    ASSERT_TRUE (file.replaceWithText (kDamaged));
    EXPECT_EQ (tvlpaths::keepUnreadable (file, readsAsSettings).at, tmp.file ("Tavolin.settings.unreadable"));
    EXPECT_EQ (tmp.file ("Tavolin.settings.unreadable").loadFileAsString(), kDamaged);
}

// A stored file is saved over by another process between this one's read, which found it
// damaged, and the copy of its bytes: the window is told of the other's copy of the
// damaged bytes, and no copy is made of the file that reads now.
TEST (KeptCopiesAtOnce, AFileSavedOverBetweenItsReadAndItsCopyIsNotCopied)
{
    struct Case
    {
        const char* what;
        std::function<juce::File()> file;
        std::function<void()> read;
        const char* good;
    };
    const Case cases[] = {
        { "the settings file", [] { return tvlsettings::file(); },
          []
          {
              auto options = tvlsettings::options();
              options.millisecondsBeforeSaving = -1;
              tvlsettings::SettingsFile settings (tvlsettings::file(), options);
          },
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"skin\" val=\"1\"/></PROPERTIES>" },
        { "a program slot", [] { return ProgramStore::fileFor ({ 1, 2, 3 }); }, [] { ProgramStore::load ({ 1, 2, 3 }); },
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CorradoProgram name=\"Stored elsewhere\"/>" },
        { "the song list", [] { return SongStore::file(); }, [] { SongStore::load(); },
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TavolinSongs/>" },
    };
    for (const auto& c : cases)
    {
        testsupport::TempHome home;
        const auto file = c.file();
        ASSERT_TRUE (file.getParentDirectory().createDirectory()) << c.what;
        ASSERT_TRUE (file.replaceWithText ("<damaged")) << c.what;
        unreadablefiles::takeNew();
        savedOver() = { file.getFullPathName(), "<damaged", c.good };
        {
            const syscalls::ScopedTable racing ([] (syscalls::Table& t) { t.open = savedOverOnSecondOpen; });
            c.read();
        }
        ASSERT_TRUE (savedOver().path.isEmpty()) << c.what << ": the other process saved";
        const auto reports = unreadablefiles::takeNew();
        ASSERT_EQ (reports.size(), 1u) << c.what;
        EXPECT_EQ (reports[0].finding, unreadablefiles::Finding::damaged) << c.what;
        const auto copy = file.getSiblingFile (file.getFileName() + ".unreadable");
        EXPECT_EQ (reports[0].copy, copy) << c.what;
        EXPECT_EQ (namesIn (file.getParentDirectory()).joinIntoString (", "),
                   file.getFileName() + ", " + copy.getFileName()) << c.what;
        EXPECT_EQ (copy.loadFileAsString(), "<damaged") << c.what;
    }
}

// A damaged file too large to copy is moved aside under a free name: a dangling link by the
// copy's name holds that name (the framework takes it for no file), and so does whatever
// another process puts there meanwhile; neither is replaced, and the file takes the next.
TEST (KeptCopiesAtOnce, ANameMovedAsideNeverTakesADanglingLinksName)
{
    struct Case { const char* what; bool danglingLink; bool otherMeanwhile; };
    const Case cases[] = {
        { "a dangling link by the name", true, false },
        { "a file put there meanwhile", false, true },
    };
    for (const auto& c : cases)
    {
        testsupport::TempFolder tmp;
        const auto file = tmp.file ("Song List.xml");
        ASSERT_TRUE (file.replaceWithText ("<damaged")) << c.what;
        // Sparse: it takes no room on the disk.
        ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) tvlpaths::kMaxStoredFileBytes + 1), 0) << c.what;
        const auto inode = inodeOf (file);
        const auto first = tmp.file ("Song List.xml.unreadable");
        if (c.danglingLink)
        {
            ASSERT_TRUE (tmp.file ("gone").createSymbolicLink (first, false)) << c.what;
        }
        otherCopy() = c.otherMeanwhile ? "the other process's copy" : "";

        tvlpaths::Kept kept;
        {
            const syscalls::ScopedTable racing ([] (syscalls::Table& t) { t.renameNoReplace = otherTakesTheName; });
            kept = tvlpaths::keepUnreadable (file);
        }
        otherCopy() = {};
        EXPECT_TRUE (kept.tooLarge) << c.what;
        EXPECT_EQ (kept.at, tmp.file ("Song List.xml2.unreadable")) << c.what;
        EXPECT_EQ (inodeOf (kept.at), inode) << c.what << ": the file itself, moved";
        EXPECT_FALSE (file.exists()) << c.what;
        if (c.danglingLink)
        {
            EXPECT_TRUE (first.isSymbolicLink()) << c.what;
            EXPECT_EQ (first.getLinkedTarget(), tmp.file ("gone")) << c.what;
        }
        else
        {
            EXPECT_EQ (first.loadFileAsString(), "the other process's copy") << c.what;
        }
    }
}
