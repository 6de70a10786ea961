// The colours of the front panel's own drawing: displays, bezels, glass, bottom strip, focus LEDs.
#pragma once

#include <juce_graphics/juce_graphics.h>

// The widget colours come from the hw palette; these are the panel's own.
namespace vavovlook
{
inline const juce::Colour fxFocusLed { 0xffffd23au };     // the FX FOCUS LEDs
inline const juce::Colour bubbleBackground { 0xf0101114u }; // value pop-ups of knobs and faders
inline const juce::Colour bubbleOutline { 0x4cffffffu };
inline const juce::Colour bubbleText { 0xffffffffu };
inline const juce::Colour skinCaption { 0xff9a9ca3u };    // "SKIN" in the bottom strip
inline const juce::Colour bezelTop { 0xff050607u };       // display and screen bezels
inline const juce::Colour bezelBottom { 0xff1d2025u };
inline const juce::Colour displayGlass { 0xff030405u };   // the displays' black window
inline const juce::Colour stripTop { 0xff1c1d21u };       // the bottom strip
inline const juce::Colour stripBottom { 0xff0e0f11u };
} // namespace vavovlook
