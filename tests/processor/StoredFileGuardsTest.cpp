// The guards around saving the stored files (the settings, a program slot, the song list):
// empty files, the mode of a new file and of a kept copy, a file damaged twice, the size
// up to which a damaged file is copied, and what is told of a settings file that is no file.
#include <gtest/gtest.h>

#include "processor/ProgramStore.h"
#include "processor/SettingsFile.h"
#include "processor/SongStore.h"
#include "processor/UnreadableFiles.h"
#include "support/Fifo.h"
#include "support/TempHome.h"
#include "support/SettingsWrites.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
// One kind of stored file, read and saved as the system does. `saved` is the text a
// save leaves in the file, found again when it is read back. The settings object keeps
// no timer: every save here is made at once.
struct Store
{
    const char* what;
    std::function<juce::File()> file;
    std::function<void()> read;
    std::function<bool()> save;
    const char* saved;
};

tvlsettings::SettingsFile openSettings()
{
    auto options = tvlsettings::options();
    options.millisecondsBeforeSaving = -1;
    return tvlsettings::SettingsFile (tvlsettings::file(), options);
}

const Store stores[] = {
    { "the settings file", [] { return tvlsettings::file(); }, [] { openSettings(); },
      []
      {
          auto settings = openSettings();
          tvlsettings::setSkin (settings, 2);
          return testsupport::written (settings);
      },
      "name=\"skin\" val=\"2\"" },
    { "a program slot", [] { return ProgramStore::fileFor ({ 3, 1, 6 }); }, [] { ProgramStore::load ({ 3, 1, 6 }); },
      []
      {
          juce::XmlElement program ("CorradoProgram");
          program.setAttribute ("name", "Stored anew");
          return ProgramStore::save ({ 3, 1, 6 }, program);
      },
      "Stored anew" },
    { "the song list", [] { return SongStore::file(); }, [] { SongStore::load(); },
      [] { return SongStore::save ({ { "Sung anew", { 0, 2, 3 }, 0 } }); }, "Sung anew" },
};

// The process's file-creation mask for the lifetime of the object.
class ScopedUmask
{
public:
    explicit ScopedUmask (mode_t mask) : previous (::umask (mask)) {}
    ~ScopedUmask() { ::umask (previous); }

private:
    mode_t previous;
};

juce::File make (const juce::File& f, const void* data, std::size_t size)
{
    f.getParentDirectory().createDirectory();
    // The framework's replaceWithData removes the file for no bytes, so an empty one is
    // made by hand.
    if (size == 0)
        EXPECT_TRUE (f.deleteFile() && f.create().wasOk()) << f.getFullPathName();
    else
        EXPECT_TRUE (f.replaceWithData (data, size)) << f.getFullPathName();
    return f;
}

juce::File make (const juce::File& f, const std::string& text) { return make (f, text.data(), text.size()); }

// Every copy kept of the file, by name.
std::vector<juce::File> copiesOf (const juce::File& f)
{
    auto found = f.getParentDirectory().findChildFiles (juce::File::findFiles, false, f.getFileName() + "*.unreadable");
    std::vector<juce::File> copies (found.begin(), found.end());
    std::sort (copies.begin(), copies.end());
    return copies;
}

struct stat statusOf (const juce::File& f)
{
    struct stat st {};
    EXPECT_EQ (::lstat (f.getFullPathName().toRawUTF8(), &st), 0) << f.getFullPathName();
    return st;
}

mode_t modeOf (const juce::File& f) { return statusOf (f).st_mode & 07777; }

juce::MemoryBlock bytesOf (const juce::File& f)
{
    juce::MemoryBlock bytes;
    f.loadFileAsData (bytes);
    return bytes;
}
} // namespace

