// The sound-folder chooser's title and what it accepts.
#include "editor/popups/SoundFolderChooser.h"

#include "files/Bundles.h"

namespace soundfolderchooser
{
const char* const title = "Add a folder with pianos (.npno), Nord Samples (.nsmp) or Nord bundles, or a bundle";

bool accepts (const juce::File& chosen)
{
    return chosen.getFullPathName().isNotEmpty() && (chosen.isDirectory() || bundles::isBundle (chosen));
}
} // namespace soundfolderchooser
