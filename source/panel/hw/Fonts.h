// The window's typefaces: the faces the designs name, or the installed ones that stand in.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace fonts
{
enum class Sans
{
    Regular,
    Bold,
    CondensedBold
};

// The window's sans-serif face ("Helvetica Neue" where it is installed; DejaVu Sans and
// DejaVu Sans Condensed Bold elsewhere). Height in pixels.
juce::Font sans (Sans style, float height);
// The displays' fixed-pitch face ("Menlo" where installed; DejaVu Sans Mono elsewhere).
juce::Font mono (bool bold, float height);

// The typeface name each call resolves to on this machine (for tests and the snapshots).
juce::String sansName (Sans style);
juce::String monoName();
} // namespace fonts