// An empty file (left by a save cut short, or made by hand) holds nothing to lose: a save
// over it goes through, writes the new content, and keeps no copy of it.
TEST (StoredFileGuards, ASaveOverAnEmptyStoredFileWritesItAndKeepsNoCopy)
{
    for (const auto& store : stores)
    {
        testsupport::TempHome home;
        const auto file = make (store.file(), nullptr, 0);
        ASSERT_TRUE (file.existsAsFile() && file.getSize() == 0) << store.what;
        store.read();

        ASSERT_TRUE (store.save()) << store.what;
        EXPECT_TRUE (file.loadFileAsString().contains (store.saved)) << store.what;
        EXPECT_TRUE (copiesOf (file).empty()) << store.what;
        unreadablefiles::takeNew();
    }
}

// A file saved for the first time is made as any program makes its files, 0666 less the
// process's mask: the private mode a save gives its temporary file over an existing one
// is not what a new file keeps.
TEST (StoredFileGuards, AFileSavedForTheFirstTimeTakesTheUsualModeLessTheMask)
{
    struct Case
    {
        mode_t mask;
        mode_t mode;
    };
    const Case cases[] = { { 022, 0644 }, { 027, 0640 }, { 0, 0666 } };
    for (const auto& c : cases)
    {
        for (const auto& store : stores)
        {
            testsupport::TempHome home;
            const ScopedUmask mask (c.mask);
            ASSERT_FALSE (store.file().exists()) << store.what;
            ASSERT_TRUE (store.save()) << store.what;
            EXPECT_EQ (modeOf (store.file()), c.mode) << store.what << " under the mask 0" << std::oct << c.mask;
        }
    }
}

// A file damaged again after its first copy was kept, now in other bytes of the same
// length, is kept again under a name of its own: the first copy is not taken for the
// second, and keeps the first bytes.
TEST (StoredFileGuards, AFileDamagedAgainInOtherBytesOfTheSameLengthIsKeptAgain)
{
    const std::string first = "<damaged first time";
    const std::string second = "<damaged other time";
    ASSERT_EQ (first.size(), second.size());
    for (const auto& store : stores)
    {
        testsupport::TempHome home;
        const auto file = make (store.file(), first);
        store.read();
        ASSERT_TRUE (store.save()) << store.what;
        ASSERT_EQ (copiesOf (file).size(), 1u) << store.what;

        make (file, second);
        store.read();
        ASSERT_TRUE (store.save()) << store.what;
        EXPECT_TRUE (file.loadFileAsString().contains (store.saved)) << store.what;
        const auto copies = copiesOf (file);
        ASSERT_EQ (copies.size(), 2u) << store.what;
        std::vector<juce::String> kept { copies[0].loadFileAsString(), copies[1].loadFileAsString() };
        std::sort (kept.begin(), kept.end());
        EXPECT_EQ (kept, (std::vector<juce::String> { first, second })) << store.what;
        unreadablefiles::takeNew();
    }
}

// The copy of a damaged file is as private as the file was.
TEST (StoredFileGuards, ADamagedFilesCopyKeepsItsMode)
{
    const ScopedUmask mask (022);
    for (const mode_t mode : { (mode_t) 0600, (mode_t) 0640 })
    {
        for (const auto& store : stores)
        {
            testsupport::TempHome home;
            const auto file = make (store.file(), "<damaged");
            ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), mode), 0);
            store.read();
            ASSERT_TRUE (store.save()) << store.what;

            const auto copies = copiesOf (file);
            ASSERT_EQ (copies.size(), 1u) << store.what;
            EXPECT_EQ (copies[0].loadFileAsString(), "<damaged") << store.what;
            EXPECT_EQ (modeOf (copies[0]), mode) << store.what << " of mode 0" << std::oct << mode;
            unreadablefiles::takeNew();
        }
    }
}

