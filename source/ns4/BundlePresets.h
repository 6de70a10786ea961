// NS4 programs inside Nord bundles: sound resolution and loading.
#pragma once

#include <juce_core/juce_core.h>

#include "files/BundleListing.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// NS4 programs inside the Nord bundles of the sound folders (as files/BundleListing.h
// lists them): working out which bundle entry holds each piano and sample they play,
// and loading one as a program of this instrument. Message thread.
namespace bundlepresets
{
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
