// Two processes that save the settings file at the same moment keep each other's keys.
#include <gtest/gtest.h>

#include "processor/SettingsFile.h"
#include "processor/UserFolder.h"
#include "support/InChild.h"
#include "support/SavingRace.h"
#include "support/TempHome.h"
#include "support/SettingsWrites.h"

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

// One process names the file through a link from another folder (a synchronised drive,
// say), the other by its own path: both lock the folder the file really lies in.
TEST (SettingsAcrossProcesses, TwoProcessesSavingThroughALinkKeepEveryKey)
{
    testsupport::TempHome home;
    testsupport::TempFolder elsewhere;
    ASSERT_TRUE (tvlsettings::file().getParentDirectory().createDirectory());
    const auto link = elsewhere.file ("Tavolin.settings");
    ASSERT_TRUE (tvlsettings::file().createSymbolicLink (link, false));
    const auto figures = testsupport::raceTwoSavers (tvlsettings::file(), tvlsettings::options(),
                                                     unreadablefiles::Kind::settings, 200, link);
    std::cout << "settings file, two processes, one through a link: " << figures.kept << " of " << figures.written
              << " keys kept, " << figures.saved << " saves reported done\n";
    EXPECT_EQ (figures.failure, "");
    EXPECT_EQ (figures.saved, figures.written);
    EXPECT_EQ (figures.kept, figures.written);
    EXPECT_TRUE (link.isSymbolicLink());
}

// Two processes star and unstar favourites at once, each through its own re-read and save:
// every star either made is in the file, and every star either took off is gone.
TEST (SettingsAcrossProcesses, TwoProcessesStarringAtOnceKeepEveryStar)
{
    testsupport::TempHome home;
    constexpr int kStars = 100, kUnstars = 10;
    auto options = tvlsettings::options();
    options.millisecondsBeforeSaving = -1;
    const auto star = [] (int process, int n) { return "piano:p" + juce::String (process) + "-" + juce::String (n); };
    const auto old = [] (int process, int n) { return "sample:old" + juce::String (process) + "-" + juce::String (n); };
    {
        tvlsettings::SettingsFile seed (tvlsettings::file(), options);
        for (int process = 0; process < 2; ++process)
            for (int n = 0; n < kUnstars; ++n)
                tvlsettings::starFavourite (seed, old (process, n), true);
        ASSERT_TRUE (testsupport::saved (seed));
    }

    constexpr int kHangMs = 10 * 60 * 1000; // only a child that hangs is caught
    const auto texts = testsupport::inChildrenAtOnce (2, [&] (int process) -> std::string {
        tvlsettings::SettingsFile settings (tvlsettings::file(), options);
        int saved = 0;
        for (int n = 0; n < kStars; ++n)
        {
            tvlsettings::toggleFavourite (settings, star (process, n));
            saved += testsupport::written (settings) ? 1 : 0;
            if (n < kUnstars)
            {
                tvlsettings::toggleFavourite (settings, old (process, n));
                saved += testsupport::written (settings) ? 1 : 0;
            }
        }
        if (! settings.flush (kHangMs))
            return "child: the queued saves were not written";
        return std::to_string (saved);
    }, kHangMs);
    for (const auto& text : texts)
        EXPECT_EQ (text, std::to_string (kStars + kUnstars));

    const tvlsettings::SettingsFile after (tvlsettings::file(), options);
    const auto list = tvlsettings::favourites (after);
    int starred = 0, unstarred = 0;
    for (int process = 0; process < 2; ++process)
    {
        for (int n = 0; n < kStars; ++n)
            starred += list.contains (star (process, n)) ? 1 : 0;
        for (int n = 0; n < kUnstars; ++n)
            unstarred += list.contains (old (process, n)) ? 0 : 1;
    }
    std::cout << "favourites, two processes: " << starred << " of " << 2 * kStars << " stars kept, " << unstarred
              << " of " << 2 * kUnstars << " unstars kept\n";
    EXPECT_EQ (starred, 2 * kStars);
    EXPECT_EQ (unstarred, 2 * kUnstars);
    EXPECT_EQ (list.size(), 2 * kStars);
}
