// The program menu: its tree over the stored programs and the song list, its actions on a
// processor in a fresh user folder, and stepping through programs and songs.
#include "PopupsTestSupport.h"

#include "editor/popups/ProgramMenu.h"

#include <set>

using popupstest::Menus;
using popupstest::menuText;
using popupstest::Rig;
using popupstest::songsOf;
using popupstest::storeNamed;
using popupstest::subMenu;

namespace
{
// The single ellipsis character, given as UTF-8 bytes. It goes through fromUTF8 because
// juce::String expects plain ASCII when it is made from a char pointer.
juce::String dots() { return juce::String::fromUTF8 ("\xe2\x80\xa6"); }

// All three numbers count from 0 while the names on screen count from 1: at (2, 4, 7) is shown as
// C:58.
ProgramLocation at (int bank, int page, int slot) { return { bank, page, slot }; }

juce::PopupMenu menuOf (Rig& rig) { return buildProgramMenu (readProgramMenuState (*rig.p)); }
} // namespace

// Pins the whole menu for a user with no files. In the text a number is an item's id, a line
// without one is a submenu, "(off)" is disabled and "[x]" is ticked.
TEST (ProgramMenu, AnEmptyStoreShowsEmptyBanksAndNoSongs)
{
    Rig rig;
    const auto menu = menuOf (rig);
    juce::String banks;
    // Only bank A is ticked, as it holds the current program A:11, although that slot is empty.
    for (char b = 'A'; b <= 'H'; ++b)
        banks << "Bank " << juce::String::charToString (b) << "  (empty)" << (b == 'A' ? " [x]" : "") << "\n";
    // Delete is disabled because nothing is stored in A:11, while storing to it is possible.
    EXPECT_EQ (menuText (menu, 1), "Song List\n---\n" + banks + "---\n"
               "20001 Store to A:11\nStore As...\n20002 Rename...\n20003 Init Program (all settings to default)\n"
               "20004 Delete A:11 (off)\n---\n20005 Show Programs Folder in Finder\n");
    // The placeholder has id -1, which belongs to no action, so it can't be mistaken for a song.
    EXPECT_EQ (menuText (*subMenu (menu, { "Song List" })),
               "-1 No songs yet (off)\n---\n40500 Add Current Program as a Song" + dots() + "\n40501 Edit Song List" + dots()
               + "\n40502 Song Mode (step keys and Program Change follow the list)\n");
    // A slot's id is its flat index plus 1. B:81 is bank 1, page 7, slot 0, so 64 + 56 + 0 = 120
    // and the id is 121. The 1 is needed because a JUCE menu returns 0 when it is dismissed.
    EXPECT_EQ (menuText (*subMenu (menu, { "Bank B  (empty)", "Page 8  (empty)" })),
               juce::String ("121 B:81   - empty -\n122 B:82   - empty -\n123 B:83   - empty -\n124 B:84   - empty -\n"
                             "125 B:85   - empty -\n126 B:86   - empty -\n127 B:87   - empty -\n128 B:88   - empty -\n"));
}

// Fills the store and the song list before the menu is read, then checks names, marks and the
// "(empty)" notes at each level of the tree.
TEST (ProgramMenu, StoredProgramsAndSongsShowWithTheirNamesAndMarks)
{
    Rig rig;
    storeNamed (at (2, 4, 7), "Ballad");
    storeNamed (at (2, 0, 0), "Organ Jam");
    // A file that does not read as a program still holds its slot.
    ProgramStore::fileFor (at (7, 7, 7)).getParentDirectory().createDirectory();
    ProgramStore::fileFor (at (7, 7, 7)).replaceWithText ("not a program");
    // The first song points at flat index 167, which is C:58 where "Ballad" was stored, with a
    // transposition of -3. Index 128 is C:11.
    ASSERT_TRUE (SongStore::save (songsOf ({ { "Ballad", 2 * 64 + 4 * 8 + 7, -3 }, { "Opener", 0, 12 }, { "Jam", 128, 0 } })));
    // Selecting the song also makes C:58 the current program, which the marks on bank C, page 5
    // and the slot come from.
    rig.p->selectSong (0);
    rig.p->songMode = true;

    const auto menu = menuOf (rig);
    // The transposition is shown with its sign and left out when it is 0, as with "Jam".
    EXPECT_EQ (menuText (*subMenu (menu, { "Song List" })),
               "40001 1   Ballad   (C:58, -3) [x]\n40002 2   Opener   (A:11, +12)\n40003 3   Jam   (C:11)\n---\n"
               "40500 Add Current Program as a Song" + dots() + "\n40501 Edit Song List" + dots()
               + "\n40502 Song Mode (step keys and Program Change follow the list) [x]\n");
    const auto top = menuText (menu, 1);
    EXPECT_TRUE (top.startsWith ("Song List [x]\n")) << top;
    EXPECT_TRUE (top.contains ("Bank A  (empty)\nBank B  (empty)\nBank C [x]\nBank D  (empty)")) << top;
    // Bank H has no "(empty)" because the unreadable file at H:88 counts as a stored program.
    EXPECT_TRUE (top.contains ("Bank H\n")) << top;
    // The store item names the program that would be overwritten.
    EXPECT_TRUE (top.contains ("20001 Store to C:58  (replaces \"Ballad\")\n")) << top;
    EXPECT_TRUE (top.contains ("20004 Delete C:58\n")) << top;

    const auto bankC = menuText (*subMenu (menu, { "Bank C" }), 1);
    EXPECT_EQ (bankC, juce::String ("Page 1\nPage 2  (empty)\nPage 3  (empty)\nPage 4  (empty)\nPage 5 [x]\n"
                                    "Page 6  (empty)\nPage 7  (empty)\nPage 8  (empty)\n"));
    // Opens the page by its name with the "(empty)" note gone; an item is found by its exact
    // label, so the note is part of the path wherever it shows.
    const auto page5 = menuText (*subMenu (menu, { "Bank C", "Page 5" }));
    EXPECT_TRUE (page5.contains ("167 C:57   - empty -\n168 C:58   Ballad [x]\n")) << page5;
    EXPECT_TRUE (menuText (*subMenu (menu, { "Bank H", "Page 8" })).contains ("512 H:88   Program\n"));
}

