// Drawing pieces shared by the hardware look's faders and drawbars only.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace hw::detail
{
// One rectangular segment of an LED ladder.
void drawBarLed (juce::Graphics& g, juce::Rectangle<float> area, bool lit, juce::Colour colour);

// The moulded cap of a fader or drawbar; light and dark caps are shaded differently.
void drawCap (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool hover);

// Whether a cap of this colour is shaded as a light one (perceived brightness above 0.5).
bool isLightCap (juce::Colour colour);
} // namespace hw::detail
