// The file a name leads to, links followed as the system follows them.
#pragma once

#include <juce_core/juce_core.h>

// A link's relative target is taken from the folder the link really lies in: "../" steps
// out of that folder, whatever the path that named the link ran through (a linked folder
// above it, say). The framework's own link lookup takes it against the path as written,
// which leads elsewhere once that path runs through a linked folder.
namespace physicalpath
{
// The path of what `name` leads to: every link followed, hop by hop, each from its real
// folder; for a name that leads to nothing yet, the real folder it would be made in and
// its last name. An empty File when the folder does not exist or cannot be looked at,
// and for a chain of links that does not end (a loop, or more hops than the system's
// own limit).
juce::File resolve (const juce::File& name);
} // namespace physicalpath
