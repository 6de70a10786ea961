#pragma once

#include "processor/ProgramLocation.h"

#include <juce_core/juce_core.h>

#include <vector>

// Stand-in until the song list is built: the type and the reader the processor's
// timer needs, with an empty list.
struct Song
{
    juce::String name;
    ProgramLocation program;
    int transpose = 0;
};

namespace SongStore
{
inline std::vector<Song> load() { return {}; }
} // namespace SongStore
