// The flat window's two palettes as data: one row of nine colours per skin.
#pragma once

#include <juce_graphics/juce_graphics.h>

// The nine colours a flat skin is made of (32-bit ARGB).
struct SkinPalette
{
    juce::uint32 background; // window background
    juce::uint32 panel;      // section panels, popup-menu background
    juce::uint32 panelEdge;  // panel edges, knob tracks, button faces, unlit toggle dots
    juce::uint32 field;      // text fields, displays, combo-box faces
    juce::uint32 accent;     // piano and global accent
    juce::uint32 organ;      // organ section accent
    juce::uint32 synth;      // synth section accent
    juce::uint32 text;
    juce::uint32 textDim;    // secondary text and dim captions
};

namespace skins
{
inline constexpr int count = 3; // 0 "Dark", 1 "Vavov Red", 2 "Vavov Panel"

inline constexpr SkinPalette dark { 0xff17181c, 0xff22242a, 0xff33363e, 0xff17181c, 0xffe8a33d,
                                    0xff4fc1b0, 0xffa98bf5, 0xffe9e6df, 0xff8d8f96 };

inline constexpr SkinPalette red { 0xff9c0f17, 0xffc8161e, 0xff8a0c13, 0xff1e0a0c, 0xffffd36b,
                                   0xff8ff2df, 0xffd9cbff, 0xfffff8f4, 0xfff7cfca };

// The panel skin keeps the red palette for everything of the window that stays flat.
inline constexpr const SkinPalette* palettes[count] = { &dark, &red, &red };

// The skin names in the order of their indices, as the skin boxes list them.
inline constexpr const char* names[count] = { "Dark", "Vavov Red", "Vavov Panel" };
} // namespace skins
