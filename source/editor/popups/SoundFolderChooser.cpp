// The sound-folder chooser: what it accepts and how it asks.
#include "editor/popups/SoundFolderChooser.h"

#include "files/Bundles.h"

namespace soundfolderchooser
{
const char* const title = "Add a folder with pianos (.npno), Nord Samples (.nsmp) or Nord bundles, or a bundle";

bool accepts (const juce::File& chosen)
{
    return chosen.getFullPathName().isNotEmpty() && (chosen.isDirectory() || bundles::isBundle (chosen));
}

void open (const UiSeams& seams, std::function<void (const juce::File&)> onAccepted)
{
    if (! seams.chooseFolderOrBundle)
        return;
    seams.chooseFolderOrBundle (title, [onAccepted = std::move (onAccepted)] (const juce::File& chosen)
    {
        if (onAccepted && accepts (chosen))
            onAccepted (chosen);
    });
}
} // namespace soundfolderchooser
