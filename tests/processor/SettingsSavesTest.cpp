// Saves of the settings file never hold the caller for another process, and never drop
// a change: one that waits for the lock is written by itself once it frees.
#include <gtest/gtest.h>

#include "files/FolderLock.h"
#include "files/SafeSave.h"
#include "files/SysCalls.h"
#include "processor/SettingsFile.h"
#include "processor/UserFolder.h"
#include "support/FullDisk.h"
#include "support/InChild.h"
#include "support/MessagePump.h"
#include "support/OtherWriter.h"
#include "support/SettingsWrites.h"
#include "support/TempHome.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <thread>
#include <utility>

namespace
{
using testsupport::OtherWriter;

// What the file itself holds under `key` now, read as the next session would.
std::optional<juce::String> stored (const juce::File& file, const juce::String& key)
{
    const auto xml = juce::parseXML (file);
    if (xml == nullptr)
        return std::nullopt;
    for (auto* e : xml->getChildWithTagNameIterator ("VALUE"))
        if (e->getStringAttribute ("name") == key)
            return e->getStringAttribute ("val");
    return std::nullopt;
}

struct CountingListener : tvlsettings::SettingsFile::Listener
{
    int told = 0;
    juce::File file;
    void settingsNotSaved (const juce::File& f) override
    {
        ++told;
        file = f;
    }
};

// Tries of the folder lock through the table of system calls (any thread), so that a test
// can wait until the writer has found the lock held, rather than for a time.
std::atomic<int> lockTries { 0 };
std::atomic<int> lockRefusal { 0 }; // an errno to refuse every try with, or 0
int countedLock (int fd, int operation)
{
    if ((operation & LOCK_UN) == 0)
        ++lockTries;
    if (const int e = lockRefusal.load(); e != 0 && (operation & LOCK_UN) == 0)
    {
        errno = e;
        return -1;
    }
    return syscalls::real().flock (fd, operation);
}

struct CountedLock
{
    explicit CountedLock (int refusal = 0)
    {
        lockTries = 0;
        lockRefusal = refusal;
    }
    // Once the writer has found the lock held twice, it is waiting for it.
    bool triedTwice() const
    {
        return testsupport::waitFor ([] { return lockTries.load() >= 2; });
    }
    syscalls::ScopedTable table { [] (syscalls::Table& t) { t.flock = countedLock; } };
};

// A file system without a swap of two names.
int noExchange (int, const char*, int, const char*)
{
    errno = EINVAL;
    return -1;
}

juce::PropertiesFile::Options savingAtOnce()
{
    auto o = tvlsettings::options();
    o.millisecondsBeforeSaving = -1;
    return o;
}
} // namespace

// Another process holds the lock (stopped in a debugger, say): the change returns at once
// without being written, stays queued, and reaches the file by itself once the lock frees,
// together with a change made meanwhile.
TEST (SettingsSaves, AChangeMadeWhileTheLockIsHeldIsWrittenOnceItFrees)
{
    testsupport::TempHome home;
    auto settings = tvlsettings::shared();
    tvlsettings::setSkin (*settings, 1);
    ASSERT_TRUE (testsupport::written (*settings));

    OtherWriter other (tvlsettings::file().getParentDirectory());
    ASSERT_TRUE (other.holds);
    const CountedLock tries;
    CountingListener listener;
    settings->addListener (&listener);
    tvlsettings::setSkin (*settings, 2);
    EXPECT_TRUE (settings->isSaving());
    tvlsettings::toggleFavourite (*settings, "piano:Grand");
    ASSERT_TRUE (tries.triedTwice()); // the writer thread tries the lock meanwhile
    EXPECT_EQ (stored (tvlsettings::file(), "skin"), juce::String ("1")) << "written while another process held the lock";
    EXPECT_EQ (stored (tvlsettings::file(), "favourites"), std::nullopt);
    EXPECT_EQ (tvlsettings::skin (*settings), 2) << "the change holds in this process meanwhile";

    other.release();
    EXPECT_TRUE (testsupport::written (*settings));
    testsupport::pumpMessages (20);
    EXPECT_EQ (listener.told, 0) << "a save that waited for the lock and was written is no failed save";
    settings->removeListener (&listener);
    EXPECT_EQ (stored (tvlsettings::file(), "skin"), juce::String ("2"));
    EXPECT_EQ (stored (tvlsettings::file(), "favourites"), juce::String ("piano:Grand"));
    EXPECT_FALSE (settings->needsToBeSaved());
}

// As the window does while the writer writes: a change of a key, at the first write.
tvlsettings::SettingsFile* changedWhileWriting = nullptr;
std::atomic<int> writesMeanwhile { 0 };
ssize_t writeAndChange (int fd, const void* data, size_t size)
{
    if (writesMeanwhile++ == 0)
        changedWhileWriting->setValue ("litKeys", false);
    return syscalls::real().write (fd, data, size);
}

