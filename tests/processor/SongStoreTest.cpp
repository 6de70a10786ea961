// The song list file: its cache, saving, hostile files and failures.
#include "ProcessorRig.h"

#include "processor/ProgramStore.h"
#include "processor/SongStore.h"
#include "support/Fifo.h"
#include "support/FullDisk.h"
#include "support/HostileXml.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using processortest::Rig;

namespace
{
// Writes the text straight to the list's path, past SongStore::save, so a test can put there what
// save would not produce. The parent folder is created first because a new temporary home may not
// have it. A failed ASSERT here returns only from this helper; the calling test records the
// failure and runs on.
void writeList (const juce::String& text)
{
    const auto f = SongStore::file();
    f.getParentDirectory().createDirectory();
    ASSERT_TRUE (f.replaceWithText (text));
}

// What a song should read back as. The program is held as a flat index, bank * 64 + row * 8 +
// column, so { 2, 4, 7 } is 2 * 64 + 4 * 8 + 7 = 167 and the highest is 511.
struct Expected
{
    const char* name;
    int flat;
    int transpose;
};
} // namespace

// The cases share one home and one path, so each load must also notice that the file has changed
// since the case before, and not answer from its cache.
TEST (SongStore, ReadsTheListByItsRules)
{
    testsupport::TempHome home;
    struct Case
    {
        const char* what;
        const char* text; // nullptr: no file
        std::vector<Expected> songs;
    };
    // Numbers follow C: leading blanks and a plus sign are accepted and reading stops at the first
    // other character, so " 12x" is 12 and "abc" is 0. An absent attribute gives 0 or an empty
    // name. After that the program is limited to 0..511 and the transpose to -12..12, so "-3"
    // becomes 0 and "600" becomes 511. A wrong root or broken XML gives an empty list, just like
    // no file.
    const Case cases[] = {
        { "no file", nullptr, {} },
        { "two songs", "<TavolinSongs><SONG name=\"Intro\" program=\"9\" transpose=\"-2\"/><SONG name=\"Outro\" program=\"511\" transpose=\"3\"/></TavolinSongs>",
          { { "Intro", 9, -2 }, { "Outro", 511, 3 } } },
        { "numbers as C reads them", "<TavolinSongs><SONG name=\"a\" program=\" 12x\" transpose=\"+4\"/><SONG name=\"b\" program=\"abc\"/><SONG program=\"-3\" transpose=\"x\"/></TavolinSongs>",
          { { "a", 12, 4 }, { "b", 0, 0 }, { "", 0, 0 } } },
        { "clamped", "<TavolinSongs><SONG name=\"hi\" program=\"600\" transpose=\"13\"/><SONG name=\"lo\" program=\"0\" transpose=\"-20\"/></TavolinSongs>",
          { { "hi", 511, 12 }, { "lo", 0, -12 } } },
        { "tags in other capitals, other children skipped", "<tavolinsongs><song name=\"x\" program=\"1\"/><NOTE name=\"y\"/><Song name=\"z\" program=\"2\"/></tavolinsongs>",
          { { "x", 1, 0 }, { "z", 2, 0 } } },
        { "another root", "<CorradoProgram><SONG name=\"x\" program=\"1\"/></CorradoProgram>", {} },
        { "not XML", "<<<< this is not a list", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.text == nullptr)
            SongStore::file().deleteFile();
        else
            writeList (c.text);
        const auto songs = SongStore::load();
        // The sizes must match before the loop indexes both lists; ASSERT leaves the test here,
        // where EXPECT would go on and read past the shorter one.
        ASSERT_EQ (songs.size(), c.songs.size());
        for (size_t i = 0; i < songs.size(); ++i)
        {
            EXPECT_EQ (songs[i].name, c.songs[i].name) << i;
            EXPECT_EQ (songs[i].program.flatIndex(), c.songs[i].flat) << i;
            EXPECT_EQ (songs[i].transpose, c.songs[i].transpose) << i;
        }
    }
    // 600 is limited to 511, which is { 7, 7, 7 }. The label gives the bank as a letter from A and
    // counts the other two from 1, hence H:88.
    EXPECT_EQ (ProgramLocation::fromFlatIndex (600).label(), "H:88");
}

