// The panel's pure pieces: cache policy, grain tile, display texts, paging, split and LED rules.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/ProgramLocation.h"

#include <array>
#include <atomic>

class CorradoProcessor;

namespace vavovpanel::detail
{
// The device scale the static layer is drawn at: the physical scale held to 0.25..4.
float cacheScaleFor (float physicalScale);
// Whether a cache drawn at cachedScale must be drawn again at scale (both held already):
// when it is empty or the scale moved by more than 0.01.
bool cacheIsStale (const juce::Image& cache, float cachedScale, float scale);
// The cabinet's grain: a 256 x 256 tile of faint white and black specks, the same on
// every call.
juce::Image makeGrainTile();

// The displays' fixed-pitch face; the size held to 0.1..10000.
juce::Font oledFont (float size, bool bold);
// The faint reflection over a display's window.
void drawGlass (juce::Graphics& g, juce::Rectangle<float> r);

// "C4" for 60, "C#4" for 61.
juce::String noteName (int key);
// The tempo as the display shows it: the nearest whole number, halves to the even one.
juce::String tempoNumber (double bpm);
// The effect set the effect controls edit: 0 global, 1 organ, 2..3 piano A..B, 4..6 synth A..C.
int editedSet (int fxFocus, int pianoLayer, int synthLayer);
// "EDITING SYNTH B".
juce::String editingText (int set);
// "S03" for index 2.
juce::String songTag (int songIndex);
// The header's name: the song's, else the program's ("(empty)" for an unstored slot
// without a name, or the name of a file that does not read when the slot holds one),
// then "*" while the program is edited.
juce::String headerName (bool hasSong, const juce::String& songName, const juce::String& programName, bool stored,
                         bool edited, bool unreadable = false);
// "SONG 9-16" in song mode with a list, else "PAGE B:3".
juce::String pageCaptionText (bool songList, int songPage, int bank, int page);

// Where the program keys stand: the bank and page of programs, the page of songs.
struct Paging
{
    int bank = 0, page = 0, songPage = 0;
    bool operator== (const Paging&) const = default;
};
// A page key: songCount > 0 (song mode with a list) moves through the pages of eight
// songs, wrapping; otherwise a plain click moves a page (across banks), a secondary one
// a bank, both wrapping.
Paging steppedPage (Paging at, int direction, bool secondary, int songCount);
// The song page held inside the list (0 for none).
int clampedSongPage (int songPage, int songCount);
// The split point after an arrow: from the nearest key, one key or (secondary) an
// octave, held to 36..96.
int steppedSplit (float split, int direction, bool secondary);

// LED states (0 off, 1 lit, 2 blinking).
int slotLed (bool songList, int songPage, int songIndex, ProgramLocation current, int bank, int page, int slot);
int morphLed (int editSource, int targetCount, int source);

// One parameter of whichever layer or effect set has the focus, looked up again only when
// the focus moves, so that reading it builds no id. An id the tree lacks reads 0.
// Message thread.
class FocusedValue
{
public:
    FocusedValue (const CorradoProcessor& processor, const juce::String& baseId);

    float get();

private:
    const CorradoProcessor& processor;
    juce::String baseId;
    std::array<int, 4> focus { -1, -1, -1, -1 }; // the three focused layers and the effect focus
    const std::atomic<float>* value = nullptr;
};

// The menu of a morph key's secondary click (1: clear this source, 2: clear all), each
// item enabled only when there is something to clear; and what its result does.
juce::PopupMenu morphMenu (int source, const int (&counts)[3]);
void handleMorphMenuResult (CorradoProcessor& processor, int source, int result);
} // namespace vavovpanel::detail
