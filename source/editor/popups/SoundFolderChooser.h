// Choosing a folder, or a single Nord bundle, to search for pianos and samples.
#pragma once

#include "panel/UiSeams.h"

#include <functional>

namespace soundfolderchooser
{
extern const char* const title;

// A chosen path becomes a sound folder when it is an existing folder or a Nord bundle.
bool accepts (const juce::File& chosen);

// Opens the folder-or-bundle chooser and returns at once; `onAccepted` runs later with
// the choice when it is one that `accepts`. A cancelled chooser, or any other plain
// file, does nothing.
void open (const UiSeams& seams, std::function<void (const juce::File&)> onAccepted);
} // namespace soundfolderchooser
