// Stored files that cannot be read: kept as a copy when found and before anything writes
// over them, and noted once per file for the window.
#include <gtest/gtest.h>

#include "ProcessorRig.h"
#include "processor/ProgramStore.h"
#include "processor/SettingsFile.h"
#include "processor/SongStore.h"
#include "processor/UnreadableFiles.h"
#include "processor/UserFolder.h"
#include "support/Fifo.h"
#include "support/InChild.h"
#include "support/TempHome.h"
#include "support/SettingsWrites.h"

#include <sys/stat.h>
#include <unistd.h>

#include <iostream>

namespace
{
using unreadablefiles::Kind;

juce::File write (const juce::File& f, const char* text)
{
    f.getParentDirectory().createDirectory();
    f.replaceWithText (text);
    return f;
}

juce::Array<juce::File> copiesOf (const juce::File& f)
{
    return f.getParentDirectory().findChildFiles (juce::File::findFiles, false, f.getFileName() + "*.unreadable");
}

// One kind of stored file, read and saved the way the system does: `read` as a start or
// a menu reads it, `save` as a store, a song-list change or a changed setting writes it.
// The settings object keeps no timer (every save here is made at once), so that a store
// may run in a forked child.
struct Store
{
    const char* what;
    std::function<juce::File()> file;
    std::function<void()> read;
    std::function<bool()> save;
};

tvlsettings::SettingsFile openSettings()
{
    auto options = tvlsettings::options();
    options.millisecondsBeforeSaving = -1;
    return tvlsettings::SettingsFile (tvlsettings::file(), options);
}

const Store stores[] = {
    { "a program file", [] { return ProgramStore::fileFor ({ 1, 2, 3 }); }, [] { ProgramStore::load ({ 1, 2, 3 }); },
      []
      {
          juce::XmlElement program ("CorradoProgram");
          program.setAttribute ("name", "New");
          return ProgramStore::save ({ 1, 2, 3 }, program);
      } },
    { "the song list", [] { return SongStore::file(); }, [] { SongStore::load(); },
      [] { return SongStore::save ({ { "New", { 0, 0, 1 }, 0 } }); } },
    { "the settings file", [] { return tvlsettings::file(); }, [] { openSettings(); },
      []
      {
          auto settings = openSettings();
          tvlsettings::setSkin (settings, 1);
          return testsupport::written (settings);
      } },
};

// What a read and a save made of a stored file, as text a forked child can hand back:
// the copy the window was told of ("none" when it was told there is none) and whether the
// save went through.
std::string readAndSave (const Store& store)
{
    unreadablefiles::takeNew();
    store.read();
    const bool saved = store.save();
    const auto reports = unreadablefiles::takeNew();
    const std::string copy = reports.empty() ? "no report"
                           : reports[0].copy == juce::File() ? "none" : reports[0].copy.getFileName().toStdString();
    return "copy " + copy + ", saved " + (saved ? "yes" : "no");
}

juce::MemoryBlock damagedBytes (std::size_t size)
{
    juce::MemoryBlock bytes (size);
    auto* p = static_cast<char*> (bytes.getData());
    for (std::size_t i = 0; i < size; ++i)
        p[i] = "<damaged>"[i % 9];
    return bytes;
}

juce::MemoryBlock bytesOf (const juce::File& f)
{
    juce::MemoryBlock bytes;
    f.loadFileAsData (bytes);
    return bytes;
}

void setMode (const juce::File& f, mode_t mode)
{
    ASSERT_EQ (::chmod (f.getFullPathName().toRawUTF8(), mode), 0) << f.getFullPathName();
}

ino_t inodeOf (const juce::File& f)
{
    struct stat st {};
    return ::lstat (f.getFullPathName().toRawUTF8(), &st) == 0 ? st.st_ino : 0;
}
} // namespace

// Each stored file that is there but does not read is kept and told once, however often
// it is read again.
TEST (UnreadableFiles, EachDamagedStoredFileIsKeptAndToldOnce)
{
    struct Case
    {
        const char* what;
        Kind kind;
        std::function<juce::File()> file;
        std::function<void()> read;
        int programIndex;
    };
    const Case cases[] = {
        { "a program file", Kind::program, [] { return ProgramStore::fileFor ({ 2, 4, 7 }); },
          [] { EXPECT_EQ (ProgramStore::load ({ 2, 4, 7 }), nullptr); }, 167 },
        { "a program file listed for the menu", Kind::program, [] { return ProgramStore::fileFor ({ 0, 0, 1 }); },
          [] { EXPECT_EQ (ProgramStore::names().at (1u), "Program"); }, 1 },
        { "the song list", Kind::songList, [] { return SongStore::file(); },
          [] { EXPECT_TRUE (SongStore::load().empty()); }, -1 },
        { "the settings file", Kind::settings, [] { return tvlsettings::file(); },
          [] { tvlsettings::SettingsFile s (tvlsettings::file(), tvlsettings::options()); EXPECT_EQ (s.getIntValue ("skin", 7), 7); }, -1 },
    };
    for (const auto& c : cases)
    {
        testsupport::TempHome home;
        unreadablefiles::takeNew();
        const auto file = write (c.file(), "<half written");

        const auto before = unreadablefiles::reportCount();
        c.read();
        c.read();
        EXPECT_EQ (unreadablefiles::reportCount(), before + 1) << c.what;
        const auto reports = unreadablefiles::takeNew();
        ASSERT_EQ (reports.size(), 1u) << c.what;
        EXPECT_EQ (reports[0].kind, c.kind) << c.what;
        EXPECT_EQ (reports[0].file, file) << c.what;
        EXPECT_EQ (reports[0].programIndex, c.programIndex) << c.what;
        EXPECT_EQ (reports[0].copy.loadFileAsString(), "<half written") << c.what;
        EXPECT_EQ (copiesOf (file).size(), 1) << c.what;

        c.read();
        EXPECT_TRUE (unreadablefiles::takeNew().empty()) << c.what << ": told once";
        EXPECT_EQ (copiesOf (file).size(), 1) << c.what << ": kept once";
    }
}