// Up to 16 MiB a damaged file is read and copied, and stays where it is until a save
// replaces it; one byte more and it is moved aside whole instead (the same file, nothing
// read), so the name is free for the next save.
TEST (StoredFileGuards, ADamagedFileIsCopiedUpTo16MiBAndMovedAsideAbove)
{
    struct Case
    {
        const char* what;
        juce::int64 size;
        bool moved;
    };
    const Case cases[] = {
        { "exactly 16 MiB", juce::int64 (16) << 20, false },
        { "16 MiB and a byte", (juce::int64 (16) << 20) + 1, true },
    };
    for (const auto& c : cases)
    {
        for (const auto& store : stores)
        {
            testsupport::TempHome home;
            const auto file = make (store.file(), "<damaged");
            // Sparse: it takes no room on the disk until it is copied.
            ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) c.size), 0);
            const auto inode = statusOf (file).st_ino;

            unreadablefiles::takeNew();
            store.read();
            const auto reports = unreadablefiles::takeNew();
            const auto aside = file.getSiblingFile (file.getFileName() + ".unreadable");
            ASSERT_EQ (reports.size(), 1u) << store.what << ", " << c.what;
            EXPECT_EQ (reports[0].copy, aside) << store.what << ", " << c.what;
            EXPECT_EQ (reports[0].finding, c.moved ? unreadablefiles::Finding::tooLarge : unreadablefiles::Finding::damaged)
                << store.what << ", " << c.what;
            ASSERT_TRUE (aside.existsAsFile()) << store.what << ", " << c.what;
            EXPECT_EQ (aside.getSize(), c.size) << store.what << ", " << c.what;
            if (c.moved)
            {
                EXPECT_EQ (statusOf (aside).st_ino, inode) << store.what << ", " << c.what << ": the file itself";
                EXPECT_FALSE (file.exists()) << store.what << ", " << c.what;
            }
            else
            {
                EXPECT_NE (statusOf (aside).st_ino, inode) << store.what << ", " << c.what << ": a copy";
                EXPECT_EQ (statusOf (file).st_ino, inode) << store.what << ", " << c.what << ": left in its place";
                EXPECT_TRUE (bytesOf (aside) == bytesOf (file)) << store.what << ", " << c.what;
            }

            ASSERT_TRUE (store.save()) << store.what << ", " << c.what;
            EXPECT_TRUE (file.loadFileAsString().contains (store.saved)) << store.what << ", " << c.what;
            EXPECT_EQ (copiesOf (file).size(), 1u) << store.what << ", " << c.what;
            EXPECT_EQ (aside.getSize(), c.size) << store.what << ", " << c.what;
            unreadablefiles::takeNew();
        }
    }
}

// A FIFO or a folder where the settings file should be is told to the window as soon as
// the file is read, before anything tries to save it, and the FIFO is never opened.
TEST (StoredFileGuards, AFifoOrAFolderInTheSettingsFilesPlaceIsToldWhenItIsRead)
{
    struct Case
    {
        const char* what;
        std::function<bool (const juce::File&)> put;
    };
    const Case cases[] = {
        { "a FIFO", [] (const juce::File& f) { return testsupport::makeFifo (f); } },
        { "a folder", [] (const juce::File& f) { return f.createDirectory().wasOk() && f.isDirectory(); } },
    };
    // Told as the file it is: the system's settings file, or the Standalone app's own.
    for (const auto kind : { unreadablefiles::Kind::settings, unreadablefiles::Kind::appSettings })
    for (const auto& c : cases)
    {
        testsupport::TempHome home;
        const auto file = tvlsettings::file();
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (c.put (file)) << c.what;
        unreadablefiles::takeNew();

        EXPECT_TRUE (testsupport::returnsByItself (file, [&] {
            auto options = tvlsettings::options();
            options.millisecondsBeforeSaving = -1;
            tvlsettings::SettingsFile settings (file, options, kind);
        })) << c.what;
        const auto reports = unreadablefiles::takeNew();
        ASSERT_EQ (reports.size(), 1u) << c.what;
        EXPECT_EQ (reports[0].kind, kind) << c.what;
        EXPECT_EQ (reports[0].finding, unreadablefiles::Finding::notAFile) << c.what;
        EXPECT_EQ (reports[0].file, file) << c.what;
        EXPECT_EQ (reports[0].copy, juce::File()) << c.what;
        EXPECT_TRUE (copiesOf (file).empty()) << c.what;
    }
}
