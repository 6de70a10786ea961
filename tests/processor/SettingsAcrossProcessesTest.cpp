// Two processes that save the settings file at the same moment keep each other's keys.
#include <gtest/gtest.h>

#include "processor/SettingsFile.h"
#include "processor/UserFolder.h"
#include "support/SavingRace.h"
#include "support/TempHome.h"

#include <iostream>

// A host's instance and the Standalone (or two hosts) each re-read, add a key and save,
// 200 times at once: every key either wrote is in the file, and every save said so.
TEST (SettingsAcrossProcesses, TwoProcessesSavingAtOnceKeepEveryKey)
{
    testsupport::TempHome home;
    ASSERT_TRUE (tvlsettings::file().getParentDirectory().createDirectory());
    const auto figures = testsupport::raceTwoSavers (tvlsettings::file(), tvlsettings::options(),
                                                     unreadablefiles::Kind::settings, 200);
    std::cout << "settings file, two processes: " << figures.kept << " of " << figures.written << " keys kept, "
              << figures.saved << " saves reported done\n";
    EXPECT_EQ (figures.failure, "");
    EXPECT_EQ (figures.saved, figures.written);
    EXPECT_EQ (figures.kept, figures.written);
}