// A store over a program file that does not read keeps it first, read before or not.
TEST (UnreadableFiles, AStoreOverADamagedProgramKeepsItFirst)
{
    testsupport::TempHome home;
    unreadablefiles::takeNew();
    const auto file = write (ProgramStore::fileFor ({ 1, 2, 3 }), "<CorradoProgram name=\"Ballad");
    juce::XmlElement program ("CorradoProgram");
    program.setAttribute ("name", "New");
    ASSERT_TRUE (ProgramStore::save ({ 1, 2, 3 }, program));

    ASSERT_EQ (copiesOf (file).size(), 1);
    EXPECT_EQ (copiesOf (file)[0].loadFileAsString(), "<CorradoProgram name=\"Ballad");
    EXPECT_EQ (ProgramStore::load ({ 1, 2, 3 })->getStringAttribute ("name"), "New");
    EXPECT_EQ (unreadablefiles::takeNew().size(), 1u);

    // A readable program is simply replaced.
    ASSERT_TRUE (ProgramStore::save ({ 1, 2, 3 }, program));
    EXPECT_EQ (copiesOf (file).size(), 1);
    EXPECT_TRUE (unreadablefiles::takeNew().empty());

    // Damaged again, once told: the window hears no more of it, but its new bytes are
    // kept all the same before the next store.
    write (file, "<CorradoProgram name=\"Other");
    EXPECT_EQ (ProgramStore::load ({ 1, 2, 3 }), nullptr);
    ASSERT_TRUE (ProgramStore::save ({ 1, 2, 3 }, program));
    EXPECT_EQ (copiesOf (file).size(), 2);
    EXPECT_TRUE (unreadablefiles::takeNew().empty());
}

// Selecting a slot whose file does not read keeps what plays and shows the slot as empty,
// as one without a file; the window is told.
TEST (UnreadableFiles, ADamagedSlotSelectsAsEmptyAndIsTold)
{
    processortest::Rig rig (48000.0, 512, false);
    auto& p = *rig.p;
    unreadablefiles::takeNew();
    write (ProgramStore::fileFor ({ 0, 3, 5 }), "\x01\x02 not xml");
    p.selectProgram ({ 0, 3, 5 });
    EXPECT_EQ (p.currentLocation, (ProgramLocation { 0, 3, 5 }));
    EXPECT_TRUE (p.programName.isEmpty());
    EXPECT_FALSE (p.programStored);
    const auto reports = unreadablefiles::takeNew();
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (ProgramLocation::fromFlatIndex (reports[0].programIndex).label(), "A:46");
}

// Reports of files that are gone by the time the window looks are dropped.
TEST (UnreadableFiles, AReportOfAFileSinceRemovedIsDropped)
{
    testsupport::TempHome home;
    unreadablefiles::takeNew();
    const auto file = write (SongStore::file(), "<TavolinSongs");
    EXPECT_TRUE (SongStore::load().empty());
    file.deleteFile();
    EXPECT_TRUE (unreadablefiles::takeNew().empty());
}

// A copy that cannot be written whole (here a file-size limit of 256 KB under a damaged
// file of 600 KB) is no copy: nothing of it is left, the window is told there is none,
// and the damaged file is not written over.
TEST (UnreadableFiles, ACopyCutShortIsNoCopyAndTheFileIsNotWrittenOver)
{
    for (const auto& store : stores)
    {
        testsupport::TempHome home;
        const auto file = store.file();
        file.getParentDirectory().createDirectory();
        const auto damaged = damagedBytes (600 * 1024);
        ASSERT_TRUE (file.replaceWithData (damaged.getData(), damaged.getSize()));

        const auto seen = testsupport::inChild ({ 256 * 1024, false }, [&] { return readAndSave (store); });
        EXPECT_EQ (seen, "copy none, saved no") << store.what;
        EXPECT_TRUE (bytesOf (file) == damaged) << store.what << ": the damaged file keeps every byte";
        EXPECT_TRUE (copiesOf (file).isEmpty()) << store.what << ": nothing cut short is left as its copy";
    }
}