// A change made while the queued save is being written goes out after it, by itself.
TEST (SettingsSaves, AChangeMadeWhileTheQueuedSaveWritesGoesOutNext)
{
    testsupport::TempHome home;
    // No delayed save that could write the change instead.
    auto settings = std::make_unique<tvlsettings::SettingsFile> (tvlsettings::file(), savingAtOnce());
    tvlsettings::setSkin (*settings, 1);
    ASSERT_TRUE (testsupport::written (*settings));
    OtherWriter other (tvlsettings::file().getParentDirectory());
    ASSERT_TRUE (other.holds);
    changedWhileWriting = settings.get();
    writesMeanwhile = 0;
    const syscalls::ScopedTable meanwhile ([] (syscalls::Table& t) { t.write = writeAndChange; });
    tvlsettings::setSkin (*settings, 2);
    other.release();
    EXPECT_TRUE (testsupport::written (*settings));
    EXPECT_EQ (stored (tvlsettings::file(), "litKeys"), juce::String ("0"));
    EXPECT_EQ (stored (tvlsettings::file(), "skin"), juce::String ("2"));
    EXPECT_EQ (writesMeanwhile.load(), 2);
}

// The file is named through a link into another folder: the lock is that folder's, which
// every process takes whatever name it saves through.
TEST (SettingsSaves, TheLockIsTheFolderTheFileReallyLiesIn)
{
    testsupport::TempHome home;
    testsupport::TempFolder synced;
    const auto real = synced.file ("Tavolin.settings");
    ASSERT_TRUE (real.replaceWithText ("<PROPERTIES><VALUE name=\"skin\" val=\"1\"/></PROPERTIES>"));
    ASSERT_TRUE (tvlsettings::file().getParentDirectory().createDirectory());
    ASSERT_TRUE (real.createSymbolicLink (tvlsettings::file(), false));
    auto settings = tvlsettings::shared();

    OtherWriter other (synced.folder());
    ASSERT_TRUE (other.holds);
    const CountedLock tries;
    tvlsettings::setSkin (*settings, 2);
    ASSERT_TRUE (tries.triedTwice());
    EXPECT_TRUE (settings->isSaving());
    EXPECT_EQ (stored (real, "skin"), juce::String ("1")) << "saved beside a lock taken on the link's folder";

    other.release();
    EXPECT_TRUE (testsupport::written (*settings));
    EXPECT_EQ (stored (real, "skin"), juce::String ("2"));
    EXPECT_TRUE (tvlsettings::file().isSymbolicLink());
}

// A queued save that then fails (the disk filled meanwhile) is told on the message thread;
// the change stays and goes out with the next save.
TEST (SettingsSaves, AQueuedSaveThatFailsIsToldAndTheChangeStays)
{
    testsupport::TempHome home;
    auto settings = tvlsettings::shared();
    tvlsettings::setSkin (*settings, 1);
    ASSERT_TRUE (testsupport::written (*settings));
    CountingListener listener;
    settings->addListener (&listener);
    {
        OtherWriter other (tvlsettings::file().getParentDirectory());
        ASSERT_TRUE (other.holds);
        testsupport::FullDisk disk (30);
        tvlsettings::setSkin (*settings, 2);
        other.release();
        EXPECT_TRUE (testsupport::waitFor ([&] { return listener.told > 0; }));
        EXPECT_TRUE (settings->waitForWriter());
        EXPECT_EQ (disk.failures(), 1);
    }
    EXPECT_EQ (listener.told, 1);
    EXPECT_EQ (listener.file, tvlsettings::file());
    EXPECT_FALSE (settings->isSaving()) << "a failed save is not tried over and over";
    EXPECT_EQ (stored (tvlsettings::file(), "skin"), juce::String ("1"));
    EXPECT_TRUE (settings->needsToBeSaved());

    tvlsettings::update (*settings, [] (juce::PropertySet& s) { s.setValue ("litKeys", false); });
    ASSERT_TRUE (testsupport::written (*settings));
    EXPECT_EQ (stored (tvlsettings::file(), "skin"), juce::String ("2"));
    EXPECT_EQ (stored (tvlsettings::file(), "litKeys"), juce::String ("0"));
    settings->removeListener (&listener);
}

// The delayed save after a change tells its failure too.
TEST (SettingsSaves, TheDelayedSaveTellsItsFailure)
{
    testsupport::TempHome home;
    auto options = tvlsettings::options();
    options.millisecondsBeforeSaving = 1;
    tvlsettings::SettingsFile settings (tvlsettings::file(), options);
    CountingListener listener;
    settings.addListener (&listener);
    {
        testsupport::FullDisk disk (30);
        settings.setValue ("skin", 2);
        EXPECT_TRUE (testsupport::waitFor ([&] { return listener.told > 0; }));
    }
    EXPECT_EQ (listener.told, 1);
    EXPECT_TRUE (settings.needsToBeSaved());
    settings.removeListener (&listener);
}

