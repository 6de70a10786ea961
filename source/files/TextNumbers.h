// Numbers read from outside text: out of range or not a number counts as absent.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Numbers read from text that came from outside (XML attributes, settings values). The
// framework's readers wrap an integer that does not fit and turn any text into 0, and a
// double reader happily returns infinity; here such text counts as no number at all.
namespace textnumbers
{
// A decimal integer as C reads one: leading blanks, an optional sign, then digits (what
// follows them is ignored). None when there is no digit or the value does not fit an int.
std::optional<int> leadingInt (const juce::String& text);

// A finite number as the framework reads one (leading blanks, sign, digits, point,
// exponent; what follows is ignored). None when the text starts with no number or the
// number is not finite.
std::optional<double> leadingNumber (const juce::String& text);
} // namespace textnumbers
