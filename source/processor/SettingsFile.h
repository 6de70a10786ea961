// The per-user settings file and its keys.
#pragma once

#include "engines/pads/PadSettings.h"
#include "processor/UnreadableFiles.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The per-user settings file "Tavolin.settings" in the user folder: MIDI-learn map,
// sound folders, drone-pad folder and settings, favourites, skin, lit keys.
// Every plug-in instance of a process shares one file object; every writer changes only
// its own keys and hands the save over at once, so instances in this or another process
// never undo each other's changes.
namespace tvlsettings
{
juce::PropertiesFile::Options options();

// "Tavolin.settings" in the user folder.
juce::File file();

// The settings file in the framework's XML properties form ("PROPERTIES" with one
// "VALUE" per key, "name" and "val"), read through the guarded XML reader and written
// through a save that either replaces the file whole or leaves it alone.
//
// One writer. The file is read once as the object is made, on the thread that makes it;
// from then on every re-read and every save of it is made by this object's writer thread,
// fed by a queue: reload(), save() and every change of a key only hand over what is to be
// done and return at once, whatever the disk or another process does. The keys may be read
// and changed from any thread; a re-read or a save changes them only between two calls.
// A failed save is told to the Listeners, on the message thread, and nowhere else: the
// change is still held and goes out with the next save. A change goes out after
// `millisecondsBeforeSaving` (the options) by itself, or with the next save asked for.
//
// A save re-reads the file under a lock that every process saving a file in its folder
// takes, so that keys another process saved meanwhile are kept, and writes it only when
// the file is still the version it re-read (inode, size, and times of the last write and
// change to the nanosecond, in a folder that still has its name); otherwise it reads it
// again and saves anew, but only the file its first try's name led to (a link put in the
// name meanwhile is not followed). While another process holds that lock, the writer tries
// it again, by itself, until it frees; a save that goes ahead without it (quitting) takes
// the name only by a swap of the two names, and is not done where the file system has none.
// A re-read takes every key as the file holds it now, except those this object changed
// itself and has not saved yet: a key that another process removed is gone here
// too, and a later save of this object does not bring it back. A list of entries
// ("favourites", "soundFolders") merges per entry: entries this object added or removed
// since it last read stay so, every other entry is the file's; an empty list is no list.
// A file that is there but cannot be read leaves what this object knew as it was (a first
// read of it is an empty set of keys), and what it last read stays the measure of its own
// changes, so a good file another writer saves next is taken as that writer's; the damaged
// one is first copied to "Tavolin.settings.unreadable" (once: a copy of the same bytes is
// not made again), and a save writes every key this object knows over it only once such a
// copy is kept. A FIFO, a device or a folder in its place is never opened nor written.
//
// When the object goes with something still to write, it holds the thread that deletes it
// at most kHandOverMs, and no longer once the writer finds the lock held elsewhere: what
// the writer has not written by then it writes on its own, however long another process
// holds the lock, and a new object on the same file takes the
// writer and its keys back. Such a writer is joined when the module unloads (at the
// latest, after quitWaitMs for the lock and one save without it).
class SettingsFile : public juce::PropertySet
{
public:
    // `kind` names the file in what the window is told of it when it cannot be read.
    SettingsFile (const juce::File& file, const juce::PropertiesFile::Options& options,
                  unreadablefiles::Kind kind = unreadablefiles::Kind::settings);
    ~SettingsFile() override;

    const juce::File& getFile() const noexcept { return file; }

    // Hands a re-read of the file to the writer.
    void reload();
    // Hands a save to the writer: the file is re-read and written with every key this
    // object changed, now and until the writer gets to it.
    void save();
    void saveIfNeeded();
    // True while a change of this object is not yet in the file.
    bool needsToBeSaved() const;
    // True while the writer has something handed to it to do (a save waiting for another
    // process's lock included).
    bool isSaving() const;

    // Waits up to `waitMs` until the writer has done what was handed to it, and returns
    // whether it has (tests, benchmarks).
    bool waitForWriter (int waitMs = kHangMs);

    // What quitting does: hands over a save of what is still unwritten, waits up to
    // `waitMs` for it, then has it written even while another process still holds the lock
    // (without that lock, the file swapped in place only while it is still the version
    // re-read). True when nothing is left unwritten.
    static constexpr int quitWaitMs = 2000;
    bool flush (int waitMs = quitWaitMs);

