// The song-list editor: rows, actions on the list file, layout and painting.
#include "editor/popups/SongListPopup.h"

#include "editor/popups/MenuContext.h"
#include "editor/look/CorradoLookAndFeel.h"
#include "editor/popups/PopupLook.h"
#include "processor/ProgramStore.h"

namespace
{
// Shows the song list as rows and applies each click to the list file. An action reads the file
// again, checks that the song shown is still at its place, changes that copy, saves it and reloads
// the display from disk. The songs held by the popup are therefore only what was last shown, and
// the processor's current song index has to follow each move or removal. A timer runs the same
// reload when something else changed the list. Rows reach back into the popup through their owner
// pointer and their index, which is reassigned as the list box reuses them.
constexpr int rowHeight = 28;

const juce::String& minusText()
{
    static const juce::String s = juce::String::fromUTF8 ("\xe2\x88\x92"); // U+2212
    return s;
}

juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

juce::String transposeText (int t) { return t > 0 ? "+" + juce::String (t) : juce::String (t); }
} // namespace

// Songs carry no identity of their own, so two entries with equal fields count as the same song.
bool sameSong (const Song& a, const Song& b)
{
    return a.name == b.name && a.program.flatIndex() == b.program.flatIndex() && a.transpose == b.transpose;
}

//==============================================================================
SongListPopup::Row::Row (SongListPopup& ownerPopup) : owner (&ownerPopup)
{
    nameLabel.setEditable (false, true, false);
    nameLabel.setFont (look::font (13.5f, false));
    nameLabel.setMinimumHorizontalScale (0.8f);
    // Takes a copy, because a poll during typing can reload the popup's songs and leave another
    // song at this index.
    nameLabel.onEditorShow = [this]
    {
        editedSong.reset();
        if (index >= 0 && index < (int) owner->songs.size())
            editedSong = owner->songs[(size_t) index];
    };
    nameLabel.onTextChange = [this]
    {
        if (editedSong.has_value())
            owner->rename (index, *editedSong, nameLabel.getText());
    };
    // A click on the name plays the song like a click elsewhere on the row.
    nameLabel.addMouseListener (this, false);
    addAndMakeVisible (nameLabel);

    // The order must match the Action enum: the position in this table is cast to the action
    // below.
    const std::pair<juce::TextButton*, const char*> tips[] = {
        { &minusButton, "Transpose down" },
        { &plusButton, "Transpose up" },
        { &upButton, "Move up" },
        { &downButton, "Move down" },
        { &removeButton, "Take off the list (the program stays)" },
    };
    minusButton.setButtonText (minusText());
    plusButton.setButtonText ("+");
    upButton.setButtonText (utf8 ("\xe2\x96\xb2"));     // U+25B2
    downButton.setButtonText (utf8 ("\xe2\x96\xbc"));   // U+25BC
    removeButton.setButtonText (utf8 ("\xc3\x97"));     // U+00D7
    for (int code = 0; code < 5; ++code)
    {
        auto* b = tips[code].first;
        b->setTooltip (tips[code].second);
        b->onClick = [this, code] { owner->rowAction (index, (Action) code); };
        addAndMakeVisible (*b);
    }
}

void SongListPopup::Row::resized()
{
    // Laid out from the right edge inwards, so the name gets whatever width remains. The 30 pixels
    // taken from the left hold the row number that paint draws.
    auto r = getLocalBounds().reduced (2, 3);
    r.removeFromLeft (30);
    removeButton.setBounds (r.removeFromRight (24));
    r.removeFromRight (2);
    downButton.setBounds (r.removeFromRight (24));
    r.removeFromRight (2);
    upButton.setBounds (r.removeFromRight (24));
    r.removeFromRight (2 + 8);
    plusButton.setBounds (r.removeFromRight (22));
    transposeArea = r.removeFromRight (30);
    minusButton.setBounds (r.removeFromRight (22));
    r.removeFromRight (8);
    programArea = r.removeFromRight (150);
    nameLabel.setBounds (r);
}

