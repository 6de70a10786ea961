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

// Runs `work` with the processor's lock held. A load asked for meanwhile is held at its
// "Loading ..." state, however fast the machine decodes: its loader takes the lock to hand
// over what it decoded, or its failure. The lock is recursive, so reads of the status in
// `work` take it too. Loads replaced in `work` must have handed over already (the loader
// being replaced is waited for, and it might be waiting for the lock).
template <typename Work>
void withLoadsHeld (CorradoProcessor& p, Work work)
{
    const juce::ScopedLock held (p.pathsLock);
    work();
}

inline void startLoad (CorradoProcessor& p, int slot, const juce::File& f)
{
    if (slot < 2)
        p.startPianoLoad (f, slot, false);
    else
        p.startSampleLoad (f, slot - 2, false);
}
} // namespace loadtest
