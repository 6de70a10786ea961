// A fresh home folder, and temporary folders, for the lifetime of a test.
#pragma once

#include <juce_core/juce_core.h>

namespace testsupport
{
// A fresh, empty folder that stands in as the user's home for the lifetime of the
// object: the user data folder and every per-user path derive from it. The previous
// HOME comes back, and the folder is deleted, on destruction.
class TempHome
{
public:
    TempHome();
    ~TempHome();

    const juce::File& folder() const { return root; }

    TempHome (const TempHome&) = delete;
    TempHome& operator= (const TempHome&) = delete;

private:
    juce::File root;
    juce::String previous;
    bool hadPrevious = false;
};

// A fresh, empty temporary folder, deleted on destruction.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();

    const juce::File& folder() const { return root; }
    juce::File file (const juce::String& relativePath) const { return root.getChildFile (relativePath); }

    TempFolder (const TempFolder&) = delete;
    TempFolder& operator= (const TempFolder&) = delete;

private:
    juce::File root;
};

// The names of what a folder holds (links not followed), sorted.
juce::StringArray namesIn (const juce::File& folder);

// Makes an empty file (its folder must exist); false when it could not be made.
bool makeEmptyFile (const juce::File& f);

// Sets a name's times (the link's own, for a link) `seconds` into the past, as a file left
// there that long ago has them.
bool setTimesInThePast (const juce::File& f, int seconds);
} // namespace testsupport