TEST (SongStore, SavedListsReadBackEvenWhenTheFileLooksUnchanged)
{
    testsupport::TempHome home;
    // { 0, 1, 2 } is flat index 10 and { 7, 7, 7 } is 511. The file stores the flat index, as the
    // check on the second element's program attribute shows.
    const std::vector<Song> first = { { "Song A", { 0, 1, 2 }, 5 }, { "Ballad", { 7, 7, 7 }, -12 } };
    ASSERT_TRUE (SongStore::save (first));
    const auto f = SongStore::file();
    EXPECT_EQ (f, ProgramStore::folder().getChildFile ("Song List.xml"));
    auto root = juce::parseXML (f);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "TavolinSongs");
    EXPECT_EQ (root->getNumChildElements(), 2);
    EXPECT_EQ (root->getChildElement (1)->getStringAttribute ("program"), "511");
    EXPECT_EQ (root->getChildElement (1)->getStringAttribute ("transpose"), "-12");
    // This load comes between the two saves so that the first list has been read, and may be
    // cached, before the second replaces it.
    ASSERT_EQ (SongStore::load().size(), 2u);
    // Taken after the first save, to be put back on the file after the second.
    const auto time = f.getLastModificationTime();

    // The same size, and a time stamp put back: only the store's own cache can tell.
    const std::vector<Song> second = { { "Song B", { 0, 1, 3 }, 6 }, { "Ballad", { 7, 7, 6 }, -11 } };
    // Each value is as wide as the one it replaces: 10 becomes 11, 511 becomes 510, 5 becomes 6,
    // -12 becomes -11 and the names differ in one letter. Changing a width here would let the file
    // size give the new list away and the test would prove less.
    ASSERT_TRUE (SongStore::save (second));
    const auto size = f.getSize();
    f.setLastModificationTime (time);
    const auto read = SongStore::load();
    ASSERT_EQ (read.size(), 2u);
    EXPECT_EQ (read[0].name, "Song B");
    EXPECT_EQ (read[0].program.flatIndex(), 11);
    EXPECT_EQ (read[1].transpose, -11);
    EXPECT_EQ (f.getSize(), size);

    // Another writer changes the file: its new size shows.
    writeList ("<TavolinSongs><SONG name=\"Elsewhere\" program=\"3\" transpose=\"0\"/></TavolinSongs>");
    // This write does not go through the store, so the store can learn of it only from the file
    // itself. One song instead of two makes the size differ even if both writes fall on the same
    // time stamp.
    ASSERT_EQ (SongStore::load().size(), 1u);
    EXPECT_EQ (SongStore::load()[0].name, "Elsewhere");
}

TEST (SongStore, AnUnreadableListIsKeptBeforeItIsReplaced)
{
    testsupport::TempHome home;
    writeList ("<TavolinSongs><SONG name=\"half written");
    EXPECT_TRUE (SongStore::load().empty());
    // The load gave an empty list, so saving over it would lose whatever the broken file still
    // held. The save must first put those bytes aside, unchanged, under a name that starts with
    // the list's own.
    ASSERT_TRUE (SongStore::save ({ { "New", { 0, 0, 1 }, 0 } }));
    const auto backups = ProgramStore::folder().findChildFiles (juce::File::findFiles, false, "Song List.xml.unreadable*");
    ASSERT_EQ (backups.size(), 1);
    EXPECT_EQ (backups[0].loadFileAsString(), "<TavolinSongs><SONG name=\"half written");
    ASSERT_EQ (SongStore::load().size(), 1u);

    // A readable list is simply replaced.
    ASSERT_TRUE (SongStore::save ({}));
    // The count is still 1, so neither the save of the readable list nor the load before it made
    // another backup. An empty list is a valid thing to save.
    EXPECT_EQ (ProgramStore::folder().findChildFiles (juce::File::findFiles, false, "Song List.xml.unreadable*").size(), 1);
}

