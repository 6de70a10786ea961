// Small files for the sound-folder tests and the names of what a search found.
#pragma once

#include <juce_core/juce_core.h>

#include <sys/time.h>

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

// Moves a path's time stamps far back, so that a walk of it is settled by the clock (a
// walk doubts what changed within the clock's coarsest tick before it) and a later change
// moves them.
inline void age (const juce::File& f)
{
    struct timeval times[2] {};
    times[0].tv_sec = times[1].tv_sec = 1000000000;
    ::utimes (f.getFullPathName().toRawUTF8(), times);
}

// Dates a path a day ahead, as a machine whose clock runs ahead leaves it.
inline bool dateInTheFuture (const juce::File& f)
{
    struct timeval times[2] {};
    times[0].tv_sec = times[1].tv_sec = (time_t) (juce::Time::currentTimeMillis() / 1000 + 86400);
    return ::utimes (f.getFullPathName().toRawUTF8(), times) == 0;
}
} // namespace foundfiles
