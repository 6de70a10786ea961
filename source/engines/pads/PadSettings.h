// What the drone-pad player keeps between sessions: its folder, key, volume and cuts.
#pragma once

#include <juce_core/juce_core.h>

namespace palisade
{
// The player's stored settings, as the settings file holds them (the file's reader
// clamps them to these ranges).
struct PadSettings
{
    juce::String folder;        // empty for none
    int key = 0;                // 0..11 (0 = C)
    double volumeDb = -6.0;     // -60..6
    double lowCutHz = 20.0;     // 20..1000; 20 is off
    double highCutHz = 20000.0; // 500..20000; 20000 is off
};
} // namespace palisade
