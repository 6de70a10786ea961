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

// The window's sans-serif face ("Helvetica Neue" where it is installed; else Nimbus Sans,
// with Nimbus Sans Narrow Bold for the condensed cut; DejaVu Sans where neither is).
// Height in pixels.
juce::Font sans (Sans style, float height);
// The font itself when its face draws every sign of the text; otherwise the same size,
// cut and width in DejaVu Sans, which has them all (Nimbus lacks the drawbars' thirds and
// the keys' triangles). For painters of texts that may hold such signs.
juce::Font covering (const juce::Font& font, const juce::String& text);
// The displays' fixed-pitch face ("Menlo" where installed; DejaVu Sans Mono elsewhere).
juce::Font mono (bool bold, float height);

// The typeface name each call resolves to on this machine (for tests and the snapshots).
juce::String sansName (Sans style);
juce::String monoName();
} // namespace fonts
