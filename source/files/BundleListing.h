// The NS4 programs that lie in the Nord bundles of the sound folders, listed by bundle.
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The listing reads only folder listings and bundle directories (bundles::entries); it
// opens no program data. Loading one of its programs is the NS4 import's
// (ns4/BundlePresets.h). Message thread.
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
} // namespace bundlepresets
