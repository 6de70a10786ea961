// Saves of the settings file never hold the caller for another process, and never drop
// a change: one that waits for the lock is written by itself once it frees.
#include <gtest/gtest.h>

#include "files/FolderLock.h"
#include "files/SafeSave.h"
#include "processor/SettingsFile.h"
#include "processor/UserFolder.h"
#include "support/FullDisk.h"
#include "support/InChild.h"
#include "support/MessagePump.h"
#include "support/OtherWriter.h"
#include "support/TempHome.h"

#include <sys/file.h>
#include <sys/stat.h>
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
    void settingsNotSaved (tvlsettings::SettingsFile&) override { ++told; }
};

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
    ASSERT_TRUE (tvlsettings::setSkin (*settings, 1));

    OtherWriter other (tvlsettings::file().getParentDirectory());
    ASSERT_TRUE (other.holds);
    EXPECT_TRUE (tvlsettings::setSkin (*settings, 2)) << "a save that waits for the lock is no failed save";
    EXPECT_TRUE (settings->isSaveQueued());
    EXPECT_TRUE (tvlsettings::toggleFavourite (*settings, "piano:Grand"));
    juce::Thread::sleep (100); // the writer thread tries the lock meanwhile
    EXPECT_EQ (stored (tvlsettings::file(), "skin"), juce::String ("1")) << "written while another process held the lock";
    EXPECT_EQ (stored (tvlsettings::file(), "favourites"), std::nullopt);
    EXPECT_EQ (tvlsettings::skin (*settings), 2) << "the change holds in this process meanwhile";

    other.release();
    EXPECT_TRUE (testsupport::waitFor ([&] { return ! settings->isSaveQueued(); }));
    EXPECT_EQ (stored (tvlsettings::file(), "skin"), juce::String ("2"));
    EXPECT_EQ (stored (tvlsettings::file(), "favourites"), juce::String ("piano:Grand"));
    EXPECT_FALSE (settings->needsToBeSaved());
}

// A change made while the queued save is being written goes out after it, by itself.
TEST (SettingsSaves, AChangeMadeWhileTheQueuedSaveWritesGoesOutNext)
{
    testsupport::TempHome home;
    // No delayed save that could write the change instead.
    auto settings = std::make_unique<tvlsettings::SettingsFile> (tvlsettings::file(), savingAtOnce());
    ASSERT_TRUE (tvlsettings::setSkin (*settings, 1));
    OtherWriter other (tvlsettings::file().getParentDirectory());
    ASSERT_TRUE (other.holds);
    ASSERT_TRUE (tvlsettings::setSkin (*settings, 2));

    std::atomic<int> writes { 0 };
    const safesave::ScopedStreamOpener meanwhile ([&] (const juce::File& temporary) {
        if (writes++ == 0)
            settings->setValue ("litKeys", false); // as the window does while the writer writes
        return std::unique_ptr<juce::OutputStream> (std::make_unique<juce::FileOutputStream> (temporary));
    });
    other.release();
    EXPECT_TRUE (testsupport::waitFor ([&] { return stored (tvlsettings::file(), "litKeys") == juce::String ("0"); }));
    EXPECT_EQ (stored (tvlsettings::file(), "skin"), juce::String ("2"));
    EXPECT_TRUE (testsupport::waitFor ([&] { return ! settings->isSaveQueued(); }));
    EXPECT_EQ (writes.load(), 2);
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
    EXPECT_TRUE (tvlsettings::setSkin (*settings, 2));
    EXPECT_TRUE (settings->isSaveQueued());
    EXPECT_EQ (stored (real, "skin"), juce::String ("1")) << "saved beside a lock taken on the link's folder";

    other.release();
    EXPECT_TRUE (testsupport::waitFor ([&] { return ! settings->isSaveQueued(); }));
    EXPECT_EQ (stored (real, "skin"), juce::String ("2"));
    EXPECT_TRUE (tvlsettings::file().isSymbolicLink());
}

