// Storing and renaming programs: the store items, their handler and the name entry.
#pragma once

#include "editor/popups/MenuContext.h"
#include "editor/popups/ProgramMenuId.h"
#include "processor/ProgramLocation.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

// Flat slot index -> stored program name, as the program store lists them.
using SlotNames = std::map<unsigned int, juce::String>;

// Appends "Store to <slot>", the "Store As..." tree and "Rename..." for location L.
void addStoreItems (ProgramLocation location, juce::PopupMenu& menu, const SlotNames& names);

// The store menu on its own: the three store items for the current location.
juce::PopupMenu buildStoreMenu (ProgramLocation location, const SlotNames& names);

// Acts on a store item (20001, 20002, 30001..30512) and says whether the id was one.
bool handleStoreResult (int id, const SlotNames& names, const MenuContext& context);

// Stores the current program at the location under the name as typed; tells the user
// when the file could not be written. Returns whether it was stored.
bool storeProgramAt (const MenuContext& context, ProgramLocation location, const juce::String& name);

// Renames the program that was current at `slot` when the name box opened (`wasStored`:
// whether it was stored then): its file gets the name, and the name shown changes only
// while that slot is still the current one. A file that cannot be written is told and
// keeps the old name shown.
void renameProgramAt (const MenuContext& context, ProgramLocation slot, bool wasStored, const juce::String& text);
