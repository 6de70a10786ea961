// The hardware look's palette, legend font and the drawing of LEDs and rubber key faces.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace hw
{
// The front panel's colours (ARGB).
inline const juce::Colour cabinet { 0xffc8161eu };
inline const juce::Colour cabinetDark { 0xff98101au };
inline const juce::Colour plate { 0xff2f3a4cu };
inline const juce::Colour plateLow { 0xff283243u };
inline const juce::Colour plateEdge { 0xff1b222du };
inline const juce::Colour outline { 0xff97a5bau };
inline const juce::Colour headerTop { 0xffdadde2u };
inline const juce::Colour headerLow { 0xffb4b9c2u };
inline const juce::Colour sub { 0xffc5cad2u };
inline const juce::Colour subLow { 0xffadb3bdu };
inline const juce::Colour printLight { 0xfff2f4f7u }; // legends on dark plates
inline const juce::Colour printDark { 0xff14171cu };  // legends on light plates
inline const juce::Colour ledRed { 0xffff3426u };
inline const juce::Colour ledGreen { 0xff86ff3cu };
inline const juce::Colour ledOffCol { 0xff3a3d44u };
inline const juce::Colour rubber { 0xff1a1b1eu };
inline const juce::Colour oled { 0xff060708u };
inline const juce::Colour oledText { 0xffe6edf6u };
inline const juce::Colour numberStrip { 0xffaab8ccu };
inline const juce::Colour capGrey { 0xffa3a5a9u };

// Cap colours of the nine organ drawbars, 16' first.
inline const std::array<juce::Colour, 9> drawbarCaps {
    juce::Colour (0xff2c2d31u), juce::Colour (0xff2c2d31u), juce::Colour (0xffeeeae0u),
    juce::Colour (0xffeeeae0u), juce::Colour (0xff2c2d31u), juce::Colour (0xffeeeae0u),
    juce::Colour (0xff2c2d31u), juce::Colour (0xff2c2d31u), juce::Colour (0xffeeeae0u)
};

// LED states as the panel's status hooks give them.
using LedState = int;
constexpr LedState ledOff = 0, ledLit = 1, ledBlinking = 2;
// Whether an LED in that state shows lit at the given millisecond count (a blinking one
// is lit for 250 ms, dark for 250 ms).
bool ledShowsLit (LedState state, juce::uint32 nowMs);

// The legend face: bold, slightly narrowed, never below 8.6 px so small legends stay legible.
juce::Font labelFont (float size);

// One round LED with its socket, glow and highlight.
void drawLed (juce::Graphics& g, juce::Point<float> centre, bool lit, juce::Colour colour, bool onLight, float radius);

// One rubber key face; returns the dished inner area, where the caller prints the label.
juce::Rectangle<float> drawFace (juce::Graphics& g, juce::Rectangle<float> area, bool pressed);
} // namespace hw
