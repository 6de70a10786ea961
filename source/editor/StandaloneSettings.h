// The Standalone app's own settings file.
#pragma once

#include "processor/SettingsFile.h"

#include <memory>

// The Standalone app keeps its window position, audio set-up and last session in a
// properties file of its own, where the framework has always put it for the app's name
// (on Linux "~/.config/<name>.settings"). It is opened as the system's settings file is:
// saved whole or not at all into the file a link leads to, never over what is no regular
// file, and a damaged file is kept as a copy and told to the window before anything
// writes over it (as the app's own file, not the system's settings file of the same name).
// Its saves re-read it under the lock other processes' saves take, so that a key another
// process wrote while the app ran is kept when it quits. Message thread only.
namespace standalonesettings
{
// The framework's options for that file (name, suffix, folder; saving 3 s after a change).
juce::PropertiesFile::Options options (const juce::String& applicationName);

// The file, read now.
std::unique_ptr<tvlsettings::SettingsFile> open (const juce::String& applicationName);
} // namespace standalonesettings
