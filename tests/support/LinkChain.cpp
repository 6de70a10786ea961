// A chain of links that the system refuses to follow.
#include "support/LinkChain.h"

namespace testsupport
{
// Makes folders R0, R1 and so on, each with a link L0, L1 to it and a link f inside that leads to
// the next folder's f by way of its L link. The next target may still be missing, as symbolic
// links allow.
juce::File linkChainThroughLinkedFolders (const juce::File& folder, int links, const juce::File& end)
{
    const auto linked = [&] (int i) { return folder.getChildFile ("L" + juce::String (i)); };
    for (int i = 0; i < links; ++i)
    {
        const auto real = folder.getChildFile ("R" + juce::String (i));
        if (! real.createDirectory() || ! real.createSymbolicLink (linked (i), false))
            return {};
        const auto next = i + 1 < links ? linked (i + 1).getChildFile ("f") : end;
        if (! next.createSymbolicLink (real.getChildFile ("f"), false))
            return {};
    }
    return linked (0).getChildFile ("f");
}
} // namespace testsupport