// Song n has id 40000 + n. The list stops at 400 so that songs stay clear of the actions from
// 40500 on, which an uncapped list would reach with its 500th song.
TEST (ProgramMenu, OnlyTheFirst400SongsAreListedAndIdsNeverCollide)
{
    Rig rig;
    std::vector<Song> songs;
    // One song more than the menu shows, so the limit really takes effect.
    for (int i = 0; i < 401; ++i)
        songs.push_back ({ "Song " + juce::String (i + 1), ProgramLocation::fromFlatIndex (i % 512), 0 });
    ASSERT_TRUE (SongStore::save (songs));
    const auto menu = menuOf (rig);
    std::vector<int> songIds;
    popupstest::collectIds (*subMenu (menu, { "Song List" }), songIds);
    EXPECT_EQ (std::count_if (songIds.begin(), songIds.end(), [] (int id) { return id >= 40001 && id <= 40400; }), 400);
    // The highest id belongs to the Song Mode item, so the 401st song did not end up anywhere
    // behind the actions.
    EXPECT_EQ (*std::max_element (songIds.begin(), songIds.end()), 40502);

    std::vector<int> ids;
    popupstest::collectIds (menu, ids);
    // Across the whole menu as well, slots and actions included, no id occurs twice.
    EXPECT_EQ (std::set<int> (ids.begin(), ids.end()).size(), ids.size());
}

// One table for both ways of stepping: through the 512 slots, and through the songs when song mode
// is on and there are any.
TEST (ProgramMenu, StepsThroughSlotsAndSongs)
{
    struct Case
    {
        const char* what;
        bool songMode;
        int songs;       // songs on programs 10, 20, 30 ...; 0: an empty list
        int current;     // current song before the step, -1: none
        int flat;        // current program before the step (when no song is current)
        int direction;
        int flatAfter;
        int songAfter;
    };
    // Song i sits on program 10 * (i + 1) modulo 512. In the last case song 399 is on 4000 % 512 =
    // 416 and the step leads to song 400 on 426, so stepping goes by the stored list and not by
    // the menu, which ends at 400 songs.
    const Case cases[] = {
        { "next after H:88 is A:11", false, 0, -1, 511, 1, 0, -1 },
        { "previous before A:11 is H:88", false, 0, -1, 0, -1, 511, -1 },
        { "next crosses a page", false, 0, -1, 7, 1, 8, -1 },
        { "song mode with no songs walks the slots", true, 0, -1, 40, 1, 41, -1 },
        { "song mode off ignores the songs", false, 3, 1, 20, 1, 21, -1 },
        { "next song", true, 3, 0, 10, 1, 20, 1 },
        { "next after the last song is the first", true, 3, 2, 30, 1, 10, 0 },
        { "the song holding the program counts, next", true, 3, -1, 20, 1, 30, 2 },
        { "the song holding the program counts, previous", true, 3, -1, 20, -1, 10, 0 },
        { "no song holds the program: next is the first", true, 3, -1, 99, 1, 10, 0 },
        { "no song holds the program: previous is the last", true, 3, -1, 99, -1, 30, 2 },
        { "the song past the menu's 400 is reached", true, 401, 399, 4000 % 512, 1, 4010 % 512, 400 },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        std::vector<Song> songs;
        for (int i = 0; i < c.songs; ++i)
            songs.push_back ({ "S" + juce::String (i), ProgramLocation::fromFlatIndex ((10 * (i + 1)) % 512), 0 });
        // Saved before anything is selected, because selectSong needs the list to be there. With
        // no songs an empty list is saved.
        ASSERT_TRUE (SongStore::save (songs));
        // A current song brings its own program with it, so flat is used only when the case has no
        // current song.
        if (c.current >= 0)
            rig.p->selectSong (c.current);
        else
            rig.p->selectProgram (ProgramLocation::fromFlatIndex (c.flat));
        rig.p->songMode = c.songMode;

        stepProgram (*rig.p, c.direction);
        // Slot and song are both checked: stepping through slots must leave no song current, and
        // stepping through songs must also change the program.
        EXPECT_EQ (rig.p->currentLocation.flatIndex(), c.flatAfter) << c.what;
        EXPECT_EQ (rig.p->getSongIndex(), c.songAfter) << c.what;
    }
}

