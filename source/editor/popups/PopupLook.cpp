// The popups' colours and faces, taken from the window's skin.
#include "editor/popups/PopupLook.h"

#include "panel/hw/Fonts.h"

#include <juce_core/juce_core.h>

#if __has_include("editor/look/CorradoLookAndFeel.h")
#include "editor/look/CorradoLookAndFeel.h"

juce::Colour popuplook::accent() { return CorradoLookAndFeel::accent; }
juce::Colour popuplook::text() { return CorradoLookAndFeel::text; }
juce::Colour popuplook::textDim() { return CorradoLookAndFeel::textDim; }
juce::Colour popuplook::panelEdge() { return CorradoLookAndFeel::panelEdge; }
#else
// Until the window's look-and-feel is in the tree, the dark skin's values stand in.
juce::Colour popuplook::accent() { return juce::Colour (0xffe8a33d); }
juce::Colour popuplook::text() { return juce::Colour (0xffe9e6df); }
juce::Colour popuplook::textDim() { return juce::Colour (0xff8d8f96); }
juce::Colour popuplook::panelEdge() { return juce::Colour (0xff33363e); }
#endif

juce::Font popuplook::plain (float height) { return fonts::sans (fonts::Sans::Regular, height); }
juce::Font popuplook::bold (float height) { return fonts::sans (fonts::Sans::Bold, height); }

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
