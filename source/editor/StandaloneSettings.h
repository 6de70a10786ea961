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

// What quitting does with the file: waits at most `waitMs` for a save queued behind another
// process, then writes what the file object holds (without the lock, if that process still
// holds it). The text to tell the user when that could not be written; empty when all is.
juce::String flushAtQuit (tvlsettings::SettingsFile& settings, int waitMs = tvlsettings::SettingsFile::quitWaitMs);
} // namespace standalonesettings
