// The song-list editor: row actions on the list file, the current song following them,
// changes made elsewhere, renames, row clicks and the current row's look.
#include "PopupsTestSupport.h"

#include "editor/look/CorradoLookAndFeel.h"
#include "editor/popups/PopupLook.h"
#include "editor/popups/SongListPopup.h"
#include "support/ComponentImage.h"
#include "support/MessagePump.h"

using popupstest::Rig;
using popupstest::songsOf;
using popupstest::songsText;
using Action = SongListPopup::Action;

namespace
{
// Three songs on three programs; B and C at the ends of the transpose range.
std::vector<Song> threeSongs() { return songsOf ({ { "A", 0, 0 }, { "B", 1, 12 }, { "C", 2, -12 } }); }

// The click count is the part that matters, since it tells a single click from a double one. The
// event is handed straight to a handler, so nothing passes through the desktop's real mouse input.
juce::MouseEvent clickOn (juce::Component& c, int clicks)
{
    const juce::Point<float> at (5.0f, 5.0f);
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(), 0.0f, 0.0f,
                             0.0f, 0.0f, 0.0f, &c, &c, now, at, now, clicks, false);
}

// Gives null when the list has no component for that row, so callers check before using it. Ask
// again after an action that may refresh the list, instead of keeping the pointer.
SongListPopup::Row* rowOf (SongListPopup& popup, int i)
{
    return dynamic_cast<SongListPopup::Row*> (popup.list.getComponentForRowNumber (i));
}
} // namespace

// Every case starts from a new rig and the same three songs, then compares the file, the processor
// and the popup, which must agree on both the order and the current song.
TEST (SongListPopup, RowActionsChangeTheFileAndKeepTheCurrentSong)
{
    struct Case
    {
        const char* what;
        int current; // song made current before the action; -1 none
        int row;
        Action action;
        // Written as name, @, flat program index and signed transpose, so "C@2-12" is song C on
        // program 2, twelve semitones down.
        const char* songs;   // the file afterwards
        int currentAfter;    // the processor's current song afterwards
        int transposeAfter;  // what plays
    };
    // The current song is tracked by identity, not by row: with C current at 2, taking off A
    // leaves C current at 1. Taking off the current song itself changes only the marker to -1; its
    // transpose of 12 keeps playing.
    const Case cases[] = {
        { "transpose up stops at +12", 0, 1, Action::transposeUp, "A@0+0 B@1+12 C@2-12", 0, 0 },
        { "transpose down stops at -12, current song", 2, 2, Action::transposeDown, "A@0+0 B@1+12 C@2-12", 2, -12 },
        { "a song that is not current changes only the list", 0, 2, Action::transposeUp, "A@0+0 B@1+12 C@2-11", 0, 0 },
        { "the current song plays its new transpose at once", 0, 0, Action::transposeUp, "A@0+1 B@1+12 C@2-12", 0, 1 },
        { "moving the current song carries the marker", 1, 1, Action::moveUp, "B@1+12 A@0+0 C@2-12", 0, 12 },
        { "moving the upper neighbour down moves the marker", 1, 0, Action::moveDown, "B@1+12 A@0+0 C@2-12", 0, 12 },
        { "moving two other songs keeps the marker", 0, 1, Action::moveDown, "A@0+0 C@2-12 B@1+12", 0, 0 },
        { "the first song does not move up", 0, 0, Action::moveUp, "A@0+0 B@1+12 C@2-12", 0, 0 },
        { "the last song does not move down", 0, 2, Action::moveDown, "A@0+0 B@1+12 C@2-12", 0, 0 },
        { "taking off the current song leaves none current", 1, 1, Action::takeOff, "A@0+0 C@2-12", -1, 12 },
        { "taking off a song above keeps the same song current", 2, 0, Action::takeOff, "B@1+12 C@2-12", 1, -12 },
        { "taking off a song below keeps the current index", 0, 2, Action::takeOff, "A@0+0 B@1+12", 0, 0 },
        { "with no current song none becomes current", -1, 0, Action::moveDown, "B@1+12 A@0+0 C@2-12", -1, 0 },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        ASSERT_TRUE (SongStore::save (threeSongs()));
        // -1 is not passed on as a selection; the processor simply stays as it starts, with no
        // current song.
        if (c.current >= 0)
            rig.p->selectSong (c.current);
        // The popup is built after the file is saved and the song selected, so it starts out
        // showing both.
        SongListPopup popup (*rig.p);
        popup.rowAction (c.row, c.action);
        EXPECT_EQ (songsText (SongStore::load()), juce::String (c.songs)) << c.what;
        EXPECT_EQ (rig.p->getSongIndex(), c.currentAfter) << c.what;
        EXPECT_EQ (rig.p->transpose.load(), c.transposeAfter) << c.what;
        // The popup shows what the file holds.
        EXPECT_EQ (songsText (popup.songs), juce::String (c.songs)) << c.what;
        EXPECT_EQ (popup.currentSong, c.currentAfter) << c.what;
    }
}