// Quitting waits a bounded time for another process to let go, then writes what it holds
// rather than drop it. An object that goes with a save still waiting for the lock does not
// wait for it: its writer writes the change on its own once the lock frees, over nothing
// another writer saved meanwhile.
TEST (SettingsSaves, QuitWritesWhatIsQueuedAfterABoundedWait)
{
    testsupport::TempHome home;
    ASSERT_TRUE (tvlsettings::file().getParentDirectory().createDirectory());
    std::optional<OtherWriter> other (std::in_place, tvlsettings::file().getParentDirectory());
    ASSERT_TRUE (other->holds);
    {
        tvlsettings::SettingsFile settings (tvlsettings::file(), savingAtOnce());
        const CountedLock tries;
        tvlsettings::setSkin (settings, 2);
        ASSERT_TRUE (tries.triedTwice());
        ASSERT_TRUE (settings.isSaving());
        EXPECT_TRUE (settings.flush (20));
        EXPECT_FALSE (settings.needsToBeSaved());
        EXPECT_EQ (stored (tvlsettings::file(), "skin"), juce::String ("2"));
    }
    {
        tvlsettings::SettingsFile settings (tvlsettings::file(), savingAtOnce());
        tvlsettings::update (settings, [] (juce::PropertySet& s) { s.setValue ("litKeys", false); });
        ASSERT_TRUE (settings.isSaving());
    }
    EXPECT_EQ (stored (tvlsettings::file(), "litKeys"), std::nullopt) << "written while another process held the lock";
    {
        // That process saves a key of its own before it lets go.
        juce::PropertiesFile theirs (tvlsettings::file(), tvlsettings::options());
        theirs.setValue ("padKey", 7);
        ASSERT_TRUE (theirs.save());
    }
    other.reset();
    ASSERT_TRUE (tvlsettings::waitForLeftWriters());
    EXPECT_EQ (stored (tvlsettings::file(), "litKeys"), juce::String ("0"));
    EXPECT_EQ (stored (tvlsettings::file(), "skin"), juce::String ("2"));
    EXPECT_EQ (stored (tvlsettings::file(), "padKey"), juce::String ("7"));

    // A change still waiting for its delayed save is first tried with the lock too, so
    // that a lock that frees within the wait is taken.
    other.emplace (tvlsettings::file().getParentDirectory());
    ASSERT_TRUE (other->holds);
    auto delayed = tvlsettings::options();
    delayed.millisecondsBeforeSaving = 60000;
    tvlsettings::SettingsFile settings (tvlsettings::file(), delayed);
    settings.setValue ("padKey", 5);
    const CountedLock tries;
    bool flushed = false;
    std::thread quitting ([&] { flushed = settings.flush (600000); });
    ASSERT_TRUE (tries.triedTwice());
    EXPECT_EQ (stored (tvlsettings::file(), "padKey"), juce::String ("7")) << "written without the lock before the wait";
    other.reset();
    quitting.join();
    EXPECT_TRUE (flushed);
    EXPECT_EQ (stored (tvlsettings::file(), "padKey"), juce::String ("5"));
}

// Only another writer makes a save wait; a lock the system refuses for any other reason
// lets the save go ahead without it.
TEST (SettingsSaves, ALockTheSystemRefusesLetsTheSaveGoAhead)
{
    struct Case { const char* what; int error; bool writtenAtOnce; };
    const Case cases[] = {
        { "no locks left (a network file system)", ENOLCK, true },
        { "locks not supported", EOPNOTSUPP, true },
        { "the descriptor refused", EBADF, true },
        { "another writer", EWOULDBLOCK, false },
    };
    for (const auto& c : cases)
    {
        testsupport::TempHome home;
        tvlsettings::SettingsFile settings (tvlsettings::file(), savingAtOnce());
        {
            const CountedLock refused (c.error);
            tvlsettings::setSkin (settings, 2);
            if (c.writtenAtOnce)
            {
                EXPECT_TRUE (testsupport::written (settings)) << c.what;
            }
            else
            {
                EXPECT_TRUE (refused.triedTwice()) << c.what;
            }
            EXPECT_EQ (stored (tvlsettings::file(), "skin") == juce::String ("2"), c.writtenAtOnce) << c.what;
            EXPECT_EQ (settings.isSaving(), ! c.writtenAtOnce) << c.what;
        }
        EXPECT_TRUE (settings.flush (10000)) << c.what;
        EXPECT_EQ (stored (tvlsettings::file(), "skin"), juce::String ("2")) << c.what;
    }
}

// A folder its user may write but not read (mode 0300) cannot be opened for the lock:
// that is no other writer, so a save would not wait for it.
TEST (SettingsSaves, AFolderThatCannotBeReadGivesNoLockToWaitFor)
{
    testsupport::TempFolder folder;
    const auto inside = folder.file ("settings");
    ASSERT_TRUE (inside.createDirectory());
    if (testsupport::isSuperuser())
        ASSERT_EQ (::chown (inside.getFullPathName().toRawUTF8(), 65534, 65534), 0);
    ASSERT_EQ (::chmod (inside.getFullPathName().toRawUTF8(), 0300), 0);
    const auto text = testsupport::inChild ({ -1, true }, [&]
    {
        const safesave::FirstLook look (inside.getChildFile ("Tavolin.settings"));
        const folderlock::Scoped lock (look.folder());
        return std::string (lock.state() == folderlock::State::unavailable ? "unavailable"
                            : lock.held()                                  ? "held"
                                                                           : "busy");
    });
    ::chmod (inside.getFullPathName().toRawUTF8(), 0700);
    EXPECT_EQ (text, "unavailable");
}