// A queued save that then fails (the disk filled meanwhile) is told on the message thread;
// the change stays and goes out with the next save.
TEST (SettingsSaves, AQueuedSaveThatFailsIsToldAndTheChangeStays)
{
    testsupport::TempHome home;
    auto settings = tvlsettings::shared();
    ASSERT_TRUE (tvlsettings::setSkin (*settings, 1));
    CountingListener listener;
    settings->addListener (&listener);
    {
        OtherWriter other (tvlsettings::file().getParentDirectory());
        ASSERT_TRUE (other.holds);
        ASSERT_TRUE (tvlsettings::setSkin (*settings, 2));
        testsupport::FullDisk disk (30);
        other.release();
        EXPECT_TRUE (testsupport::waitFor ([&] { return listener.told > 0; }));
        EXPECT_EQ (disk.failures(), 1);
    }
    EXPECT_EQ (listener.told, 1);
    EXPECT_FALSE (settings->isSaveQueued()) << "a failed save is not tried over and over";
    EXPECT_EQ (stored (tvlsettings::file(), "skin"), juce::String ("1"));
    EXPECT_TRUE (settings->needsToBeSaved());

    ASSERT_TRUE (tvlsettings::update (*settings, [] (juce::PropertySet& s) { s.setValue ("litKeys", false); }));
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
// rather than drop it; so does an object that goes with a save still queued.
TEST (SettingsSaves, QuitWritesWhatIsQueuedAfterABoundedWait)
{
    testsupport::TempHome home;
    ASSERT_TRUE (tvlsettings::file().getParentDirectory().createDirectory());
    OtherWriter other (tvlsettings::file().getParentDirectory());
    ASSERT_TRUE (other.holds);
    {
        tvlsettings::SettingsFile settings (tvlsettings::file(), savingAtOnce());
        ASSERT_TRUE (tvlsettings::setSkin (settings, 2));
        ASSERT_TRUE (settings.isSaveQueued());
        EXPECT_TRUE (settings.flush (20));
        EXPECT_FALSE (settings.needsToBeSaved());
        EXPECT_EQ (stored (tvlsettings::file(), "skin"), juce::String ("2"));
    }
    {
        tvlsettings::SettingsFile settings (tvlsettings::file(), savingAtOnce());
        ASSERT_TRUE (tvlsettings::update (settings, [] (juce::PropertySet& s) { s.setValue ("litKeys", false); }));
        ASSERT_TRUE (settings.isSaveQueued());
    }
    EXPECT_EQ (stored (tvlsettings::file(), "litKeys"), juce::String ("0"));
    EXPECT_EQ (stored (tvlsettings::file(), "skin"), juce::String ("2"));

    // A change still waiting for its delayed save is first tried with the lock too, so
    // that a lock that frees within the wait is taken.
    auto delayed = tvlsettings::options();
    delayed.millisecondsBeforeSaving = 60000;
    tvlsettings::SettingsFile settings (tvlsettings::file(), delayed);
    settings.setValue ("padKey", 5);
    ASSERT_FALSE (settings.isSaveQueued());
    bool flushed = false;
    std::thread quitting ([&] { flushed = settings.flush (600000); });
    EXPECT_TRUE (testsupport::waitFor ([&] { return settings.isSaveQueued(); }));
    EXPECT_EQ (stored (tvlsettings::file(), "padKey"), std::nullopt) << "written without the lock before the wait";
    other.release();
    quitting.join();
    EXPECT_TRUE (flushed);
    EXPECT_EQ (stored (tvlsettings::file(), "padKey"), juce::String ("5"));
}

namespace
{
std::atomic<int> refusal { 0 };
int refusingLock (int, int)
{
    errno = refusal.load();
    return -1;
}
} // namespace

// Only another writer makes a save wait; a lock the system refuses for any other reason
// leaves the save as it was before there was a lock.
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
            refusal = c.error;
            const folderlock::ScopedLockCall refused (&refusingLock);
            EXPECT_TRUE (tvlsettings::setSkin (settings, 2)) << c.what;
            EXPECT_EQ (stored (tvlsettings::file(), "skin") == juce::String ("2"), c.writtenAtOnce) << c.what;
            EXPECT_EQ (settings.isSaveQueued(), ! c.writtenAtOnce) << c.what;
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
        return std::string (settings.save() && ! settings.needsToBeSaved() ? "done" : "failed");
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
    EXPECT_FALSE (settings->reload());
    EXPECT_TRUE (settings->needsToBeSaved()) << "the file no longer holds what this object knows";
    EXPECT_TRUE (tvlsettings::setSkin (*settings, 2));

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
    };
    for (const auto& c : cases)
    {
        testsupport::TempHome home;
        {
            tvlsettings::SettingsFile seed (tvlsettings::file(), savingAtOnce());
            seed.setValue (c.key, c.before);
            ASSERT_TRUE (seed.save());
        }
        tvlsettings::SettingsFile first (tvlsettings::file(), savingAtOnce());
        tvlsettings::SettingsFile second (tvlsettings::file(), savingAtOnce());
        const auto set = [&c] (tvlsettings::SettingsFile& s, const char* list)
        {
            if (juce::String (list).isEmpty())
                s.removeValue (c.key);
            else
                s.setValue (c.key, list);
            return s.save();
        };
        ASSERT_TRUE (set (first, c.first)) << c.what;
        ASSERT_TRUE (set (second, c.second)) << c.what;
        const auto expected = juce::String (c.after);
        EXPECT_EQ (stored (tvlsettings::file(), c.key), expected.isEmpty() ? std::nullopt : std::optional<juce::String> (expected))
            << c.what;
        EXPECT_EQ (second.getValue (c.key), expected) << c.what << " (the second writer's own list)";
    }
}