TEST (SongListPopup, AnActionWorksOnTheListAsItIsOnDisk)
{
    Rig rig;
    ASSERT_TRUE (SongStore::save (threeSongs()));
    SongListPopup popup (*rig.p);

    // Another part of the window adds a song before the popup's next poll.
    auto added = threeSongs();
    added.push_back ({ "D", ProgramLocation::fromFlatIndex (3), 0 });
    ASSERT_TRUE (SongStore::save (added));
    // The popup still holds three songs here. Had it edited and saved its own copy, D would be
    // lost; the action has to load the file, change row 0 there and save that.
    popup.rowAction (0, Action::transposeUp);
    EXPECT_EQ (songsText (SongStore::load()), juce::String ("A@0+1 B@1+12 C@2-12 D@3+0"));

    // Elsewhere the list is reordered: the row's song is no longer where the row showed it.
    ASSERT_TRUE (SongStore::save (songsOf ({ { "C", 2, -12 }, { "A", 0, 1 }, { "B", 1, 12 } })));
    // Row 0 of the file is now C, so acting on the index alone would take off the wrong song. The
    // mismatch cancels the action, and the popup loads the new order instead.
    popup.rowAction (0, Action::takeOff); // the row still showed A
    EXPECT_EQ (songsText (SongStore::load()), juce::String ("C@2-12 A@0+1 B@1+12"));
    EXPECT_EQ (songsText (popup.songs), juce::String ("C@2-12 A@0+1 B@1+12"));

    // A click on a row whose song has moved plays nothing; the popup shows the new order.
    ASSERT_TRUE (SongStore::save (songsOf ({ { "B", 1, 12 }, { "C", 2, -12 } })));
    // The same check guards playing: the file has B in row 0, so no song is selected.
    popup.play (0); // the row still showed C
    EXPECT_EQ (rig.p->getSongIndex(), -1);
    EXPECT_EQ (songsText (popup.songs), juce::String ("B@1+12 C@2-12"));
    // The refused click has refreshed the popup, so row 1 now matches the file and plays C, whose
    // program has flat index 2.
    popup.play (1);
    EXPECT_EQ (rig.p->getSongIndex(), 1);
    EXPECT_EQ (rig.p->currentLocation.flatIndex(), 2);
}

TEST (SongListPopup, ThePollShowsChangesMadeElsewhere)
{
    Rig rig;
    ASSERT_TRUE (SongStore::save (threeSongs()));
    SongListPopup popup (*rig.p);
    EXPECT_EQ (popup.currentSong, -1);

    rig.p->selectSong (2);
    // The poll is called by hand, so the test needs neither the timer nor a wait.
    popup.tick();
    EXPECT_EQ (popup.currentSong, 2);

    rig.p->songMode = true;
    popup.tick();
    EXPECT_TRUE (popup.songModeButton.getToggleState());

    ASSERT_TRUE (SongStore::save (songsOf ({ { "Z", 5, 3 } })));
    popup.tick();
    EXPECT_EQ (songsText (popup.songs), juce::String ("Z@5+3"));
    EXPECT_EQ (popup.list.getModel()->getNumRows(), 1);
    // Index 2 lies past the end of a one-song list, so the marker has to be dropped, not left
    // pointing at a row that does not exist.
    EXPECT_EQ (popup.currentSong, -1); // song 2 is gone
}

// A rename is given the row and also the song as it was when editing began, and it is saved only
// if that row of the file still holds that song.
TEST (SongListPopup, RenameTrimsRefusesBlanksAndFollowsItsSong)
{
    Rig rig;
    ASSERT_TRUE (SongStore::save (threeSongs()));
    rig.p->selectSong (1);
    SongListPopup popup (*rig.p);

    popup.rename (1, popup.songs[1], "  Slow Blues ");
    EXPECT_EQ (songsText (SongStore::load()), juce::String ("A@0+0 Slow Blues@1+12 C@2-12"));
    EXPECT_EQ (rig.p->getSongIndex(), 1);

    // A name that is empty once trimmed is refused, and the earlier name stays in the file.
    popup.rename (1, popup.songs[1], "   ");
    EXPECT_EQ (SongStore::load()[1].name, juce::String ("Slow Blues"));

    // The list moved on while the name was being edited: the name goes nowhere.
    const auto edited = popup.songs[0];
    ASSERT_TRUE (SongStore::save (songsOf ({ { "C", 2, -12 }, { "A", 0, 0 } })));
    // The name was meant for A, but row 0 now holds C. It is dropped: neither C nor A, now in row
    // 1, takes it.
    popup.rename (0, edited, "Opener");
    EXPECT_EQ (songsText (SongStore::load()), juce::String ("C@2-12 A@0+0"));
}