void SongListPopup::Row::paint (juce::Graphics& g)
{
    // A row can be painted after the list has shrunk, so the index is checked before use.
    if (index < 0 || index >= (int) owner->songs.size())
        return;
    const auto& song = owner->songs[(size_t) index];
    const bool current = index == owner->currentSong;
    if (current)
        g.fillAll (CorradoLookAndFeel::accent.withAlpha ((juce::uint8) 0x24));

    g.setColour (current ? CorradoLookAndFeel::accent : CorradoLookAndFeel::textDim);
    g.setFont (look::font (12.0f, true));
    g.drawText (juce::String (index + 1), juce::Rectangle<int> (0, 0, 26, getHeight()), juce::Justification::centredRight, false);

    const auto found = owner->programNames.find ((unsigned int) song.program.flatIndex());
    const auto programName = found != owner->programNames.end() ? found->second : juce::String ("(empty)");
    g.setColour (CorradoLookAndFeel::textDim);
    g.setFont (look::font (11.5f, false));
    g.drawText (song.program.label() + "  " + programName, programArea, juce::Justification::centredLeft, true);

    g.setColour (song.transpose != 0 ? juce::Colour (popuplook::songTransposed) : CorradoLookAndFeel::textDim);
    g.setFont (look::font (12.0f, true));
    g.drawText (transposeText (song.transpose), transposeArea, juce::Justification::centred, false);
}

// Also receives clicks on the name label, through the listener added in the constructor. Drags and
// clicks during an edit are ignored.
void SongListPopup::Row::mouseUp (const juce::MouseEvent& e)
{
    // The first click of a double-click plays the song, the second opens the name.
    if (e.getNumberOfClicks() != 1 || e.mouseWasDraggedSinceMouseDown() || nameLabel.isBeingEdited())
        return;
    owner->play (index);
}

//==============================================================================
SongListPopup::SongListPopup (CorradoProcessor& p) : processor (p)
{
    list.setModel (this);
    list.setRowHeight (rowHeight);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colour (popuplook::songListBackground));
    list.setColour (juce::ListBox::outlineColourId, CorradoLookAndFeel::panelEdge);
    list.setOutlineThickness (1);
    addAndMakeVisible (list);

    songModeButton.setClickingTogglesState (true);
    songModeButton.setColour (juce::TextButton::buttonOnColourId, CorradoLookAndFeel::accent);
    songModeButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff000000));
    songModeButton.setTooltip ("On: the program step keys and MIDI Program Change go through the songs");
    songModeButton.onClick = [this]
    {
        processor.songMode = songModeButton.getToggleState();
    };
    addAndMakeVisible (songModeButton);

    addButton.setTooltip ("Adds the program (and transpose) in use now, after the current song");
    addButton.onClick = [this] { addCurrent(); };
    addAndMakeVisible (addButton);

    setSize (540, 310);
    // Filled once before the timer starts, so the first poll compares against a real list.
    reload();
    startTimer (250);
}

SongListPopup::~SongListPopup()
{
    stopTimer();
    // The list box is a member and outlives this body, so it is detached before the model it
    // points to goes away.
    list.setModel (nullptr);
}

void SongListPopup::reload()
{
    songs = SongStore::load();
    programNames = ProgramStore::names();
    currentSong = processor.getSongIndex();
    // Set without notification: otherwise the click handler would run and write the mode back to
    // the processor.
    songModeButton.setToggleState (processor.songMode, juce::dontSendNotification);
    // Must come after the songs are read, since it asks getNumRows and refreshComponentForRow for
    // the new content.
    list.updateContent();
    list.repaint();
    repaint();
}