// Sends one id after the other through a single capture, so later choices build on the state that
// earlier ones left.
TEST (ProgramMenu, ActionsReachTheProcessor)
{
    Rig rig;
    Menus menus (rig);
    storeNamed (at (1, 2, 3), "Stored");
    // Song "Two" is on flat index 83 = 64 + 2 * 8 + 3, the slot where "Stored" was saved.
    ASSERT_TRUE (SongStore::save (songsOf ({ { "One", 0, 0 }, { "Two", 83, 5 } })));
    auto capture = captureProgramMenu (readProgramMenuState (*rig.p));
    auto choose = [&] (int id) { handleProgramMenuResult (id, capture, menus.context()); };

    // Id 84 is flat index 83, B:34.
    choose (84);
    EXPECT_EQ (rig.p->currentLocation, at (1, 2, 3));
    EXPECT_EQ (rig.p->programName, juce::String ("Stored"));
    EXPECT_TRUE (rig.p->programStored);

    // Id 40002 is the second song, index 1, and its transposition of 5 reaches the processor too.
    choose (40002);
    EXPECT_EQ (rig.p->getSongIndex(), 1);
    EXPECT_EQ (rig.p->transpose.load(), 5);
    choose (40003); // past the end of the list
    EXPECT_EQ (rig.p->getSongIndex(), 1);

    // The item is a switch: the second choice turns song mode off again.
    choose (40502);
    EXPECT_TRUE (rig.p->songMode);
    choose (40502);
    EXPECT_FALSE (rig.p->songMode);

    choose (40501);
    EXPECT_EQ (menus.songListOpened, 1);

    choose (40500);
    ASSERT_EQ (menus.desk.nameBoxes.size(), 1u);
    EXPECT_EQ (menus.desk.nameBoxes[0].title, juce::String ("Add to the song list"));
    EXPECT_EQ (menus.desk.nameBoxes[0].text, juce::String ("Stored"));
    // Calls the box's answer as if the name had been typed and confirmed. The new song takes the
    // current program 83 and the current transposition 5, is added at the end and becomes the
    // current song, index 2.
    menus.desk.nameBoxes[0].done ("Encore");
    EXPECT_EQ (popupstest::songsText (SongStore::load()), juce::String ("One@0+0 Two@83+5 Encore@83+5"));
    EXPECT_EQ (rig.p->getSongIndex(), 2);

    // Moves one parameter away first, so that the check after Init can show that the settings were
    // reset and not just the name.
    rig.set ("cutoff", 200.0f);
    choose (20003);
    EXPECT_EQ (rig.p->programName, juce::String ("Init"));
    EXPECT_TRUE (rig.p->programEdited.load());
    EXPECT_NE (rig.get ("cutoff"), 200.0f);

    // Without the folder there would be nothing to reveal, so the action has to create it again
    // before showing it.
    ProgramStore::folder().deleteRecursively();
    choose (20005);
    EXPECT_TRUE (ProgramStore::folder().isDirectory());
    EXPECT_EQ (menus.desk.revealed, std::vector<juce::File> { ProgramStore::folder() });

    // Dismissed, or the disabled placeholder: nothing.
    const auto before = rig.p->currentLocation;
    // 0 is what a dismissed menu returns, and -1 is the id of the "No songs yet" line.
    choose (0);
    choose (-1);
    EXPECT_EQ (rig.p->currentLocation, before);
    EXPECT_TRUE (menus.desk.boxes.empty());
}

