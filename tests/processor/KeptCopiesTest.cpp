// The copy kept of a damaged stored file is a whole file of its own, readable by the
// file's owner; a name the system refuses is told, and nothing is written through it.
#include <gtest/gtest.h>

#include "processor/SettingsFile.h"
#include "processor/UnreadableFiles.h"
#include "processor/UserFolder.h"
#include "support/InChild.h"
#include "support/LinkChain.h"
#include "support/MessagePump.h"
#include "support/TempHome.h"
#include "support/SettingsWrites.h"

#include <sys/stat.h>
#include <unistd.h>

// Something already by the copy's name that is no copy of its own: a link back to the
// damaged file (whose bytes the save then replaces) or a dangling link. The bytes are
// kept in a regular file under a fresh name, and what held the name is left as it was.
TEST (KeptCopies, ALinkByTheCopysNameIsNoCopyAndTheBytesGetAFreshName)
{
    struct Case { const char* what; bool dangling; };
    const Case cases[] = { { "a link to the damaged file", false }, { "a dangling link", true } };
    for (const auto& c : cases)
    {
        testsupport::TempFolder tmp;
        const auto file = tmp.file ("Tavolin.settings");
        const juce::String damaged ("<PROPERTIES><VALUE name=\"midiMap\" val=\"0:7:vol");
        ASSERT_TRUE (file.replaceWithText (damaged)) << c.what;
        const auto first = tmp.file ("Tavolin.settings.unreadable");
        ASSERT_TRUE ((c.dangling ? tmp.file ("gone") : file).createSymbolicLink (first, false)) << c.what;

        const auto kept = tvlpaths::keepUnreadable (file);
        EXPECT_EQ (kept.at, tmp.file ("Tavolin.settings2.unreadable")) << c.what;
        EXPECT_FALSE (kept.at.isSymbolicLink()) << c.what;
        EXPECT_EQ (kept.at.loadFileAsString(), damaged) << c.what;
        EXPECT_TRUE (first.isSymbolicLink()) << c.what << ": what held the name is left";

        // Kept once: the next look finds that copy rather than making another.
        EXPECT_EQ (tvlpaths::keepUnreadable (file).at, kept.at) << c.what;
    }
}

// The superuser saving a user's damaged file gives the copy the file's owner and group,
// as the save gives them to the new file, so the user can read the only record of it.
TEST (KeptCopies, TheCopyTakesTheFilesOwnerAndGroup)
{
    if (! testsupport::isSuperuser())
        GTEST_SKIP() << "only the superuser can make a file that another user owns";
    testsupport::TempHome home;
    const auto file = tvlsettings::file();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("<PROPERTIES><VALUE name=\"skin"));
    ASSERT_EQ (::chown (file.getFullPathName().toRawUTF8(), 65534, 65534), 0);
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0600), 0);
    unreadablefiles::takeNew();

    tvlsettings::SettingsFile settings (file, tvlsettings::options());
    settings.setValue ("skin", 1);
    ASSERT_TRUE (testsupport::saved (settings));
    const auto reports = unreadablefiles::takeNew();
    ASSERT_EQ (reports.size(), 1u);
    struct stat copy {}, saved {};
    ASSERT_EQ (::lstat (reports[0].copy.getFullPathName().toRawUTF8(), &copy), 0);
    ASSERT_EQ (::lstat (file.getFullPathName().toRawUTF8(), &saved), 0);
    EXPECT_EQ (copy.st_uid, 65534u);
    EXPECT_EQ (copy.st_gid, 65534u);
    EXPECT_EQ (copy.st_mode & 0777, 0600u);
    EXPECT_EQ (saved.st_uid, 65534u) << "as the saved file";

    // And the user can read it.
    const auto copyPath = reports[0].copy;
    const auto read = testsupport::inChild ({ -1, true }, [&] { return copyPath.loadFileAsString().toStdString(); });
    EXPECT_EQ (read, "<PROPERTIES><VALUE name=\"skin");
}

// A settings file named through more levels of links than the system follows in one
// lookup: every other program finds no file there, yet the file at the chain's end holds
// the user's MIDI map. The window is told, and no save writes through the chain.
TEST (KeptCopies, ANameTheSystemRefusesIsToldAndNotWrittenThrough)
{
    testsupport::TempHome home;
    testsupport::TempFolder tmp;
    const auto end = tmp.file ("Tavolin.settings");
    {
        tvlsettings::SettingsFile real (end, tvlsettings::options());
        real.setValue ("midiMap", "0:7:volume:0");
        ASSERT_TRUE (testsupport::saved (real));
    }
    const auto before = end.loadFileAsString();
    const auto name = testsupport::linkChainThroughLinkedFolders (tmp.folder(), 25, end);
    ASSERT_NE (name, juce::File());
    unreadablefiles::takeNew();

    tvlsettings::SettingsFile settings (name, tvlsettings::options());
    EXPECT_FALSE (settings.containsKey ("midiMap"));
    const auto reports = unreadablefiles::takeNew();
    ASSERT_EQ (reports.size(), 1u) << "the read tells the user";
    EXPECT_EQ (reports[0].file, name);
    EXPECT_EQ (reports[0].finding, unreadablefiles::Finding::unreachable);

    // The save is told failed, and does not wait for a lock of a folder it cannot reach.
    struct Told : tvlsettings::SettingsFile::Listener
    {
        int count = 0;
        void settingsNotSaved (const juce::File&) override { ++count; }
    } told;
    settings.addListener (&told);
    settings.setValue ("skin", 2);
    settings.save();
    EXPECT_TRUE (testsupport::waitFor ([&] { return told.count > 0; }));
    settings.removeListener (&told);
    EXPECT_FALSE (settings.isSaving());
    EXPECT_TRUE (settings.needsToBeSaved());
    EXPECT_EQ (end.loadFileAsString(), before) << "the MIDI map is still there";
}

// Copies of the same bytes that processes found at the same time: every process names the
// same one, the first by name (a shorter number before a longer, then the lower).
TEST (KeptCopies, OfTwinCopiesTheFirstByNameIsNamed)
{
    struct Case { const char* what; const char* copies[2]; const char* named; };
    const Case cases[] = {
        { "two numbers of one length", { "Tavolin.settings3.unreadable", "Tavolin.settings2.unreadable" }, "Tavolin.settings2.unreadable" },
        { "a shorter number before a longer", { "Tavolin.settings10.unreadable", "Tavolin.settings9.unreadable" }, "Tavolin.settings9.unreadable" },
        { "no number before one", { "Tavolin.settings2.unreadable", "Tavolin.settings.unreadable" }, "Tavolin.settings.unreadable" },
    };
    for (const auto& c : cases)
    {
        testsupport::TempFolder tmp;
        const auto file = tmp.file ("Tavolin.settings");
        const juce::String damaged ("<PROPERTIES><VALUE name=\"midiMap\" val=\"0:7:vol");
        ASSERT_TRUE (file.replaceWithText (damaged)) << c.what;
        for (const auto* copy : c.copies)
            ASSERT_TRUE (tmp.file (copy).replaceWithText (damaged)) << c.what;
        EXPECT_EQ (tvlpaths::keepUnreadable (file).at, tmp.file (c.named)) << c.what;
        EXPECT_EQ (testsupport::namesIn (tmp.folder()).size(), 3) << c.what << ": no third copy";
    }
}