// What another program does between a save's re-read and its rename. A stand-in put in the
// file's place is not replaced (the save says it failed, and the change waits for the
// next); a folder moved aside and made again gets nothing from a save whose lock is on the
// folder it first opened, so another process locking the new folder cannot lose a key to it.
TEST (SettingsSaves, TheLastStepsUseWhatTheSaveFirstSaw)
{
    {
        testsupport::TempHome home;
        tvlsettings::SettingsFile settings (tvlsettings::file(), savingAtOnce());
        ASSERT_TRUE (tvlsettings::setSkin (settings, 1));
        const auto standIn = tvlsettings::file().getSiblingFile ("stand-in");
        ASSERT_TRUE (standIn.replaceWithText ("<PROPERTIES><VALUE name=\"skin\" val=\"0\"/></PROPERTIES>"));
        const tvlsettings::ScopedAfterReRead meanwhile ([&] { standIn.moveFileTo (tvlsettings::file()); });
        EXPECT_FALSE (tvlsettings::setSkin (settings, 2));
        EXPECT_EQ (stored (tvlsettings::file(), "skin"), juce::String ("0")) << "the stand-in was replaced";
        EXPECT_TRUE (settings.needsToBeSaved());
    }
    {
        testsupport::TempHome home;
        const auto folder = tvlsettings::file().getParentDirectory();
        const auto aside = folder.getSiblingFile ("Tavolin moved aside");
        tvlsettings::SettingsFile settings (tvlsettings::file(), savingAtOnce());
        ASSERT_TRUE (tvlsettings::setSkin (settings, 1));
        bool otherLocked = false;
        const tvlsettings::ScopedAfterReRead meanwhile ([&]
        {
            if (! folder.moveFileTo (aside) || ! folder.createDirectory())
                return;
            // Another process saving now locks the folder that has the name.
            OtherWriter other (folder);
            otherLocked = other.holds;
        });
        EXPECT_TRUE (tvlsettings::setSkin (settings, 2));
        EXPECT_TRUE (otherLocked);
        EXPECT_FALSE (tvlsettings::file().exists()) << "written into a folder that another process could lock meanwhile";
        EXPECT_EQ (stored (aside.getChildFile ("Tavolin.settings"), "skin"), juce::String ("2"));
    }
}

// A damaged file grown far too large to copy after the read is moved aside to keep it; the
// save then makes the file anew in its place with every key this object knew.
TEST (SettingsSaves, AFileGrownTooLargeAfterTheReadIsMovedAsideAndSavedAnew)
{
    testsupport::TempHome home;
    tvlsettings::SettingsFile settings (tvlsettings::file(), savingAtOnce());
    ASSERT_TRUE (tvlsettings::update (settings, [] (juce::PropertySet& s) { s.setValue ("midiMap", "0:7:volume:0"); }));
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
    EXPECT_TRUE (settings.save());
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
    return ::flock (fd, operation);
}
} // namespace

// What another process saved before it let go of the lock is the file this save re-reads
// and replaces: no stand-in, and its key is kept.
TEST (SettingsSaves, AFileSavedJustBeforeTheLockFreesIsNoStandIn)
{
    testsupport::TempHome home;
    tvlsettings::SettingsFile settings (tvlsettings::file(), savingAtOnce());
    ASSERT_TRUE (tvlsettings::setSkin (settings, 1));
    savedByAnother = tvlsettings::file();
    {
        const folderlock::ScopedLockCall freesAfterASave (&lockAfterAnotherSave);
        EXPECT_TRUE (tvlsettings::setSkin (settings, 2));
    }
    EXPECT_EQ (savedByAnother, juce::File());
    EXPECT_EQ (stored (tvlsettings::file(), "skin"), juce::String ("2"));
    EXPECT_EQ (stored (tvlsettings::file(), "other"), juce::String ("1"));
}