// A folder this process may write into and search but not list (mode 0300) takes the save
// as it did before there was a lock: the save is done and the file holds the new key.
TEST (SettingsSaves, AFolderThatCannotBeReadStillTakesTheSave)
{
    testsupport::TempFolder folder;
    const auto inside = folder.file ("settings");
    ASSERT_TRUE (inside.createDirectory());
    const auto file = inside.getChildFile ("Tavolin.settings");
    ASSERT_TRUE (file.replaceWithText ("<PROPERTIES><VALUE name=\"a\" val=\"1\"/></PROPERTIES>"));
    if (testsupport::isSuperuser())
    {
        ASSERT_EQ (::chown (inside.getFullPathName().toRawUTF8(), 65534, 65534), 0);
        ASSERT_EQ (::chown (file.getFullPathName().toRawUTF8(), 65534, 65534), 0);
    }
    ASSERT_EQ (::chmod (inside.getFullPathName().toRawUTF8(), 0300), 0);
    const auto text = testsupport::inChild ({ -1, true }, [&]
    {
        tvlsettings::SettingsFile settings (file, tvlsettings::options());
        if (settings.getValue ("a") != "1")
            return std::string ("not read");
        settings.setValue ("b", "2");
        return std::string (testsupport::saved (settings) ? "done" : "failed");
    });
    ::chmod (inside.getFullPathName().toRawUTF8(), 0700);
    EXPECT_EQ (text, "done");
    EXPECT_EQ (stored (file, "a"), juce::String ("1"));
    EXPECT_EQ (stored (file, "b"), juce::String ("2"));
}

// Another program damages the file after this object read it: the save keeps every key
// this object knew, in memory and in the file, and the damaged bytes are kept beside it.
TEST (SettingsSaves, AFileDamagedAfterTheReadLosesNoKey)
{
    testsupport::TempHome home;
    ASSERT_TRUE (tvlsettings::file().getParentDirectory().createDirectory());
    ASSERT_TRUE (tvlsettings::file().replaceWithText (
        "<PROPERTIES><VALUE name=\"midiMap\" val=\"0:7:volume:0\"/><VALUE name=\"soundFolders\" val=\"/music/a\"/>"
        "<VALUE name=\"skin\" val=\"1\"/></PROPERTIES>"));
    auto settings = tvlsettings::shared();
    ASSERT_EQ (settings->getValue ("midiMap"), juce::String ("0:7:volume:0"));

    const juce::String damaged ("<PROPERTIES><VALUE name=\"midiMap\" val=\"0:7:vol");
    ASSERT_TRUE (tvlsettings::file().replaceWithText (damaged));
    settings->reload();
    ASSERT_TRUE (settings->waitForWriter());
    EXPECT_TRUE (settings->needsToBeSaved()) << "the file no longer holds what this object knows";
    tvlsettings::setSkin (*settings, 2);
    EXPECT_TRUE (testsupport::written (*settings));

    const struct { const char* key; const char* value; } kept[] = {
        { "midiMap", "0:7:volume:0" }, { "soundFolders", "/music/a" }, { "skin", "2" }
    };
    for (const auto& k : kept)
    {
        EXPECT_EQ (settings->getValue (k.key), juce::String (k.value)) << k.key << " in memory";
        EXPECT_EQ (stored (tvlsettings::file(), k.key), juce::String (k.value)) << k.key << " in the file";
    }
    EXPECT_EQ (tvlsettings::file().getSiblingFile ("Tavolin.settings.unreadable").loadFileAsString(), damaged);
}

// Two writers change one list at once: every entry either starred or unstarred is kept,
// whichever saves last.
TEST (SettingsSaves, ListsMergePerEntry)
{
    struct Case
    {
        const char* what;
        const char* key;
        const char* before; // the list in the file when both read it
        const char* first;  // the first writer's list, saved first
        const char* second; // the second writer's list, saved after
        const char* after;  // the file's list then; empty: the key is gone
    };
    const Case cases[] = {
        { "both star", "favourites", "piano:A", "piano:A\npiano:B", "piano:A\npiano:C", "piano:A\npiano:B\npiano:C" },
        { "one stars, one unstars", "favourites", "piano:A\npiano:B", "piano:A\npiano:B\npiano:C", "piano:B",
          "piano:B\npiano:C" },
        { "both unstar the last ones", "favourites", "piano:A\npiano:B", "piano:B", "piano:A", "" },
        { "an unstar the other starred again stays", "favourites", "piano:A", "", "piano:A\nsample:S", "sample:S" },
        { "the last unstar keeps what the other starred", "favourites", "piano:A", "piano:A\nsample:S", "", "sample:S" },
        { "both add a sound folder", "soundFolders", "/m/a", "/m/a\n/m/b", "/m/a\n/m/c", "/m/a\n/m/b\n/m/c" },
        { "both star the same sound", "favourites", "piano:A", "piano:A\npiano:B", "piano:A\npiano:B", "piano:A\npiano:B" },
    };
    for (const auto& c : cases)
    {
        testsupport::TempHome home;
        {
            tvlsettings::SettingsFile seed (tvlsettings::file(), savingAtOnce());
            seed.setValue (c.key, c.before);
            ASSERT_TRUE (testsupport::saved (seed));
        }
        tvlsettings::SettingsFile first (tvlsettings::file(), savingAtOnce());
        tvlsettings::SettingsFile second (tvlsettings::file(), savingAtOnce());
        const auto set = [&c] (tvlsettings::SettingsFile& s, const char* list)
        {
            if (juce::String (list).isEmpty())
                s.removeValue (c.key);
            else
                s.setValue (c.key, list);
            return testsupport::saved (s);
        };
        ASSERT_TRUE (set (first, c.first)) << c.what;
        ASSERT_TRUE (set (second, c.second)) << c.what;
        const auto expected = juce::String (c.after);
        EXPECT_EQ (stored (tvlsettings::file(), c.key), expected.isEmpty() ? std::nullopt : std::optional<juce::String> (expected))
            << c.what;
        EXPECT_EQ (second.getValue (c.key), expected) << c.what << " (the second writer's own list)";
    }
}

