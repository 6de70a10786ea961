// The scan of a drone-pad folder for one file per pitch class.
#pragma once

#include <juce_core/juce_core.h>

#include <array>

// A drone-pad folder holds one audio file per pitch class, named by its note
// (C.wav, C#.wav, Db.aif ...). The scan decides which file plays each class.
namespace palisade
{
// Note names by pitch class (0 = C), for the pad messages shown to the user.
extern const char* const sharpNames[12];
extern const char* const flatNames[12];

struct PadSetInfo
{
    juce::String folderName; // last path component of the scanned folder
    juce::String folderPath; // the folder's full path as given, existing or not
    std::array<juce::String, 12> files; // chosen file per pitch class; empty for none

    int getNumKeys() const;
    // "all 12 keys", "no pad files found" or "missing C#, F".
    juce::String describe() const;
};

// Never fails: a folder that is missing or not a directory gives no files.
// Runs on the message thread. Where a pitch class has several files, the first in the
// order of preference that this platform's readers open is chosen (their headers are
// read); a folder walk keeps out of special file systems and is bounded.
PadSetInfo scanPadSet (const juce::File& folder);

// The pitch class a pad file name stands for, or -1 when it names no pad.
// Exposed for the scan's tests; the extension is not looked at here.
int pitchClassOfName (const juce::String& fileNameWithoutExtension);
} // namespace palisade
