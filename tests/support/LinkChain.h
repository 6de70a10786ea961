// A chain of links that the system refuses to follow.
#pragma once

#include <juce_core/juce_core.h>

namespace testsupport
{
// Builds in `folder` a chain of `links` links, each lying in a linked folder, the last
// leading to `end`, and gives back the name the chain starts at. Every step costs the
// system two links (the folder's and the file's), so 25 steps pass its limit of 40 in
// one lookup, though each link alone resolves. An empty File when links cannot be made.
juce::File linkChainThroughLinkedFolders (const juce::File& folder, int links, const juce::File& end);
} // namespace testsupport
