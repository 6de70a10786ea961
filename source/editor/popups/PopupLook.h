// Colours, faces and shared texts of the popups: the skin's colours and the few fixed
// colours that belong to a single popup.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace popuplook
{
// The current skin's colours, read at each paint so a skin change shows on the next one.
juce::Colour accent();
juce::Colour text();
juce::Colour textDim();
juce::Colour panelEdge();

// The song list's own colours.
inline constexpr juce::uint32 songListBackground = 0xff0b0c0f;
inline constexpr juce::uint32 songTransposed = 0xffffb347; // a song played away from its key

// Faces; heights in pixels.
juce::Font plain (float height);
juce::Font bold (float height);

// A path as the user reads it: the home folder shown as "~".
juce::String homeAsTilde (const juce::String& fullPath);

// The version this build carries ("0.31.1").
juce::String version();
} // namespace popuplook
