// Small files for the sound-folder tests and the names of what a search found.
#pragma once

#include <juce_core/juce_core.h>

namespace foundfiles
{
inline juce::StringArray fileNames (const juce::Array<juce::File>& files)
{
    juce::StringArray names;
    for (const auto& f : files)
        names.add (f.getFileName());
    return names;
}

// A file of one byte, with its folders.
inline juce::File touch (const juce::File& f)
{
    f.getParentDirectory().createDirectory();
    f.replaceWithText ("x");
    return f;
}
} // namespace foundfiles
