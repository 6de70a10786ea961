// A test waiting for the settings file's writer.
#pragma once

#include "processor/SettingsFile.h"

namespace testsupport
{
// The writer has done what was handed to it, and nothing of this object is unwritten: what
// it changed is in the file. (A save waiting for another process's lock is not done.)
inline bool written (tvlsettings::SettingsFile& settings)
{
    return settings.waitForWriter() && ! settings.needsToBeSaved();
}

// Hands a save over and waits for it.
inline bool saved (tvlsettings::SettingsFile& settings)
{
    settings.save();
    return written (settings);
}

// The framework's own file object saves on the calling thread.
inline bool written (juce::PropertiesFile& settings) { return ! settings.needsToBeSaved(); }
inline bool saved (juce::PropertiesFile& settings) { return settings.save(); }
} // namespace testsupport
