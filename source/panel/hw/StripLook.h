// The look shared by the strips under the keyboard: their colours, font, framed keys and LEDs.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace hw::strip
{
inline const juce::Colour lit { 0xffff4a3au };      // LEDs, the pressed panic key
inline const juce::Colour amber { 0xffffb347u };    // a chosen key, the cut bars, a transpose away from 0
inline const juce::Colour face { 0xff26282du };     // key faces
inline const juce::Colour faceHi { 0xff31343au };   // key faces under the mouse
inline const juce::Colour edge { 0xff050607u };     // key frames
inline const juce::Colour ink { 0xffc9cbd1u };      // labels
inline const juce::Colour dim { 0xff5d6067u };      // labels of keys that have nothing to play
inline const juce::Colour onAmber { 0xff1a1206u };  // labels on amber faces
inline const juce::Colour learning { 0xffffd36bu }; // the learn status line
inline const juce::Colour meter { 0xff86ff3cu };    // the drone level meter

// The strips' face at a height in pixels, bold unless asked otherwise.
juce::Font font (float height, bool bold = true);

// A key: its frame filled in the edge colour with the given corner, and the face one
// pixel inside it with a corner half a pixel smaller.
void drawKey (juce::Graphics& g, juce::Rectangle<float> frame, float corner, juce::Colour faceColour);

// A 6 px LED on a centre, with a 13 px glow of that alpha first when glowAlpha > 0.
void drawLed (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour, float glowAlpha);

// The key rectangle a strip paints for a component-pixel area: moved by half a pixel
// onto the pixel grid and one pixel smaller, never negative.
juce::Rectangle<float> keyFrame (juce::Rectangle<int> area);
} // namespace hw::strip
