// The song-list editor: one row per song, to play, rename, transpose, reorder or drop it.
#pragma once

#include "editor/popups/MenuContext.h"
#include "panel/UiSeams.h"
#include "processor/PluginProcessor.h"
#include "processor/SongStore.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <optional>
#include <vector>

// Works on the song-list file directly: every action re-reads the list, changes it and
// saves it at once, so the popup never holds an edit of its own. Polls every 250 ms so
// changes made elsewhere (program menu, step keys, another instance) show at once.
// Message thread only.
class SongListPopup : public juce::Component,
                      private juce::ListBoxModel,
                      private juce::Timer
{
public:
    // What the row buttons do, in their order on the row.
    enum Action
    {
        transposeDown = 0,
        transposeUp,
        moveUp,
        moveDown,
        takeOff
    };

    class Row : public juce::Component
    {
    public:
        explicit Row (SongListPopup& ownerPopup);

        void resized() override;
        void paint (juce::Graphics& g) override;
        void mouseUp (const juce::MouseEvent& e) override;

        SongListPopup* owner;
        int index = -1;
        juce::Label nameLabel;
        juce::TextButton minusButton, plusButton, upButton, downButton, removeButton;
        juce::Rectangle<int> programArea, transposeArea;
        // The song as it was when its name went into editing: the rename goes to that
        // song only.
        std::optional<Song> editedSong;
    };

    explicit SongListPopup (CorradoProcessor& processor);
    ~SongListPopup() override;

    // Re-reads the list, the program names and the current song, and shows them.
    void reload();
    // The 250 ms poll: reloads when the list, the current song or song mode changed.
    void tick();

    // Acts on song i (a row's buttons).
    void rowAction (int i, Action action);
    // Renames song i, which was `expected` when the edit began.
    void rename (int i, const Song& expected, const juce::String& text);
    // Plays song i (a click on its row).
    void play (int i);
    // Appends the program in use now after the current song.
    void addCurrent();

    void resized() override;
    void paint (juce::Graphics& g) override;

    CorradoProcessor& processor;
    std::vector<Song> songs;
    std::map<unsigned int, juce::String> programNames;
    int currentSong = -1;
    juce::ListBox list;
    juce::TextButton songModeButton { "Song Mode" };
    juce::TextButton addButton { "Add Current Program" };
    juce::Rectangle<int> titleArea, hintArea;
    // Where a song list that could not be written is told; the window hands its own down.
    UiSeams seams = UiSeams::framework();

private:
    int getNumRows() override;
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
    void timerCallback() override { tick(); }

    // The list as it is on disk, when song i there is still the one that was shown
    // (`shown`); otherwise the popup shows the new list and nothing is done.
    bool takeFreshList (int i, const Song& shown, std::vector<Song>& fresh);
    // Saves the list and points the processor's current song at `cur` (-1: none).
    void saveWithCurrent (const std::vector<Song>& list, int cur);
    void tellNotSaved (const NotSavedText& text);


    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongListPopup)
};

// Two songs are the same when name, program and transpose are.
bool sameSong (const Song& a, const Song& b);
