// Choosing a folder, or a single Nord bundle, to search for pianos and samples.
#pragma once

#include <juce_core/juce_core.h>

namespace soundfolderchooser
{
// The chooser's title.
extern const char* const title;

// A chosen path becomes a sound folder when it is an existing folder or a Nord bundle.
bool accepts (const juce::File& chosen);
} // namespace soundfolderchooser