TEST (SongStore, SelectStepAndAddSongs)
{
    Rig rig;
    // With the timer stopped, no periodic work of the processor can change the location or the
    // transpose between a step and its check.
    rig.p->stopTimer();
    ASSERT_TRUE (SongStore::save ({ { "One", { 0, 0, 1 }, 2 }, { "Two", { 0, 0, 2 }, -3 }, { "Three", { 1, 0, 0 }, 20 } }));

    struct Case
    {
        const char* what;
        int select;
        int songIndex;  // after selectSong
        int flat;       // current location after selectSong
        int transpose;
    };
    // The rows run in order on one processor and build on each other: the two out-of-range rows
    // expect the state the third row left behind, song 2 at flat index 64 with transpose 12. The
    // stored 20 is limited to 12 by the time it is applied.
    const Case cases[] = {
        { "first song", 0, 0, 1, 2 },
        { "second song", 1, 1, 2, -3 },
        { "the transpose is clamped", 2, 2, 64, 12 },
        { "before the list: nothing", -1, 2, 64, 12 },
        { "past the list: nothing", 3, 2, 64, 12 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        rig.p->selectSong (c.select);
        EXPECT_EQ (rig.p->getSongIndex(), c.songIndex);
        EXPECT_EQ (rig.p->currentLocation.flatIndex(), c.flat);
        EXPECT_EQ (rig.p->transpose.load(), c.transpose);
    }

    // Another program ends the song; coming back by program does not restore it.
    rig.p->selectProgram ({ 0, 0, 5 });
    EXPECT_EQ (rig.p->getSongIndex(), -1);
    // { 1, 0, 0 } is the program of song 2, yet the index stays -1: a song becomes current by
    // being selected or added, not by its program matching.
    rig.p->selectProgram ({ 1, 0, 0 });
    EXPECT_EQ (rig.p->getSongIndex(), -1);

    // With song 1 current the new song goes after it and becomes current.
    rig.p->selectSong (1);
    // Song 1 has transpose -3. Setting 4 here shows that the new song takes the value now in use
    // and not the one stored with the current song.
    rig.p->transpose.store (4);
    // The new song goes in at 1 + 1 = 2, which is also the returned index, and "Three" moves from
    // 2 to 3. Blanks around the name are trimmed.
    EXPECT_EQ (rig.p->addCurrentAsSong ("  Encore  "), 2);
    EXPECT_EQ (rig.p->getSongIndex(), 2);
    auto songs = SongStore::load();
    ASSERT_EQ (songs.size(), 4u);
    EXPECT_EQ (songs[2].name, "Encore");
    EXPECT_EQ (songs[2].program.flatIndex(), 2);
    EXPECT_EQ (songs[2].transpose, 4);
    EXPECT_EQ (songs[3].name, "Three");

    // Without a current song it goes at the end, named after the program or its slot.
    rig.p->selectProgram ({ 2, 4, 7 }); // empty slot: no name
    // Selecting a program has cleared the current song, so the new one is appended to the four
    // already there and gets index 4. With no name given and none in the slot, the label of { 2,
    // 4, 7 } serves: C:58.
    EXPECT_EQ (rig.p->addCurrentAsSong (""), 4);
    songs = SongStore::load();
    ASSERT_EQ (songs.size(), 5u);
    EXPECT_EQ (songs[4].name, "C:58");

    // Another instance of the process sees the same list.
    auto other = std::make_unique<CorradoProcessor>();
    other->stopTimer();
    other->selectSong (4);
    EXPECT_EQ (other->getSongIndex(), 4);
    EXPECT_EQ (other->currentLocation.flatIndex(), 2 * 64 + 4 * 8 + 7);
}

TEST (SongStore, AFailedSaveClaimsNoSong)
{
    Rig rig;
    rig.p->stopTimer();
    ASSERT_TRUE (SongStore::save ({ { "One", { 0, 0, 1 }, 0 } }));
    // The song list's file cannot be replaced while a folder stands in its place.
    const auto f = SongStore::file();
    ASSERT_TRUE (f.deleteFile());
    ASSERT_TRUE (f.createDirectory());
    // An empty folder could be removed by a plain delete. The file inside keeps the folder in
    // place, so the save has to fail.
    ASSERT_TRUE (f.getChildFile ("keep").replaceWithText ("x"));

    EXPECT_FALSE (SongStore::save ({ { "Two", { 0, 0, 2 }, 0 } }));
    EXPECT_EQ (rig.p->addCurrentAsSong ("Three"), -1);
    EXPECT_EQ (rig.p->getSongIndex(), -1);
    // The field is checked besides the getter, so a leftover index could not hide behind a getter
    // that works out its own answer.
    EXPECT_EQ (rig.p->songIndex, -1);
}

TEST (SongStore, HostileListsReadAsEmptyOrAbsentQuickly)
{
    testsupport::TempHome home;
    testsupport::TempFolder tmp;
    const auto secret = tmp.file ("secret.txt");
    secret.replaceWithText ("9");
    // The documents are asked for with the root tag the store accepts, so that the root check
    // alone is not what turns them away. The time measured takes in the writing as well as the
    // load.
    for (const auto& doc : testsupport::hostileDocuments ("TavolinSongs", "name", secret))
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        writeList (doc.text);
        EXPECT_TRUE (SongStore::load().empty()) << doc.what;
        EXPECT_LT (testsupport::elapsedMs (start), testsupport::kHangGuardMs) << doc.what;
    }

    // Out-of-range text counts as absent and gives 0; it is neither limited nor wrapped. Wrapped
    // to 32 bits, -2147483649 would be 2147483647 and end as transpose 12, and 2147483648 would
    // end as -12. The two ends of the int range are still numbers, so they are limited to 511 and
    // -12.
    struct Case { const char* what; const char* program; const char* transpose; int flat, semitones; };
    const Case cases[] = {
        { "beyond an int: absent, not wrapped", "4294967296", "-2147483649", 0, 0 },
        { "one past the int range", "2147483648", "2147483648", 0, 0 },
        { "the int range's ends are numbers", "2147483647", "-2147483648", 511, -12 },
        { "not numbers", "twelve", "up", 0, 0 },
    };
    for (const auto& c : cases)
    {
        writeList (juce::String ("<TavolinSongs><SONG name=\"s\" program=\"") + c.program + "\" transpose=\"" + c.transpose
                   + "\"/></TavolinSongs>");
        const auto songs = SongStore::load();
        ASSERT_EQ (songs.size(), 1u) << c.what;
        EXPECT_EQ (songs[0].program.flatIndex(), c.flat) << c.what;
        EXPECT_EQ (songs[0].transpose, c.semitones) << c.what;
    }
}

