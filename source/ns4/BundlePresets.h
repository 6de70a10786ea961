// NS4 programs inside Nord bundles: listing, sound resolution and loading.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// NS4 programs inside the Nord bundles of the sound folders: listing them by bundle,
// working out which bundle entry holds each piano and sample they play, and loading
// one as a program of this instrument. Message thread.
namespace bundlepresets
{
// One ".ns4p" entry of a bundle.
struct Preset
{
    juce::String bundle; // full path of the bundle file
    juce::String entry;  // the entry's name inside the bundle, "/"-separated
    juce::String name;   // display name: the entry's file name without its extension, trimmed
    juce::String folder; // the folder holding the entry inside the bundle (the whole entry at the root)
};

// The programs of one bundle, sorted by folder, then name (natural order, case ignored).
struct Bank
{
    juce::String bundle;          // full path of the bundle file
    juce::String name;            // file name without extension, "_" shown as " "
    std::vector<Preset> presets;  // never empty in a listing
};

// The banks of every bundle reachable from the folders (folders searched recursively,
// a listed bundle file taken itself), each bundle once, sorted by name. Built afresh
// on every call.
std::vector<Bank> find (const juce::Array<juce::File>& folders);

// The cached listing that the program menu keeps in the processor's presetBanks,
// presetBanksKey and presetBanksTime: rebuilt when the folder list differs from the
// one it was built for or it is 20001 ms old or more (millisecond counter, wrap-safe).
const std::vector<Bank>& cachedFind (std::vector<Bank>& banks, juce::String& key, int& time,
                                     const juce::Array<juce::File>& folders,
                                     juce::uint32 now = juce::Time::getMillisecondCounter());

// Which bundle entry holds each NS4 piano and sample id that the bundle's programs play.
struct Resolved
{
    std::int64_t size = -1;    // the bundle's size when resolved; 0 when it could not be examined
    std::int64_t modified = 0; // its modification time in ms since 1970; 0 when unknown
    std::map<std::uint32_t, juce::String> pianos;  // NS4 piano id -> entry name
    std::map<std::uint32_t, juce::String> samples; // NS4 sample id -> entry name
};

// Reads the bundle's directory, its "meta.xml" and every program; never fails (an
// unusable bundle gives empty maps). Takes no lock.
Resolved resolve (const juce::File& bundle);

// resolve through a process-wide cache by path, reused while the bundle keeps its size
// and modification time.
Resolved cachedResolve (const juce::File& bundle);

// One bundle program as a program of this instrument.
struct Loaded
{
    std::unique_ptr<juce::XmlElement> program; // null when the entry cannot be read or translated
    juce::StringArray notes;                   // what the translation did not carry over
    juce::StringArray missing;                 // one line per played sound found nowhere
};

// Reads and translates the preset's entry and names the file of every piano and sample
// it plays: from its bundle, else the best-named of the user's files (lists as the
// sound-folder search gives them), else a line in missing.
Loaded load (const Preset& preset, const juce::Array<juce::File>& pianos, const juce::Array<juce::File>& samples);
} // namespace bundlepresets
