// The editor's texts that are not plain ASCII, each built once from UTF-8.
#pragma once

#include <juce_core/juce_core.h>

namespace texts
{
inline juce::String utf8 (const char* s) { return juce::String::fromUTF8 (s); }

inline juce::String previousArrow() { return utf8 ("\xe2\x97\x82"); } // U+25C2
inline juce::String nextArrow() { return utf8 ("\xe2\x96\xb8"); }     // U+25B8
inline juce::String ellipsis() { return utf8 ("\xe2\x80\xa6"); }      // U+2026

// Footages of the nine drawbars, 16' to 1' (the fractions are single characters).
inline juce::String footage (int drawbar)
{
    static const char* const f[9] = { "16'", "5\xe2\x85\x93'", "8'", "4'", "2\xe2\x85\x94'",
                                      "2'", "1\xe2\x85\x97'", "1\xe2\x85\x93'", "1'" };
    return utf8 (f[juce::jlimit (0, 8, drawbar)]);
}
} // namespace texts