void SongListPopup::tick()
{
    // The comparisons in memory come first, so the file is read only when they find no change. The
    // button's state serves as the mode last shown.
    if (processor.getSongIndex() != currentSong || processor.songMode != songModeButton.getToggleState())
    {
        reload();
        return;
    }
    // Compared place by place, so two songs that swapped places count as a change even though the
    // count is equal.
    const auto now = SongStore::load();
    bool same = now.size() == songs.size();
    for (size_t i = 0; same && i < now.size(); ++i)
        same = sameSong (now[i], songs[i]);
    if (! same)
        reload();
}

// On true, `fresh` is the list from disk and i is a valid index into it, so callers may index it
// without another check. On false the popup has already reloaded and the caller only has to
// return.
bool SongListPopup::takeFreshList (int i, const Song& shown, std::vector<Song>& fresh)
{
    fresh = SongStore::load();
    if (i >= 0 && i < (int) fresh.size() && sameSong (fresh[(size_t) i], shown))
        return true;
    // The row showed a song that has moved or gone since the last poll: acting on
    // whatever now stands at that place would change another song.
    reload();
    return false;
}

void SongListPopup::saveWithCurrent (const std::vector<Song>& updated, int cur)
{
    const bool saved = SongStore::save (updated);
    // The index moves only once the file is written, so after a failed save it still fits the old
    // list. An index past the end becomes -1.
    if (saved)
        setSongIndex (processor, cur >= (int) updated.size() ? -1 : cur);
    // Reloading before the warning puts the rows back to what is on disk while the message is up.
    reload();
    if (! saved)
        tellNotSaved (songListNotSaved);
}

void SongListPopup::tellNotSaved (const NotSavedText& text)
{
    uiseams::warn (seams, text.title, text.message, this);
}

// Moving and removing end in the shared save at the bottom, while transposing and taking off the
// current song save for themselves and return early.
void SongListPopup::rowAction (int i, Action action)
{
    if (i < 0 || i >= (int) songs.size())
        return;
    std::vector<Song> fresh;
    if (! takeFreshList (i, songs[(size_t) i], fresh))
        return;
    int cur = processor.getSongIndex();

    switch (action)
    {
        case transposeDown:
        case transposeUp:
        {
            auto& t = fresh[(size_t) i].transpose;
            // Kept within -12 to 12: a further step up from 12 stays at 12.
            t = juce::jlimit (-12, 12, t + (action == transposeUp ? 1 : -1));
            if (! SongStore::save (fresh))
            {
                reload();
                tellNotSaved (songListNotSaved);
                return;
            }
            // Only the current song's transpose is in use now, so changing another song must not
            // alter what is being played. This comes after the save, so a failed write leaves the
            // sound as it was.
            if (i == cur)
                processor.transpose.exchange (t);
            setSongIndex (processor, cur >= (int) fresh.size() ? -1 : cur);
            reload();
            return;
        }
        case moveUp:
        case moveDown:
        {
            const int j = action == moveUp ? i - 1 : i + 1;
            // Moving the first song up gives j = -1 and stops before anything is written.
            if (j < 0 || j >= (int) fresh.size())
                return;
            std::swap (fresh[(size_t) i], fresh[(size_t) j]);
            // The current song keeps its identity through the swap. With song 2 moved up to 1, a
            // current index of 2 becomes 1 and one of 1 becomes 2.
            if (cur == i)
                cur = j;
            else if (cur == j)
                cur = i;
            break;
        }
        case takeOff:
        {
            fresh.erase (fresh.begin() + i);
            // Taking off the current song leaves none current. The shared save would keep index i,
            // which now belongs to the song that slid into its place.
            if (i == cur)
            {
                const bool saved = SongStore::save (fresh);
                if (saved)
                    setSongIndex (processor, -1);
                reload();
                if (! saved)
                    tellNotSaved (songListNotSaved);
                return;
            }
            // Songs after the removed one move up by one: with 4 current and 1 removed, the
            // current index becomes 3.
            if (cur > i)
                --cur;
            break;
        }
    }
    saveWithCurrent (fresh, cur);
}