TEST (SongListPopup, AddCurrentProgramStartsAnEmptyList)
{
    Rig rig;
    // The saved program carries no name of its own, and the song then gets the name "Program".
    // Location { 1, 2, 3 } has flat index 83, which with the transpose of -2 gives "Program@83-2".
    ProgramStore::save ({ 1, 2, 3 }, juce::XmlElement ("CorradoProgram"));
    rig.p->selectProgram ({ 1, 2, 3 });
    rig.p->transpose.store (-2);
    SongListPopup popup (*rig.p);
    popup.setSize (540, 310);
    ASSERT_TRUE (popup.songs.empty());

    // Calling onClick directly runs the handler before the next line, so the results can be
    // checked without pumping messages.
    popup.addButton.onClick();
    EXPECT_EQ (songsText (SongStore::load()), juce::String ("Program@83-2"));
    EXPECT_EQ (rig.p->getSongIndex(), 0);
    EXPECT_EQ (popup.currentSong, 0);
    EXPECT_NE (rowOf (popup, 0), nullptr);
}

TEST (SongListPopup, ASingleClickPlaysTheRowAndADoubleClickDoesNot)
{
    Rig rig;
    ASSERT_TRUE (SongStore::save (threeSongs()));
    SongListPopup popup (*rig.p);
    auto* row = rowOf (popup, 2);
    ASSERT_NE (row, nullptr);

    // The release that carries a count of 2 must not select the song. The double click goes first,
    // while no song is current, so a wrong selection would show as an index other than -1.
    row->mouseUp (clickOn (row->nameLabel, 2));
    EXPECT_EQ (rig.p->getSongIndex(), -1);

    row->mouseUp (clickOn (row->nameLabel, 1));
    EXPECT_EQ (rig.p->getSongIndex(), 2);
    EXPECT_EQ (rig.p->transpose.load(), -12);
    EXPECT_EQ (popup.currentSong, 2);
    // The rows are fetched again because playing may have refreshed them. The last row cannot move
    // down and the first cannot move up.
    EXPECT_FALSE (rowOf (popup, 2)->downButton.isEnabled());
    EXPECT_FALSE (rowOf (popup, 0)->upButton.isEnabled());
}

TEST (SongListPopup, TheCurrentRowIsTintedWithTheAccent)
{
    Rig rig;
    ASSERT_TRUE (SongStore::save (threeSongs()));
    rig.p->selectSong (1);
    SongListPopup popup (*rig.p);
    const auto image = testsupport::renderComponent (popup);

    const juce::Colour list (popuplook::songListBackground);
    // Takes the row's rectangle within the list, converts it to popup coordinates, which are those
    // of the image, and reads one pixel. The name label starts at x 32 and y 3 of the row, so a
    // point at 28 and 1 shows bare background.
    auto probe = [&] (int row)
    {
        // Just right of the number column, above the row's controls.
        const auto r = popup.getLocalArea (&popup.list, popup.list.getRowPosition (row, true));
        return testsupport::pixelAt (image, r.getX() + 28, r.getY() + 1);
    };
    // The tint is the accent at alpha 0x24, 36 of 255 or about 14 percent, laid over the list's
    // background; the other row must show the plain background.
    EXPECT_TRUE (testsupport::near (probe (1), list.overlaidWith (CorradoLookAndFeel::accent.withAlpha ((juce::uint8) 0x24)))) << probe (1).toDisplayString (true);
    EXPECT_TRUE (testsupport::near (probe (0), list)) << probe (0).toDisplayString (true);
}