// A damaged file of which no copy can be made is not written over, by any save: here one
// this user may not read, and one reached through a link from a folder this user may not
// write its copy into (while the folder the link leads to takes a save).
TEST (UnreadableFiles, ADamagedFileThatCannotBeCopiedIsNotWrittenOver)
{
    struct Case
    {
        const char* what;
        const Store& store;
        bool throughLink; // else the file lies in the user folder, and may not be read
    };
    const Case cases[] = {
        { "settings that may not be read", stores[2], false },
        { "settings behind a folder closed to copies", stores[2], true },
        { "a song list that may not be read", stores[1], false },
        { "a program behind a folder closed to copies", stores[0], true },
    };
    for (const auto& c : cases)
    {
        testsupport::TempHome home;
        testsupport::TempFolder elsewhere;
        const auto named = c.store.file();
        const auto folder = named.getParentDirectory();
        ASSERT_TRUE (folder.createDirectory());
        const auto real = c.throughLink ? elsewhere.file (named.getFileName()) : named;
        ASSERT_TRUE (real.replaceWithText ("<damaged"));
        if (c.throughLink)
        {
            ASSERT_TRUE (real.createSymbolicLink (named, false));
            setMode (elsewhere.folder(), 0777);
            setMode (real, 0666);
            setMode (folder, 0555);
        }
        else
        {
            setMode (folder, 0777);
            setMode (real, 0);
        }

        const auto seen = testsupport::inChild ({ -1, true }, [&] { return readAndSave (c.store); });
        setMode (folder, 0755);
        setMode (real, 0644);
        EXPECT_EQ (seen, "copy none, saved no") << c.what;
        EXPECT_EQ (real.loadFileAsString(), "<damaged") << c.what;
        if (c.throughLink)
        {
            EXPECT_TRUE (named.isSymbolicLink()) << c.what;
        }
    }
}

// A damaged file far larger than the system ever writes is neither read nor copied: it is
// moved aside under the name its copy would have had (the same file, so nothing is
// copied), the window says where, and the next save makes a new file in its place.
TEST (UnreadableFiles, AHugeDamagedFileIsMovedAsideNotCopied)
{
    for (const auto& store : stores)
    {
        testsupport::TempHome home;
        const auto file = store.file();
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText ("<damaged"));
        const juce::int64 huge = 40 << 20; // sparse: it takes no room on the disk
        ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), huge), 0);
        const auto inode = inodeOf (file);

        unreadablefiles::takeNew();
        store.read();
        const auto reports = unreadablefiles::takeNew();
        const auto aside = file.getSiblingFile (file.getFileName() + ".unreadable");
        ASSERT_EQ (reports.size(), 1u) << store.what;
        EXPECT_EQ (reports[0].copy, aside) << store.what;
        EXPECT_EQ (inodeOf (aside), inode) << store.what << ": the file itself, not a copy";
        EXPECT_EQ (aside.getSize(), huge) << store.what;
        EXPECT_FALSE (file.exists()) << store.what;

        store.read();
        EXPECT_TRUE (unreadablefiles::takeNew().empty()) << store.what;
        ASSERT_TRUE (store.save()) << store.what;
        EXPECT_LT (file.getSize(), 4096) << store.what;
        EXPECT_EQ (inodeOf (aside), inode) << store.what;
        EXPECT_EQ (copiesOf (file).size(), 1) << store.what;
    }
}

// A stored file that is a FIFO or a socket, or a link that ends at one, is never read
// and never replaced: a save writes nothing, the FIFO or socket stays, and the window is
// told of it.
TEST (UnreadableFiles, AFileThatIsAFifoOrASocketIsToldAndNeverReplaced)
{
    struct Case
    {
        const char* what;
        const Store& store;
        bool socket;
        bool throughLink;
    };
    const Case cases[] = {
        { "settings linked to a FIFO", stores[2], false, true },
        { "a song list linked to a socket", stores[1], true, true },
        { "a program file that is a FIFO", stores[0], false, false },
    };
    for (const auto& c : cases)
    {
        testsupport::TempHome home;
        testsupport::TempFolder elsewhere;
        const auto named = c.store.file();
        ASSERT_TRUE (named.getParentDirectory().createDirectory());
        const auto node = c.throughLink ? elsewhere.file ("node") : named;
        ASSERT_TRUE (c.socket ? testsupport::makeSocket (node) : testsupport::makeFifo (node)) << c.what;
        if (c.throughLink)
        {
            ASSERT_TRUE (node.createSymbolicLink (named, false)) << c.what;
        }

        std::string seen;
        EXPECT_TRUE (testsupport::returnsByItself (node, [&] { seen = readAndSave (c.store); })) << c.what;
        EXPECT_EQ (seen, "copy none, saved no") << c.what;
        EXPECT_EQ (testsupport::typeOf (node), (mode_t) (c.socket ? S_IFSOCK : S_IFIFO)) << c.what;
        if (c.throughLink)
        {
            EXPECT_EQ (testsupport::typeOf (named), (mode_t) S_IFLNK) << c.what;
        }
        ::unlink (node.getFullPathName().toRawUTF8()); // the framework takes a socket for a folder
    }
}
