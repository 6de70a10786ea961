// The fixed colours of single popups, and the texts several popups and menus share.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace popuplook
{
// The song list's own colours.
inline constexpr juce::uint32 songListBackground = 0xff0b0c0f;
inline constexpr juce::uint32 songTransposed = 0xffffb347; // a song played away from its key

// A path as the user reads it: the home folder shown as "~".
juce::String homeAsTilde (const juce::String& fullPath);

// The version this build carries ("0.31.1").
juce::String version();
} // namespace popuplook