namespace
{
// What another program does at the moment a save has re-read the file and starts its new
// one (the hidden temporary file beside it), on the writer's thread: once.
std::function<void()> meanwhile;
std::atomic<bool> meanwhileDone { false };
int openAndMeanwhile (int folder, const char* name, int flags, mode_t mode)
{
    if ((flags & O_CREAT) != 0 && juce::String (name).startsWith (".Tavolin.settings.saving-") && ! meanwhileDone.exchange (true))
        meanwhile();
    return syscalls::real().openat (folder, name, flags, mode);
}

struct Meanwhile
{
    explicit Meanwhile (std::function<void()> action)
    {
        meanwhile = std::move (action);
        meanwhileDone = false;
    }
    ~Meanwhile() { meanwhile = nullptr; }
    syscalls::ScopedTable table { [] (syscalls::Table& t) { t.openat = openAndMeanwhile; } };
};

// How the file's next look after another writer's change is told (through the table): as
// the file system tells it, or with the inode number it first had given out again, and
// then with every other field the first version's but one.
enum class Looks { asItIs, sameInode, onlySizeTells, onlyWriteTimeTells, onlyChangeTimeTells };
std::atomic<Looks> looks { Looks::asItIs };
std::atomic<int> lookedAt { 0 }; // looks at the name still to be told so
struct stat firstVersion {};

int lookAlike (int folder, const char* name, struct stat* st, int flags)
{
    const int result = syscalls::real().fstatat (folder, name, st, flags);
    if (result != 0 || std::string (name) != "Tavolin.settings" || lookedAt.load() <= 0 || lookedAt.fetch_sub (1) <= 0)
        return result;
    const auto told = looks.load();
    st->st_ino = firstVersion.st_ino;
    if (told != Looks::sameInode)
    {
        st->st_size = firstVersion.st_size + (told == Looks::onlySizeTells ? 1 : 0);
        st->st_mtim = firstVersion.st_mtim;
        st->st_ctim = firstVersion.st_ctim;
        (told == Looks::onlyWriteTimeTells ? st->st_mtim : st->st_ctim).tv_nsec += told == Looks::onlySizeTells ? 0 : 1;
    }
    return result;
}
} // namespace

// Another writer changes the file between a save's re-read and its rename: the save does not
// write over it, but reads it again and saves anew, so that both writers' keys are in it.
// One version of the file is told from the next by its inode, size and times to the
// nanosecond (a file system gives a freed inode number out again at once).
TEST (SettingsSaves, AFileChangedAfterTheReReadIsNotWrittenOver)
{
    const juce::String theirs ("<PROPERTIES><VALUE name=\"skin\" val=\"1\"/><VALUE name=\"other\" val=\"1\"/></PROPERTIES>");
    struct Case
    {
        const char* what;
        bool inPlace; // else replaced twice by renames, as another process's saves do
        Looks told;
    };
    const Case cases[] = {
        { "replaced twice, its inode number given out again", false, Looks::sameInode },
        { "changed in place", true, Looks::asItIs },
        { "replaced, only the size tells", false, Looks::onlySizeTells },
        { "replaced, only the write time tells", false, Looks::onlyWriteTimeTells },
        { "replaced, only the change time tells", false, Looks::onlyChangeTimeTells },
    };
    // Where the file system cannot swap two names (the last check is then all there is
    // before the rename), and where it can.
    for (const bool swaps : { false, true })
    for (const auto& base : cases)
    {
        auto c = base;
        const auto what = juce::String (base.what) + (swaps ? "" : ", no swap of names");
        c.what = what.toRawUTF8();
        testsupport::TempHome home;
        tvlsettings::SettingsFile settings (tvlsettings::file(), savingAtOnce());
        tvlsettings::setSkin (settings, 1);
        ASSERT_TRUE (testsupport::written (settings)) << c.what;
        ASSERT_EQ (::stat (tvlsettings::file().getFullPathName().toRawUTF8(), &firstVersion), 0);
        const syscalls::ScopedTable swapping ([swaps] (syscalls::Table& t) {
            if (! swaps)
                t.renameExchange = noExchange;
        });
        CountingListener listener;
        settings.addListener (&listener);
        {
            const Meanwhile another ([&c, &theirs]
            {
                const auto file = tvlsettings::file();
                if (c.inPlace)
                {
                    juce::FileOutputStream out (file);
                    out.setPosition (0);
                    out.truncate();
                    out.writeText (theirs, false, false, nullptr);
                }
                else
                {
                    for (int save = 0; save < 2; ++save)
                    {
                        const auto next = file.getSiblingFile ("theirs");
                        next.replaceWithText (theirs);
                        next.moveFileTo (file);
                    }
                }
                looks = c.told;
                lookedAt = 1;
            });
            const syscalls::ScopedTable alike ([] (syscalls::Table& t) { t.fstatat = lookAlike; });
            tvlsettings::setSkin (settings, 2);
            EXPECT_TRUE (testsupport::written (settings)) << c.what;
            EXPECT_TRUE (meanwhileDone) << c.what;
        }
        lookedAt = 0;
        EXPECT_EQ (stored (tvlsettings::file(), "other"), juce::String ("1")) << c.what << ": the other writer's key";
        EXPECT_EQ (stored (tvlsettings::file(), "skin"), juce::String ("2")) << c.what << ": this save's key";
        testsupport::pumpMessages (20);
        EXPECT_EQ (listener.told, 0) << c.what;
        settings.removeListener (&listener);
    }
}