// Checks against `expected` and not the popup's own songs, which may have been reloaded since the
// edit began.
void SongListPopup::rename (int i, const Song& expected, const juce::String& text)
{
    std::vector<Song> fresh;
    if (! takeFreshList (i, expected, fresh))
        return;
    const auto t = text.trim();
    if (t.isEmpty())
    {
        // An emptied name is refused: the reload puts the old one back.
        reload();
        return;
    }
    fresh[(size_t) i].name = t;
    saveWithCurrent (fresh, processor.getSongIndex());
}

void SongListPopup::play (int i)
{
    if (i < 0 || i >= (int) songs.size())
        return;
    std::vector<Song> fresh;
    if (! takeFreshList (i, songs[(size_t) i], fresh))
        return;
    // The processor is given only a position, so the check above is what ties it to the song that
    // was clicked.
    processor.selectSong (i);
    reload();
}

void SongListPopup::addCurrent()
{
    const int added = processor.addCurrentAsSong ({});
    // Reloaded before scrolling, so the new row exists when the list is asked to show it. A
    // negative result means nothing was added.
    reload();
    if (added >= 0)
        list.scrollToEnsureRowIsOnscreen (added);
    else
        tellNotSaved (songNotAdded);
}

int SongListPopup::getNumRows()
{
    return (int) songs.size();
}

// The list box hands over `existing` and takes ownership of what is returned, so a component that
// is not handed back must be deleted here.
juce::Component* SongListPopup::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    if (row >= (int) songs.size())
    {
        delete existing;
        return nullptr;
    }
    auto* r = dynamic_cast<Row*> (existing);
    if (r == nullptr)
    {
        delete existing;
        r = new Row (*this);
    }
    // A reused row may have stood for another song, so everything that depends on the index is set
    // again.
    r->index = row;
    const auto& song = songs[(size_t) row];
    // A name being edited is left alone, otherwise a reload would wipe out what the user has
    // typed.
    if (! r->nameLabel.isBeingEdited() && r->nameLabel.getText() != song.name)
        r->nameLabel.setText (song.name, juce::dontSendNotification);
    const bool current = row == currentSong;
    r->nameLabel.setColour (juce::Label::textColourId, current ? CorradoLookAndFeel::accent : CorradoLookAndFeel::text);
    r->nameLabel.setFont (current ? look::font (13.5f, true) : look::font (13.5f, false));
    r->upButton.setEnabled (row > 0);
    r->downButton.setEnabled (row + 1 < (int) songs.size());
    r->repaint();
    return r;
}

void SongListPopup::resized()
{
    // At 540 by 310 the list gets 310 - 16 - 26 - 6 - 26 - 6 = 230 pixels in height, enough for
    // eight rows of 28.
    auto r = getLocalBounds().reduced (8);
    auto top = r.removeFromTop (26);
    songModeButton.setBounds (top.removeFromRight (96));
    titleArea = top;
    r.removeFromTop (6);
    auto bottom = r.removeFromBottom (26);
    addButton.setBounds (bottom.removeFromLeft (160));
    bottom.removeFromLeft (10);
    hintArea = bottom;
    r.removeFromBottom (6);
    list.setBounds (r);
}

void SongListPopup::paint (juce::Graphics& g)
{
    g.setColour (CorradoLookAndFeel::text);
    g.setFont (look::font (13.0f, true));
    g.drawText ("SONG LIST", titleArea, juce::Justification::centredLeft, false);

    g.setColour (CorradoLookAndFeel::textDim);
    g.setFont (look::font (11.0f, false));
    g.drawFittedText (songs.empty() ? "Choose a program, then Add Current Program."
                                    : "Click: play.  Double-click a name: rename.",
                      hintArea, juce::Justification::centredRight, 1, 0.8f);
}
