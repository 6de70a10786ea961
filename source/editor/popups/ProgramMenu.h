// The program menu: songs, the 512 program slots, bundle presets and the program actions;
// its handler; and stepping through programs or songs.
#pragma once

#include "editor/popups/MenuContext.h"
#include "editor/popups/ProgramMenuId.h"
#include "editor/popups/StoreMenu.h"
#include "processor/PluginProcessor.h"
#include "processor/SongStore.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// What the menu shows, read when it opens (the window keeps none of it between openings).
struct ProgramMenuState
{
    SlotNames names;
    std::vector<Song> songs;
    int currentSong = -1;
    ProgramLocation location;
    bool songMode = false;
    bool programStored = false;
    juce::String presetSource;
};

// Reads the slot names, the song list and the processor's program state.
ProgramMenuState readProgramMenuState (CorradoProcessor& processor);

juce::PopupMenu buildProgramMenu (const ProgramMenuState& state);

// What the handler keeps from the moment the menu opened.
struct ProgramMenuCapture
{
    SlotNames names;
    ProgramLocation opened;
};

ProgramMenuCapture captureProgramMenu (const ProgramMenuState& state);

// Acts on the chosen id (0: dismissed, nothing).
void handleProgramMenuResult (int id, const ProgramMenuCapture& capture, const MenuContext& context);

// The step keys: -1 previous, +1 next; through the song list in song mode, else through
// the program slots (empty ones included).
void stepProgram (CorradoProcessor& processor, int direction);

// "1   Ballad   (A:11, -3)": a song's line in the menu.
juce::String songItemText (int index, const Song& song);
