// Two processes saving one settings file at the same moment.
#pragma once

#include "processor/SettingsFile.h"

#include <string>

namespace testsupport
{
struct RaceFigures
{
    int written = 0; // keys the two processes added, one per save
    int saved = 0;   // saves whose change was in the file once the writer was done with it
    int kept = 0;    // of the keys written, those the file holds at the end
    std::string failure; // what a child said instead of its count, when one did
};

// Two forked processes at once, each `saves` times re-reading `file`, adding a key of its
// own and saving (tvlsettings::update), as two hosts' instances or a host and the
// Standalone do; then the keys of theirs that the file holds. Each save is handed to the
// writer and waited for (no delayed save runs in the children); a save queued behind the
// other process is waited for, however long the machine takes.
// The second process names the file `secondName` when one is given (a link to it, say).
RaceFigures raceTwoSavers (const juce::File& file, juce::PropertiesFile::Options options, unreadablefiles::Kind kind,
                           int saves, const juce::File& secondName = {});
} // namespace testsupport
