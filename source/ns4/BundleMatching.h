// Matching the sound names of NS4 programs to bundle entries and user files.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// Name matching and entry reading shared by the bundle sound resolution and the
// bundle preset loading. Pure functions but for readEntry, which reads the bundle.
namespace bundlepresets
{
// The bytes of one bundle entry ("<bundle>/<entry>"); empty when it cannot be mapped.
std::vector<std::uint8_t> readEntry (const juce::File& bundle, const juce::String& entry);

// A piano path ends in ".npno"; a sample path's extension starts with "nsmp" (case ignored).
bool isKind (const juce::String& path, bool piano);

// Lower case, runs of spaces folded to one, none at either end.
juce::String tidy (const juce::String& text);

// The tidied file name without its extension; without keepVersion a trailing word of
// digits and dots (with at least one dot) is dropped, unless it is the only word.
juce::String soundName (const juce::String& path, bool keepVersion);

// How well a path fits a sound name: 3 same name, 2 same bare name, 1 the name and
// more words, 0 no fit.
int nameFit (const juce::String& path, const juce::String& wanted);
} // namespace bundlepresets
