// The per-user settings file and its keys.
#pragma once

#include "engines/pads/PadSettings.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <vector>

// The per-user settings file "Tavolin.settings" in the user folder: MIDI-learn map,
// sound folders, drone-pad folder and settings, favourites, skin, lit keys.
// Every plug-in instance of a process shares one file object; every writer re-reads
// the file, changes only its own keys and saves at once, so instances in this or
// another process never undo each other's changes. Message thread only.
namespace tvlsettings
{
juce::PropertiesFile::Options options();

// "Tavolin.settings" in the user folder.
juce::File file();

// The settings file shared by every instance in this process, opened on first use at
// the explicit path above. A file that exists but does not parse is kept as a backup
// copy ("Tavolin.settings.unreadable") before anything writes over it.
std::shared_ptr<juce::PropertiesFile> shared();

// Re-reads the file, lets `change` set its own keys, and saves at once.
// Returns the result of the save.
bool update (juce::PropertiesFile& settings, const std::function<void (juce::PropertiesFile&)>& change);

// Drone-pad settings ("padFolder", "padKey", "padVolume", "padLowCut", "padHighCut"),
// clamped to their ranges as they are read.
using PadSettings = palisade::PadSettings;
PadSettings readPadSettings (const juce::PropertiesFile& settings);

// Writes folder, key and volume; the cuts only when they are away from their
// defaults or their key already exists. Returns the result of the save.
bool writePadSettings (juce::PropertiesFile& settings, const PadSettings& pads);

// "favourites": one key per line ("piano:<name>" or "sample:<name>"), blank lines dropped.
juce::StringArray favourites (const juce::PropertiesFile& settings);

// Adds the key when absent, else removes every entry equal to it; removes the
// settings key when the list becomes empty. Nothing for an empty key.
void toggleFavourite (juce::PropertiesFile& settings, const juce::String& key);

// "skin" 0..2, clamped.
int skin (const juce::PropertiesFile& settings);
void setSkin (juce::PropertiesFile& settings, int skinIndex);

// "litKeys", default true.
bool litKeys (const juce::PropertiesFile& settings);
// Flips "litKeys" and returns the value read back.
bool toggleLitKeys (juce::PropertiesFile& settings);

// One learned controller of the "midiMap" value.
struct MidiMapEntry
{
    int channel = 0;    // 0..15, as in the status byte
    int controller = 0; // 0..119
    juce::String paramId;
    bool button = false;
};

// Entries of a "midiMap" text: "channel:controller:id:button" joined by ';'. Entries
// without exactly four fields, with a channel outside 0..15, a controller outside
// 0..119 or an id for which `isParameter` says no are skipped.
std::vector<MidiMapEntry> parseMidiMap (const juce::String& text,
                                        const std::function<bool (const juce::String&)>& isParameter);
juce::String formatMidiMap (const std::vector<MidiMapEntry>& entries);
} // namespace tvlsettings