// The slot to delete comes from the capture, not from the processor at the time of the answer.
// Otherwise a program change while the box is open would delete the wrong file.
TEST (ProgramMenu, DeleteConfirmsWithTheSlotOfTheMomentTheMenuOpened)
{
    Rig rig;
    Menus menus (rig);
    storeNamed (at (0, 0, 0), "Ballad");
    storeNamed (at (1, 0, 0), "Other");
    rig.p->selectProgram (at (0, 0, 0));
    const auto capture = captureProgramMenu (readProgramMenuState (*rig.p));

    handleProgramMenuResult (20004, capture, menus.context());
    ASSERT_EQ (menus.desk.boxes.size(), 1u);
    const auto& box = menus.desk.boxes[0];
    EXPECT_EQ (box.options.getTitle(), juce::String ("Delete A:11?"));
    EXPECT_EQ (box.options.getMessage(), juce::String ("\"Ballad\" will be deleted. This can't be undone."));
    EXPECT_EQ (box.options.getIconType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (box.options.getButtonText (0), juce::String ("Delete"));
    EXPECT_EQ (box.options.getButtonText (1), juce::String ("Cancel"));

    // The answers are not the button positions: Delete is button 0 but answers 1, and Cancel is
    // button 1 but answers 0, the same value as a closed box.
    box.done (0); // Cancel
    EXPECT_TRUE (ProgramStore::fileFor (at (0, 0, 0)).existsAsFile());

    // Before the answer another program became current: its stored mark stays.
    rig.p->selectProgram (at (1, 0, 0));
    // The same box is answered once more, this time with Delete. A:11 goes, while B:11, current by
    // now, keeps its stored mark.
    box.done (1);
    EXPECT_FALSE (ProgramStore::fileFor (at (0, 0, 0)).existsAsFile());
    EXPECT_TRUE (rig.p->programStored);
    EXPECT_EQ (rig.p->programName, juce::String ("Other"));

    // Deleting the current program keeps its name and sounds but not its stored mark.
    const auto again = captureProgramMenu (readProgramMenuState (*rig.p));
    handleProgramMenuResult (20004, again, menus.context());
    EXPECT_TRUE (menus.desk.boxes.back().options.getMessage().startsWith ("\"Other\""));
    // Here the deleted slot is the current one, so the stored mark has to go as well.
    menus.desk.boxes.back().done (1);
    EXPECT_FALSE (rig.p->programStored);
    EXPECT_EQ (rig.p->programName, juce::String ("Other"));
    // "Other" was the only program in bank B, so the bank is shown as empty again.
    EXPECT_TRUE (menuText (menuOf (rig), 1).contains ("Bank B  (empty)"));

    // Another program became current between the opening and the choice: the box names
    // the slot that goes and the program stored there.
    storeNamed (at (2, 0, 0), "Third");
    storeNamed (at (3, 0, 0), "Fourth");
    rig.p->selectProgram (at (2, 0, 0));
    // The capture is taken on C:11 and the choice is made on D:11, so title and message must both
    // come from C:11.
    const auto onThird = captureProgramMenu (readProgramMenuState (*rig.p));
    rig.p->selectProgram (at (3, 0, 0));
    handleProgramMenuResult (20004, onThird, menus.context());
    EXPECT_EQ (menus.desk.boxes.back().options.getTitle(), juce::String ("Delete C:11?"));
    EXPECT_EQ (menus.desk.boxes.back().options.getMessage(), juce::String ("\"Third\" will be deleted. This can't be undone."));
    menus.desk.boxes.back().done (1);
    EXPECT_FALSE (ProgramStore::fileFor (at (2, 0, 0)).existsAsFile());
    EXPECT_TRUE (rig.p->programStored); // D:11 is still the stored current program
}

// The boxes can outlive the editor window. An answer that arrives after it has closed must not
// touch the files or the processor.
TEST (ProgramMenu, AnswersAfterTheWindowClosedDoNothing)
{
    Rig rig;
    Menus menus (rig);
    storeNamed (at (0, 0, 0), "Ballad");
    rig.p->selectProgram (at (0, 0, 0));
    const auto capture = captureProgramMenu (readProgramMenuState (*rig.p));
    // Leaves two boxes open, the delete question and the name box for a new song, so both kinds of
    // answer are tried.
    handleProgramMenuResult (20004, capture, menus.context());
    handleProgramMenuResult (40500, capture, menus.context());

    // Closes the window while both boxes wait for their answers.
    menus.window.reset();
    menus.desk.boxes[0].done (1);
    menus.desk.nameBoxes[0].done ("Late");
    EXPECT_TRUE (ProgramStore::fileFor (at (0, 0, 0)).existsAsFile());
    EXPECT_TRUE (SongStore::load().empty());
    // A menu choice that arrives late is ignored too: Init would have replaced the name "Ballad".
    handleProgramMenuResult (20003, capture, menus.context());
    EXPECT_EQ (rig.p->programName, juce::String ("Ballad"));
}