// A moment of damage costs no other writer's change: a re-read that finds the file damaged,
// then another writer's good file, then a save of this object: the other writer's keys are
// what the file holds, with this object's own change.
TEST (SettingsSaves, ADamagedReadLetsNoStaleValueWin)
{
    testsupport::TempHome home;
    ASSERT_TRUE (tvlsettings::file().getParentDirectory().createDirectory());
    ASSERT_TRUE (tvlsettings::file().replaceWithText (
        "<PROPERTIES><VALUE name=\"midiMap\" val=\"0:7:volume:0\"/><VALUE name=\"skin\" val=\"1\"/></PROPERTIES>"));
    tvlsettings::SettingsFile settings (tvlsettings::file(), savingAtOnce());
    ASSERT_EQ (settings.getValue ("skin"), juce::String ("1"));

    ASSERT_TRUE (tvlsettings::file().replaceWithText ("<PROPERTIES><VALUE name=\"midiMap\" val=\"0:7:vol"));
    settings.reload();
    ASSERT_TRUE (settings.waitForWriter());
    {
        // Another writer saves a good file over the damaged one: its own map and skin.
        juce::PropertiesFile theirs (tvlsettings::file(), tvlsettings::options());
        theirs.setValue ("midiMap", "1:20:cutoff:0");
        theirs.setValue ("skin", 2);
        ASSERT_TRUE (theirs.save());
    }
    settings.setValue ("litKeys", false);
    EXPECT_TRUE (testsupport::saved (settings));
    EXPECT_EQ (stored (tvlsettings::file(), "midiMap"), juce::String ("1:20:cutoff:0"));
    EXPECT_EQ (stored (tvlsettings::file(), "skin"), juce::String ("2"));
    EXPECT_EQ (stored (tvlsettings::file(), "litKeys"), juce::String ("0"));
    EXPECT_EQ (settings.getValue ("skin"), juce::String ("2"));
}

// What another program does between a save's re-read and its rename. A stand-in put in the
// file's place is not replaced unseen: the save reads it and saves anew, its keys kept. A
// folder moved aside and made again: a save told done has put the change where the file's
// name leads, not into the folder moved aside, which keeps what it held.
TEST (SettingsSaves, TheLastStepsUseWhatTheSaveFirstSaw)
{
    {
        testsupport::TempHome home;
        tvlsettings::SettingsFile settings (tvlsettings::file(), savingAtOnce());
        tvlsettings::setSkin (settings, 1);
        ASSERT_TRUE (testsupport::written (settings));
        const auto standIn = tvlsettings::file().getSiblingFile ("stand-in");
        ASSERT_TRUE (standIn.replaceWithText ("<PROPERTIES><VALUE name=\"skin\" val=\"0\"/><VALUE name=\"pad\" val=\"3\"/></PROPERTIES>"));
        {
            const Meanwhile another ([&] { standIn.moveFileTo (tvlsettings::file()); });
            tvlsettings::setSkin (settings, 2);
            EXPECT_TRUE (testsupport::written (settings));
        }
        EXPECT_EQ (stored (tvlsettings::file(), "skin"), juce::String ("2"));
        EXPECT_EQ (stored (tvlsettings::file(), "pad"), juce::String ("3")) << "the stand-in's key";
    }
    {
        testsupport::TempHome home;
        const auto folder = tvlsettings::file().getParentDirectory();
        const auto aside = folder.getSiblingFile ("Tavolin moved aside");
        tvlsettings::SettingsFile settings (tvlsettings::file(), savingAtOnce());
        tvlsettings::setSkin (settings, 1);
        ASSERT_TRUE (testsupport::written (settings));
        bool otherLocked = false;
        {
            const Meanwhile another ([&]
            {
                if (! folder.moveFileTo (aside) || ! folder.createDirectory())
                    return;
                // Another process saving now locks the folder that has the name.
                OtherWriter other (folder);
                otherLocked = other.holds;
            });
            tvlsettings::setSkin (settings, 2);
            EXPECT_TRUE (testsupport::written (settings));
        }
        EXPECT_TRUE (otherLocked);
        EXPECT_EQ (stored (tvlsettings::file(), "skin"), juce::String ("2")) << "the change is where the name leads";
        EXPECT_EQ (stored (aside.getChildFile ("Tavolin.settings"), "skin"), juce::String ("1"))
            << "the folder moved aside is written into";
        EXPECT_FALSE (settings.needsToBeSaved());
    }
    {
        // A link to another file put in the file's place: that file is not the settings
        // file this save set out to replace, and is neither read into it nor written over.
        testsupport::TempHome home;
        testsupport::TempFolder elsewhere;
        const auto other = elsewhere.file ("other.settings");
        const juce::String othersBytes ("<PROPERTIES><VALUE name=\"theirs\" val=\"1\"/></PROPERTIES>");
        ASSERT_TRUE (other.replaceWithText (othersBytes));
        tvlsettings::SettingsFile settings (tvlsettings::file(), savingAtOnce());
        tvlsettings::setSkin (settings, 1);
        ASSERT_TRUE (testsupport::written (settings));
        CountingListener listener;
        settings.addListener (&listener);
        {
            const Meanwhile another ([&]
            {
                tvlsettings::file().deleteFile();
                other.createSymbolicLink (tvlsettings::file(), false);
            });
            tvlsettings::setSkin (settings, 2);
            EXPECT_TRUE (settings.waitForWriter());
        }
        EXPECT_TRUE (testsupport::waitFor ([&] { return listener.told > 0; }));
        settings.removeListener (&listener);
        EXPECT_EQ (other.loadFileAsString(), othersBytes);
        EXPECT_TRUE (tvlsettings::file().isSymbolicLink());
        EXPECT_TRUE (settings.needsToBeSaved()) << "no save told done";
        EXPECT_FALSE (settings.containsKey ("theirs"));
    }
}

