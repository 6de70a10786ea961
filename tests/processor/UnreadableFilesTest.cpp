// Stored files that cannot be read: kept as a copy when found and before anything writes
// over them, and noted once per file for the window.
#include <gtest/gtest.h>

#include "ProcessorRig.h"
#include "processor/ProgramStore.h"
#include "processor/SettingsFile.h"
#include "processor/SongStore.h"
#include "processor/UnreadableFiles.h"
#include "processor/UserFolder.h"
#include "support/TempHome.h"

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