    // The longest a deletion waits for the writer.
    static constexpr int kHandOverMs = 90; // within the 100 ms a deletion may hold the thread
    // A bound that only a hang reaches.
    static constexpr int kHangMs = 10 * 60 * 1000;

    // Told on the message thread when a save could not write the file. The change is still
    // held and goes out with the next save.
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void settingsNotSaved (const juce::File& file) = 0;
    };
    // Message thread.
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // The one writer of a file (SettingsFile.cpp).
    struct Writer;

protected:
    // Inside the lock of the keys, on the thread that changed one.
    void propertyChanged() override;

private:
    friend struct Writer;

    const juce::File file;
    const juce::PropertiesFile::Options options;
    // The keys as the file held them when this object last read or wrote it, so that a
    // re-read can tell this object's own changes from other writers'. getLock(); written
    // by the writer thread (and by the first read).
    juce::StringPairArray baseline;
    bool needsWriting = false; // getLock()
    std::shared_ptr<Writer> writer;

    JUCE_DECLARE_NON_COPYABLE (SettingsFile)
};

// The settings file shared by every instance in this process, opened on first use at
// the explicit path above.
std::shared_ptr<SettingsFile> shared();

// Waits up to `waitMs` until every writer whose object went with something unwritten has
// written it (or found it cannot) and ended its thread (tests: what a deletion left behind
// is done).
bool waitForLeftWriters (int waitMs = SettingsFile::kHangMs);

// Re-reads the file, lets `change` set its own keys, and saves at once (for the settings
// file: hands both over to its writer).
template <typename Settings>
void update (Settings& settings, const std::function<void (juce::PropertySet&)>& change)
{
    settings.reload();
    change (settings);
    settings.save();
}

// Numbers of the settings file: a value that is not a number, or one outside what the
// type can hold, counts as absent.
std::optional<int> intValue (const juce::PropertySet& settings, const juce::String& key);
std::optional<double> doubleValue (const juce::PropertySet& settings, const juce::String& key);

// Drone-pad settings ("padFolder", "padKey", "padVolume", "padLowCut", "padHighCut"),
// clamped to their ranges as they are read.
using PadSettings = palisade::PadSettings;
PadSettings readPadSettings (const juce::PropertySet& settings);

// Sets folder, key and volume; the cuts only when they are away from their defaults or
// their key already exists.
void applyPadSettings (juce::PropertySet& settings, const PadSettings& pads);

// Writes the pad settings (re-read, set, save).
template <typename Settings>
void writePadSettings (Settings& settings, const PadSettings& pads)
{
    update (settings, [&pads] (juce::PropertySet& s) { applyPadSettings (s, pads); });
}

// "favourites": one key per line ("piano:<name>" or "sample:<name>"), blank lines dropped.
juce::StringArray favourites (const juce::PropertySet& settings);

// Adds the key when absent (on), or removes every entry equal to it (off); removes the
// settings key when the list becomes empty.
void starFavourite (juce::PropertySet& settings, const juce::String& key, bool on);

// starFavourite, to the state the key is not in now.
void flipFavourite (juce::PropertySet& settings, const juce::String& key);

// flipFavourite, re-read and saved. Nothing for an empty key.
template <typename Settings>
void toggleFavourite (Settings& settings, const juce::String& key)
{
    if (key.isNotEmpty())
        update (settings, [&key] (juce::PropertySet& s) { flipFavourite (s, key); });
}

// "skin" 0..2, clamped.
int skin (const juce::PropertySet& settings);

template <typename Settings>
void setSkin (Settings& settings, int skinIndex)
{
    update (settings, [skinIndex] (juce::PropertySet& s) { s.setValue ("skin", skinIndex); });
}

// "litKeys", default true.
bool litKeys (const juce::PropertySet& settings);

// Flips "litKeys" and returns the value read back.
template <typename Settings>
bool toggleLitKeys (Settings& settings)
{
    const bool was = litKeys (settings);
    update (settings, [was] (juce::PropertySet& s) { s.setValue ("litKeys", ! was); });
    return litKeys (settings);
}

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
// 0..119 (or either not a number) or an id for which `isParameter` says no are skipped.
std::vector<MidiMapEntry> parseMidiMap (const juce::String& text,
                                        const std::function<bool (const juce::String&)>& isParameter);
juce::String formatMidiMap (const std::vector<MidiMapEntry>& entries);
} // namespace tvlsettings