// The quit's write without the lock, while another process holds it: the new file takes
// the name by a swap of the two names, which no rename of that process can fall between
// unseen. Where the file system cannot swap names, the file is not written over and the
// quit is told that the change is not saved; it is written once the lock frees.
TEST (SettingsSaves, TheQuitsWriteWithoutTheLockTakesTheNameOnlyByASwap)
{
    struct Case { const char* what; bool swaps; };
    const Case cases[] = { { "a file system that swaps names", true }, { "one that cannot", false } };
    for (const auto& c : cases)
    {
        testsupport::TempHome home;
        tvlsettings::SettingsFile settings (tvlsettings::file(), savingAtOnce());
        tvlsettings::setSkin (settings, 1);
        ASSERT_TRUE (testsupport::written (settings)) << c.what;
        std::optional<OtherWriter> other (std::in_place, tvlsettings::file().getParentDirectory());
        ASSERT_TRUE (other->holds) << c.what;
        {
            const bool swaps = c.swaps;
            const syscalls::ScopedTable table ([swaps] (syscalls::Table& t) {
                if (! swaps)
                    t.renameExchange = noExchange;
            });
            tvlsettings::setSkin (settings, 2);
            EXPECT_EQ (settings.flush (20), c.swaps) << c.what;
        }
        EXPECT_EQ (stored (tvlsettings::file(), "skin"), juce::String (c.swaps ? "2" : "1")) << c.what;
        EXPECT_EQ (settings.needsToBeSaved(), ! c.swaps) << c.what;
        other.reset();
        EXPECT_TRUE (testsupport::saved (settings)) << c.what;
        EXPECT_EQ (stored (tvlsettings::file(), "skin"), juce::String ("2")) << c.what;
    }
}

// A damaged file grown far too large to copy after the read is moved aside to keep it; the
// save then makes the file anew in its place with every key this object knew.
TEST (SettingsSaves, AFileGrownTooLargeAfterTheReadIsMovedAsideAndSavedAnew)
{
    testsupport::TempHome home;
    tvlsettings::SettingsFile settings (tvlsettings::file(), savingAtOnce());
    tvlsettings::update (settings, [] (juce::PropertySet& s) { s.setValue ("midiMap", "0:7:volume:0"); });
    ASSERT_TRUE (testsupport::written (settings));
    {
        juce::FileOutputStream out (tvlsettings::file());
        ASSERT_TRUE (out.openedOk());
        out.setPosition (0);
        out.truncate();
        const juce::MemoryBlock junk (1 << 20, true);
        for (std::size_t written = 0; written <= tvlpaths::kMaxStoredFileBytes; written += junk.getSize())
            ASSERT_TRUE (out.write (junk.getData(), junk.getSize()));
    }
    // Found so by the save's own re-read, not by one before it.
    settings.setValue ("skin", 2);
    EXPECT_TRUE (testsupport::saved (settings));
    EXPECT_EQ (stored (tvlsettings::file(), "midiMap"), juce::String ("0:7:volume:0"));
    EXPECT_EQ (stored (tvlsettings::file(), "skin"), juce::String ("2"));
    EXPECT_GT (tvlsettings::file().getSiblingFile ("Tavolin.settings.unreadable").getSize(),
               (juce::int64) tvlpaths::kMaxStoredFileBytes);
}

