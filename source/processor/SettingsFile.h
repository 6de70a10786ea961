// The per-user settings file and its keys.
#pragma once

#include "engines/pads/PadSettings.h"
#include "processor/UnreadableFiles.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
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

// The settings file in the framework's XML properties form ("PROPERTIES" with one
// "VALUE" per key, "name" and "val"), read through the guarded XML reader and written
// through a save that either replaces the file whole or leaves it alone.
//
// A re-read takes every key as the file holds it now, except those this object changed
// itself and has not saved yet: a key that another process removed is gone here too,
// and a later save of this object does not bring it back. A list of entries
// ("favourites", "soundFolders") merges per entry: entries this object added or removed
// since it last read stay so, every other entry is the file's. A file that is there but
// cannot be read leaves what this object knew as it was (a first read of it is an empty
// set of keys); it is first copied to "Tavolin.settings.unreadable" (once: a copy of the
// same bytes is not made again), and a save writes every key this object knows over it
// only once such a copy is kept. A FIFO, a device or a folder in its place is never
// opened nor written.
//
// Saves never hold the calling thread waiting for another process: while another process
// holds the lock of the file's folder, a save is handed to this file's writer thread,
// which writes it (with every change made meanwhile) as soon as the lock frees. Every
// save of this object, on either thread, is made by one writer at a time.
class SettingsFile : public juce::PropertySet, private juce::Timer
{
public:
    // `kind` names the file in what the window is told of it when it cannot be read.
    SettingsFile (const juce::File& file, const juce::PropertiesFile::Options& options,
                  unreadablefiles::Kind kind = unreadablefiles::Kind::settings);
    // Writes what is still waiting (flush with its bounded wait).
    ~SettingsFile() override;

    const juce::File& getFile() const noexcept { return file; }

    // True when the file was read, or is absent.
    bool reload();
    // Re-reads the file (as reload does) and writes it, both under a lock that every
    // process saving a file in its folder takes, so that keys another process saved
    // meanwhile are kept. When another process holds that lock, the save is queued for
    // the writer thread and this returns true at once; a queued save that later fails is
    // told to the listeners. False when the file could not be written whole (it is then
    // left as it was, and the change stays to be written by the next save).
    bool save();
    bool saveIfNeeded();
    bool needsToBeSaved() const;
    // True while a save waits for another process to let go of the lock.
    bool isSaveQueued() const;

    // What quitting does: waits up to `waitMs` for a queued save, then writes what this
    // object holds, without the lock if another process still holds it (as saves did
    // before there was a lock). True when nothing is left unwritten. Message thread.
    static constexpr int quitWaitMs = 2000;
    bool flush (int waitMs = quitWaitMs);

    // Told on the message thread when a save that no caller waits on (a queued one, the
    // delayed one after a change) could not write the file. The change is still held and
    // goes out with the next save.
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void settingsNotSaved (SettingsFile&) = 0;
    };
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

protected:
    void propertyChanged() override;

private:
    enum class Outcome { written, failed, busy };
    struct Shared;

    void timerCallback() override;
    bool reloadHoldingWriter();
    Outcome write (bool evenWhenBusy);
    void queue();
    void runWriter();
    void tellNotSaved();

    const juce::File file;
    const juce::PropertiesFile::Options options;
    const unreadablefiles::Kind kind;
    // The keys as the file held them when this object last read or wrote it, so that a
    // re-read can tell this object's own changes from other writers'. getLock().
    juce::StringPairArray baseline;
    bool needsWriting = false; // guarded by getLock()

    // Held by whichever thread re-reads or writes the file, so that this process has one
    // writer of it. Never held while waiting for another process.
    std::mutex writer;
    // The writer thread's queue: one save waiting for the lock stands for every change
    // made until it is written.
    mutable std::mutex queueLock;
    std::condition_variable queueChanged;
    bool queued = false;   // queueLock
    bool stopping = false; // queueLock
    std::thread writerThread; // started with the first queued save
    // The listeners, shared with calls on their way to the message thread.
    std::shared_ptr<Shared> notifier;

    JUCE_DECLARE_NON_COPYABLE (SettingsFile)
};

// Runs `hook` in every save just after its re-read, while the save holds the lock, for
// the lifetime of the object (tests only: what another program does to the file or its
// folder at that moment).
class ScopedAfterReRead
{
public:
    explicit ScopedAfterReRead (std::function<void()> hook);
    ~ScopedAfterReRead();

    ScopedAfterReRead (const ScopedAfterReRead&) = delete;
    ScopedAfterReRead& operator= (const ScopedAfterReRead&) = delete;

private:
    std::function<void()> previous;
};

// The settings file shared by every instance in this process, opened on first use at
// the explicit path above.
std::shared_ptr<SettingsFile> shared();

// Re-reads the file, lets `change` set its own keys, and saves at once.
// Returns the result of the save.
template <typename Settings>
bool update (Settings& settings, const std::function<void (juce::PropertySet&)>& change)
{
    settings.reload();
    change (settings);
    return settings.save();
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

// Writes the pad settings (re-read, set, save). Returns the result of the save.
template <typename Settings>
bool writePadSettings (Settings& settings, const PadSettings& pads)
{
    return update (settings, [&pads] (juce::PropertySet& s) { applyPadSettings (s, pads); });
}

// "favourites": one key per line ("piano:<name>" or "sample:<name>"), blank lines dropped.
juce::StringArray favourites (const juce::PropertySet& settings);

// Adds the key when absent (on), or removes every entry equal to it (off); removes the
// settings key when the list becomes empty.
void starFavourite (juce::PropertySet& settings, const juce::String& key, bool on);

// starFavourite, to the state the key is not in now.
void flipFavourite (juce::PropertySet& settings, const juce::String& key);

// flipFavourite, re-read and saved. Nothing for an empty key (true). The save's result.
template <typename Settings>
bool toggleFavourite (Settings& settings, const juce::String& key)
{
    if (key.isEmpty())
        return true;
    return update (settings, [&key] (juce::PropertySet& s) { flipFavourite (s, key); });
}

// "skin" 0..2, clamped.
int skin (const juce::PropertySet& settings);

// The save's result.
template <typename Settings>
bool setSkin (Settings& settings, int skinIndex)
{
    return update (settings, [skinIndex] (juce::PropertySet& s) { s.setValue ("skin", skinIndex); });
}

// "litKeys", default true.
bool litKeys (const juce::PropertySet& settings);

// Flips "litKeys" and returns the value read back; `saved`, when given, receives the
// result of the save.
template <typename Settings>
bool toggleLitKeys (Settings& settings, bool* saved = nullptr)
{
    const bool was = litKeys (settings);
    const bool ok = update (settings, [was] (juce::PropertySet& s) { s.setValue ("litKeys", ! was); });
    if (saved != nullptr)
        *saved = ok;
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