// The popup keeps an 8-pixel margin: the list is 540 - 16 = 524 wide, and the song mode button
// ends at 436 + 96 = 532. Downwards, the top line ends at 34, the list runs from 40 to 270 and the
// bottom line from 276 to 302, with 6 pixels between them.
TEST (SongListPopup, PopupAndRowsAreLaidOutInTheirColumns)
{
    Rig rig;
    ASSERT_TRUE (SongStore::save (threeSongs()));
    SongListPopup popup (*rig.p);
    ASSERT_EQ (popup.getWidth(), 540);
    ASSERT_EQ (popup.getHeight(), 310);
    using R = juce::Rectangle<int>;
    EXPECT_EQ (popup.songModeButton.getBounds(), R (436, 8, 96, 26));
    EXPECT_EQ (popup.titleArea, R (8, 8, 428, 26));
    EXPECT_EQ (popup.list.getBounds(), R (8, 40, 524, 230));
    EXPECT_EQ (popup.addButton.getBounds(), R (8, 276, 160, 26));
    EXPECT_EQ (popup.hintArea, R (178, 276, 354, 26));
    EXPECT_EQ (popup.list.getRowHeight(), 28);

    // A row inside the list's 1-pixel outline, with no scroll bar for three songs.
    auto* row = rowOf (popup, 0);
    ASSERT_NE (row, nullptr);
    // 524 less the outline on both sides. The columns then add up across the row: the name ends at
    // 202 where the program starts, minus, transpose and plus run from 360 to 434 without gaps,
    // and the last button ends at 520.
    ASSERT_EQ (row->getWidth(), 522);
    EXPECT_EQ (row->nameLabel.getBounds(), R (32, 3, 170, 22));
    EXPECT_EQ (row->programArea, R (202, 3, 150, 22));
    EXPECT_EQ (row->minusButton.getBounds(), R (360, 3, 22, 22));
    EXPECT_EQ (row->transposeArea, R (382, 3, 30, 22));
    EXPECT_EQ (row->plusButton.getBounds(), R (412, 3, 22, 22));
    EXPECT_EQ (row->upButton.getBounds(), R (444, 3, 24, 22));
    EXPECT_EQ (row->downButton.getBounds(), R (470, 3, 24, 22));
    EXPECT_EQ (row->removeButton.getBounds(), R (496, 3, 24, 22));
}

TEST (SongListPopup, RowButtonsCarryTheirSignsTipsAndActions)
{
    struct Case
    {
        // A pointer to member lets the table name a button before any row exists; it is applied to
        // the real row further down.
        juce::TextButton SongListPopup::Row::*button;
        const char* text; // UTF-8
        const char* tooltip;
        const char* songsAfter; // after a click on row 1 (B, current)
        int transposeAfter;
    };
    // B starts at +12, the top of the range, so plus leaves the file unchanged while minus gives
    // 11 in the file and in what plays. Moving or removing B does not touch the transpose in use.
    const Case cases[] = {
        { &SongListPopup::Row::minusButton, "\xe2\x88\x92", "Transpose down", "A@0+0 B@1+11 C@2-12", 11 },
        { &SongListPopup::Row::plusButton, "+", "Transpose up", "A@0+0 B@1+12 C@2-12", 12 },
        { &SongListPopup::Row::upButton, "\xe2\x96\xb2", "Move up", "B@1+12 A@0+0 C@2-12", 12 },
        { &SongListPopup::Row::downButton, "\xe2\x96\xbc", "Move down", "A@0+0 C@2-12 B@1+12", 12 },
        { &SongListPopup::Row::removeButton, "\xc3\x97", "Take off the list (the program stays)", "A@0+0 C@2-12", 12 },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        ASSERT_TRUE (SongStore::save (threeSongs()));
        rig.p->selectSong (1);
        SongListPopup popup (*rig.p);
        auto* row = rowOf (popup, 1);
        ASSERT_NE (row, nullptr);
        auto& button = row->*c.button;
        // The signs are outside ASCII, so the bytes have to be decoded as UTF-8; building a
        // juce::String straight from them would not give the same characters.
        EXPECT_EQ (button.getButtonText(), juce::String::fromUTF8 (c.text)) << c.tooltip;
        EXPECT_EQ (button.getTooltip(), juce::String (c.tooltip));
        // The text and tooltip are read before this, as the click changes the list and may replace
        // or reuse the row the button belongs to.
        button.onClick();
        EXPECT_EQ (songsText (SongStore::load()), juce::String (c.songsAfter)) << c.tooltip;
        EXPECT_EQ (rig.p->transpose.load(), c.transposeAfter) << c.tooltip;
    }

    Rig rig;
    SongListPopup popup (*rig.p);
    EXPECT_EQ (popup.songModeButton.getButtonText(), juce::String ("Song Mode"));
    EXPECT_EQ (popup.songModeButton.getTooltip(),
               juce::String ("On: the program step keys and MIDI Program Change go through the songs"));
    EXPECT_EQ (popup.addButton.getButtonText(), juce::String ("Add Current Program"));
    EXPECT_EQ (popup.addButton.getTooltip(), juce::String ("Adds the program (and transpose) in use now, after the current song"));
    // Unlike a direct onClick call, triggerClick posts a message and returns at once, so the test
    // has to wait until the message loop has delivered the click and the processor's flag is set.
    popup.songModeButton.triggerClick();
    testsupport::waitFor ([&] { return rig.p->songMode; });
    EXPECT_TRUE (rig.p->songMode);
}