namespace
{
// The lock as it frees just after another process's save: that save's new file stands in
// the name by the time this process holds the lock.
juce::File savedByAnother;
int lockAfterAnotherSave (int fd, int operation)
{
    if (savedByAnother != juce::File())
    {
        const auto file = std::exchange (savedByAnother, juce::File());
        file.replaceWithText ("<PROPERTIES><VALUE name=\"skin\" val=\"1\"/><VALUE name=\"other\" val=\"1\"/></PROPERTIES>");
    }
    return syscalls::real().flock (fd, operation);
}

// The new files saves make (the hidden temporary beside the file), counted.
std::atomic<int> newFiles { 0 };
int countedOpenAt (int folder, const char* name, int flags, mode_t mode)
{
    if ((flags & O_CREAT) != 0 && juce::String (name).startsWith (".Tavolin.settings.saving-"))
        ++newFiles;
    return syscalls::real().openat (folder, name, flags, mode);
}
} // namespace

// What another process saved before it let go of the lock is the file this save re-reads
// and replaces: no stand-in, its key is kept, and the save is written once, not thrown away
// and written again.
TEST (SettingsSaves, AFileSavedJustBeforeTheLockFreesIsNoStandIn)
{
    testsupport::TempHome home;
    tvlsettings::SettingsFile settings (tvlsettings::file(), savingAtOnce());
    tvlsettings::setSkin (settings, 1);
    ASSERT_TRUE (testsupport::written (settings));
    savedByAnother = tvlsettings::file();
    {
        newFiles = 0;
        const syscalls::ScopedTable freesAfterASave ([] (syscalls::Table& t) {
            t.flock = lockAfterAnotherSave;
            t.openat = countedOpenAt;
        });
        tvlsettings::setSkin (settings, 2);
        EXPECT_TRUE (testsupport::written (settings));
    }
    EXPECT_EQ (newFiles.load(), 1);
    EXPECT_EQ (savedByAnother, juce::File());
    EXPECT_EQ (stored (tvlsettings::file(), "skin"), juce::String ("2"));
    EXPECT_EQ (stored (tvlsettings::file(), "other"), juce::String ("1"));
}

namespace
{
bool runs (const juce::StringArray& command)
{
    juce::ChildProcess child;
    return child.start (command, 0) && child.waitForProcessToFinish (60000) && child.getExitCode() == 0;
}

// A FAT image mounted through FUSE (Debian's fusefat) for the life of the object; `mounted`
// false where this machine has no such driver or may not mount one.
struct FatImage
{
    FatImage()
    {
        const auto image = tmp.file ("fat.img");
        mounted = folder.createDirectory()
                  && (runs ({ "mkfs.fat", "-C", image.getFullPathName(), "4096" })
                      || runs ({ "/usr/sbin/mkfs.fat", "-C", image.getFullPathName(), "4096" }))
                  && runs ({ "fusefat", "-o", "rw+", image.getFullPathName(), folder.getFullPathName() });
        constexpr long fuseMagic = 0x65735546;
        struct statfs fs {};
        mounted = mounted && ::statfs (folder.getFullPathName().toRawUTF8(), &fs) == 0 && (long) fs.f_type == fuseMagic;
    }
    ~FatImage()
    {
        if (mounted)
            runs ({ "fusermount", "-u", folder.getFullPathName() });
    }

    testsupport::TempFolder tmp;
    const juce::File folder = tmp.file ("mounted");
    bool mounted = false;
};
} // namespace

// A FAT file system keeps no modes and refuses to set one: every save into it is done, not
// only the first one that makes the file.
TEST (SettingsSaves, AFolderOnAFatFileSystemTakesEverySave)
{
    FatImage fat;
    if (! fat.mounted)
        GTEST_SKIP() << "no FAT file system through FUSE here (Debian's fusefat and dosfstools, and /dev/fuse)";
    const auto file = fat.folder.getChildFile ("Tavolin.settings");
    tvlsettings::SettingsFile settings (file, savingAtOnce());
    CountingListener listener;
    settings.addListener (&listener);
    for (int skin : { 1, 2, 0 })
    {
        tvlsettings::setSkin (settings, skin);
        EXPECT_TRUE (testsupport::written (settings)) << "skin " << skin;
        EXPECT_EQ (stored (file, "skin"), juce::String (skin));
    }
    testsupport::pumpMessages (20);
    EXPECT_EQ (listener.told, 0);
    settings.removeListener (&listener);
}

// A name that leads to no file at all (a loop of links) gives no folder to lock: the save
// is told failed at once, not left waiting for a lock, and the loop stays as it was.
TEST (SettingsSaves, ANameThatLeadsNowhereIsToldAsAFailedSave)
{
    testsupport::TempFolder tmp;
    const auto file = tmp.file ("Tavolin.settings");
    ASSERT_TRUE (juce::File::createSymbolicLink (file, "Tavolin.settings", false));
    tvlsettings::SettingsFile settings (file, savingAtOnce());
    CountingListener listener;
    settings.addListener (&listener);
    tvlsettings::setSkin (settings, 2);
    EXPECT_TRUE (testsupport::waitFor ([&] { return listener.told > 0; }));
    settings.removeListener (&listener);
    EXPECT_FALSE (settings.isSaving());
    EXPECT_TRUE (settings.needsToBeSaved());
    EXPECT_TRUE (file.isSymbolicLink());
    EXPECT_EQ (file.getLinkedTarget().getFileName(), "Tavolin.settings");
}
