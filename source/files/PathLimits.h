// Limits on paths read from outside: length, name length and component count.
#pragma once

#include <juce_core/juce_core.h>

// Paths read from a state chunk or a program are text from outside: one longer than the
// platform can open, or made of thousands of components, names no file, and every
// component would still cost a file-system query in a walk up to a bundle. Such a path
// is treated as absent before anything looks at the disk.
namespace pathlimits
{
// The platform's limit on a whole path in bytes (PATH_MAX, terminator included) and on
// one component (NAME_MAX).
int maxPathBytes();
int maxComponentBytes();

// Components a usable path may have: deeper than any real folder tree of sounds.
constexpr int kMaxComponents = 256;

// True when the full path (UTF-8) is shorter than the platform's limit, none of its
// components is longer than a file name may be, and it has at most kMaxComponents.
bool isUsable (const juce::String& fullPath);
} // namespace pathlimits
