// The popups' shared texts: paths as the user reads them, the version.
#include "editor/popups/PopupLook.h"

#include <juce_core/juce_core.h>

juce::String popuplook::homeAsTilde (const juce::String& fullPath)
{
    // Only a leading home folder becomes "~": the same letters further into a path
    // (a mounted copy of a home folder) are part of that path.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
    if (home.isEmpty() || home == "/")
        return fullPath;
    if (fullPath == home)
        return "~";
    if (fullPath.startsWith (home + "/"))
        return "~" + fullPath.substring (home.length());
    return fullPath;
}

juce::String popuplook::version() { return JucePlugin_VersionString; }
