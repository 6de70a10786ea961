// The program menu: songs, the 512 program slots, bundle presets and the program actions;
// its handler; and stepping through programs or songs.
#pragma once

#include "editor/popups/MenuContext.h"
#include "editor/popups/ProgramMenuId.h"
#include "editor/popups/StoreMenu.h"
#include "ns4/BundlePresets.h"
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
    bool slotUnreadable = false; // the current slot's file does not read as a program
    juce::String presetSource;
    // The bundle presets found in the sound folders, by bundle.
    std::vector<bundlepresets::Bank> banks;
};

// Reads the slot names, the song list and the processor's program state, and the
// processor's listing of bundle presets, which is built again when the sound folders
// changed or it is older than 20 s (`now`: the millisecond counter).
ProgramMenuState readProgramMenuState (CorradoProcessor& processor, juce::uint32 now = juce::Time::getMillisecondCounter());

juce::PopupMenu buildProgramMenu (const ProgramMenuState& state);

// What the handler keeps from the moment the menu opened.
struct ProgramMenuCapture
{
    SlotNames names;
    ProgramLocation opened;
    // Every preset of every bank in menu order: preset n has the id programPresetFirst + n.
    std::vector<bundlepresets::Preset> presets;
};

ProgramMenuCapture captureProgramMenu (const ProgramMenuState& state);

// Acts on the chosen id (0: dismissed, nothing).
void handleProgramMenuResult (int id, const ProgramMenuCapture& capture, const MenuContext& context);

// The step keys: -1 previous, +1 next; through the song list in song mode, else through
// the program slots (empty ones included).
void stepProgram (CorradoProcessor& processor, int direction);

// Recalls a bundle preset as the current program, not stored and in no slot.
void recallPreset (const MenuContext& context, const bundlepresets::Preset& preset);

// "1   Ballad   (A:11, -3)": a song's line in the menu.
juce::String songItemText (int index, const Song& song);
