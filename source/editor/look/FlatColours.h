// Fixed colours of the flat window that do not change with the skin.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace flatcolours
{
// Knob body, lit from above.
inline constexpr juce::uint32 knobBodyTop = 0xff3a3d45;
inline constexpr juce::uint32 knobBodyBottom = 0xff1d1f24;
// Where a recorded morph takes a knob.
inline constexpr juce::uint32 morphMark = 0xff6fe36a;
// A morph key whose source holds targets.
inline constexpr juce::uint32 morphKeyWithTargets = 0xff3c8a3a;

// Organ drawbar slot (also the rotor dials' face) and the pulled-out shaft.
inline constexpr juce::uint32 drawbarSlot = 0xff0e0f12;
inline constexpr juce::uint32 drawbarShaft = 0xe6d9d4c7;
// Drawbar caps, 16' to 1': brown, brown, white, white, black, white, black, black, white.
inline constexpr juce::uint32 drawbarCaps[9] = { 0xff7a4a2a, 0xff7a4a2a, 0xffeeeae0, 0xffeeeae0, 0xff2b2b2e,
                                                 0xffeeeae0, 0xff2b2b2e, 0xff2b2b2e, 0xffeeeae0 };

// Under the hardware panel: the red backdrop and the zone map's strip.
inline constexpr juce::uint32 panelBackdropTop = 0xffb5141c;
inline constexpr juce::uint32 panelBackdropBottom = 0xff8e0e15;
inline constexpr juce::uint32 panelZoneTop = 0xff160708;
inline constexpr juce::uint32 panelZoneBottom = 0xff2a0c0f;
} // namespace flatcolours
