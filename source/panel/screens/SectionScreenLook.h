// The colours of the section screens and their sound browser (ARGB).
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace screenlook
{
// Flat look, shared with the browser.
constexpr juce::uint32 screenBg = 0xff0b0c0f;  // background; browser list and search field
constexpr juce::uint32 edge = 0xff33363e;      // separators, "OFF" badge, progress track, outlines
constexpr juce::uint32 dimText = 0xff8d8f96;   // dimmed title, counter, status; browser footer and tags
constexpr juce::uint32 errorText = 0xffe5584f; // status of a failed load
constexpr juce::uint32 detailText = 0xffc9c6bf;
constexpr juce::uint32 sheenTop = 0x12ffffff;
constexpr juce::uint32 sheenBottom = 0x03ffffff;

// Display look: a monochrome display with a lit header band.
constexpr juce::uint32 displayBg = 0xff030405;
constexpr juce::uint32 lit = 0xffe8eef6;
constexpr juce::uint32 unlit = 0xff6d737c;
constexpr juce::uint32 headerText = 0xff000000;

// The browser.
constexpr juce::uint32 searchText = 0xffe9e6df;
constexpr juce::uint32 toggleTextOff = 0xffc9c6bf;
constexpr juce::uint32 toggleTextOn = 0xff000000;
constexpr juce::uint32 rowText = 0xffe1ded7;
constexpr juce::uint32 starFill = 0xffffc94a;
} // namespace screenlook
