// The Standalone app's own settings file.
#include "editor/StandaloneSettings.h"

namespace standalonesettings
{
// Name, suffix and folder together decide the file's path, which open() takes from
// getDefaultFile(); changing one makes the app start on another file, without the settings already
// stored.
juce::PropertiesFile::Options options (const juce::String& applicationName)
{
    juce::PropertiesFile::Options o;
    o.applicationName = applicationName;
    o.filenameSuffix = ".settings";
    o.osxLibrarySubFolder = "Application Support";
   #if JUCE_LINUX || JUCE_BSD
    // Without a folder name JUCE would use a hidden folder in the home directory, named after the
    // application.
    o.folderName = "~/.config";
   #endif
    return o;
}

std::unique_ptr<tvlsettings::SettingsFile> open (const juce::String& applicationName)
{
    const auto o = options (applicationName);
    return std::make_unique<tvlsettings::SettingsFile> (o.getDefaultFile(), o, unreadablefiles::Kind::appSettings);
}

juce::String flushAtQuit (tvlsettings::SettingsFile& settings, int waitMs)
{
    // Callers test the text for emptiness, so success must return an empty string.
    if (settings.flush (waitMs))
        return {};
    return "The window's place, the audio set-up and the last session could not be written to \""
           + settings.getFile().getFullPathName() + "\". The app starts with what that file held before.";
}
} // namespace standalonesettings