TEST (SongStore, AFifoInPlaceOfTheListIsNotOpened)
{
    testsupport::TempHome home;
    SongStore::file().getParentDirectory().createDirectory();
    ASSERT_TRUE (testsupport::makeFifo (SongStore::file()));
    // Starts with one song so that an empty list afterwards proves the load ran and returned.
    // Opening a FIFO for reading blocks until a writer appears, so a load that opened it would
    // hang.
    std::vector<Song> songs { { "x", {}, 0 } };
    EXPECT_TRUE (testsupport::returnsByItself (SongStore::file(), [&] { songs = SongStore::load(); }));
    EXPECT_TRUE (songs.empty());
    EXPECT_FALSE (SongStore::save ({ { "New", { 0, 0, 1 }, 0 } })) << "a save replaces only a regular file";
    // The FIFO is still there: the refused save has neither deleted it nor renamed a new file over
    // it.
    EXPECT_EQ (testsupport::typeOf (SongStore::file()), (mode_t) S_IFIFO);
}

TEST (SongStore, ASaveThatRunsOutOfSpaceKeepsTheOldList)
{
    testsupport::TempHome home;
    ASSERT_TRUE (SongStore::save ({ { "Kept", { 0, 0, 1 }, 2 } }));
    // Kept as raw text, so the comparison below catches a partly written or rewritten file that
    // would still parse to the same song.
    const auto before = SongStore::file().loadFileAsString();
    {
        // The block ends the simulated full disk before the file is read back. The failure count
        // shows that the save really met the full disk and did not fail for some other reason.
        testsupport::FullDisk disk (40);
        EXPECT_FALSE (SongStore::save ({ { "Lost", { 1, 0, 1 }, 0 }, { "Also lost", { 1, 0, 2 }, 0 } }));
        EXPECT_EQ (disk.failures(), 1);
    }
    EXPECT_EQ (SongStore::file().loadFileAsString(), before);
    // The unchanged file is not enough: the store must also not have cached the list it failed to
    // write.
    ASSERT_EQ (SongStore::load().size(), 1u);
    EXPECT_EQ (SongStore::load()[0].name, "Kept");
}
