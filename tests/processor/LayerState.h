// Test reads of a sound slot's load status and loaded path.
#pragma once

#include "processor/PluginProcessor.h"

// Reads of a sound slot's load status and loaded path (slot 0, 1: piano A, B;
// 2 + n: synth layer n), under the processor's lock as the user interface reads them.
namespace loadtest
{
inline CorradoProcessor::Status statusOf (CorradoProcessor& p, int slot)
{
    const juce::ScopedLock sl (p.pathsLock);
    return slot < 2 ? p.pianoStatus[(size_t) slot] : p.sampleStatus[(size_t) (slot - 2)];
}

inline juce::String pathOf (CorradoProcessor& p, int slot)
{
    const juce::ScopedLock sl (p.pathsLock);
    return slot < 2 ? p.pianoPaths[slot] : p.samplePaths[slot - 2];
}

inline void startLoad (CorradoProcessor& p, int slot, const juce::File& f)
{
    if (slot < 2)
        p.startPianoLoad (f, slot, false);
    else
        p.startSampleLoad (f, slot - 2, false);
}
} // namespace loadtest
