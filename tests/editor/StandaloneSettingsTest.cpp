// The Standalone's own settings file (window position, audio set-up, last session): saved
// the way the system's other stored files are, and told of when it cannot be read.
#include "editor/CorradoEditor.h"
#include "editor/StandaloneSettings.h"
#include "processor/UnreadableFiles.h"
#include "support/Fifo.h"
#include "support/OtherWriter.h"
#include "support/SavingRace.h"
#include "support/TempHome.h"
#include "support/SettingsWrites.h"

#include <gtest/gtest.h>

#include <juce_data_structures/juce_data_structures.h>

#include <iostream>

namespace
{
// The app's settings as the app opens them.
struct AppSettings
{
    juce::PropertySet& operator*() { return *file; }
    juce::PropertySet* operator->() { return file.get(); }
    std::unique_ptr<tvlsettings::SettingsFile> file = standalonesettings::open ("Tavolin");
    // As the app quits.
    ~AppSettings()
    {
        if (file != nullptr)
            standalonesettings::flushAtQuit (*file);
    }
};

} // namespace

// The file stays where the app has always kept it and reads as the framework wrote it; a
// link there stays a link; a damaged file is kept as a copy before anything writes over
// it, and the window is told, as for the system's own settings file.
TEST (StandaloneSettings, TheAppsOwnFileKeepsItsLinkAndADamagedOneIsKeptAndTold)
{
    testsupport::TempHome home;
    testsupport::TempFolder synced;
    const auto file = standalonesettings::options ("Tavolin").getDefaultFile();
 #if JUCE_LINUX || JUCE_BSD
    EXPECT_EQ (file, home.folder().getChildFile (".config/Tavolin.settings"));
 #endif
    const auto real = synced.file ("Tavolin.settings");
    {
        // What the app wrote until now, through the framework's own properties file.
        juce::PropertiesFile before (real, standalonesettings::options ("Tavolin"));
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "ALSA");
        before.setValue ("audioSetup", &setup);
        before.setValue ("windowX", 40);
        ASSERT_TRUE (before.save());
    }
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (real.createSymbolicLink (file, false));

    {
        AppSettings settings;
        EXPECT_EQ (settings->getIntValue ("windowX"), 40);
        const auto setup = settings->getXmlValue ("audioSetup");
        ASSERT_NE (setup, nullptr);
        EXPECT_EQ (setup->getStringAttribute ("deviceType"), "ALSA");
        settings->setValue ("windowX", 80);
    } // saved as the app quits
    EXPECT_TRUE (file.isSymbolicLink());
    EXPECT_EQ (juce::PropertiesFile (real, standalonesettings::options ("Tavolin")).getIntValue ("windowX"), 80);

    const juce::String damaged ("<PROPERTIES><VALUE name=\"audioSetup\" val=\"");
    ASSERT_TRUE (real.replaceWithText (damaged));
    unreadablefiles::takeNew();
    {
        AppSettings settings;
        EXPECT_FALSE (settings->containsKey ("windowX"));
        settings->setValue ("windowX", 120);
    }
    const auto reports = unreadablefiles::takeNew();
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0].kind, unreadablefiles::Kind::appSettings);
    EXPECT_EQ (reports[0].file, file);
    EXPECT_EQ (reports[0].copy.loadFileAsString(), damaged);
    EXPECT_TRUE (file.isSymbolicLink());
    EXPECT_EQ (juce::PropertiesFile (real, standalonesettings::options ("Tavolin")).getIntValue ("windowX"), 120) << "saved once kept";
}

// Another process (a second Standalone, say) saves a key while the app runs: the app's
// save at quit re-reads the file first and keeps it.
TEST (StandaloneSettings, AKeyAnotherProcessWroteWhileTheAppRanIsKeptAtQuit)
{
    testsupport::TempHome home;
    {
        AppSettings app;
        app->setValue ("windowX", 40);
        {
            auto other = standalonesettings::open ("Tavolin");
            other->setValue ("shouldMuteInput", true);
            ASSERT_TRUE (testsupport::saved (*other));
        }
        app->setValue ("windowX", 80);
    } // saved as the app quits
    const auto after = standalonesettings::open ("Tavolin");
    EXPECT_EQ (after->getIntValue ("windowX"), 80);
    EXPECT_TRUE (after->getBoolValue ("shouldMuteInput")) << "the other process's key is kept";
}

// Two processes save the app's own file 200 times each at once: every key either wrote
// is kept, and every save said so.
TEST (StandaloneSettings, TwoProcessesSavingTheAppsFileAtOnceKeepEveryKey)
{
    testsupport::TempHome home;
    const auto options = standalonesettings::options ("Tavolin");
    ASSERT_TRUE (options.getDefaultFile().getParentDirectory().createDirectory());
    const auto figures = testsupport::raceTwoSavers (options.getDefaultFile(), options, unreadablefiles::Kind::appSettings, 200);
    std::cout << "the Standalone's own file, two processes: " << figures.kept << " of " << figures.written
              << " keys kept, " << figures.saved << " saves reported done\n";
    EXPECT_EQ (figures.failure, "");
    EXPECT_EQ (figures.saved, figures.written);
    EXPECT_EQ (figures.kept, figures.written);
}

// The app's own damaged file is told as that file, with what it holds and what falls
// back, not as the settings file of the same name whose sound folders, MIDI assignments,
// favourites and skin are still in use.
TEST (StandaloneSettings, ADamagedAppFileIsToldForWhatItHolds)
{
    testsupport::TempHome home;
    const auto file = standalonesettings::options ("Tavolin").getDefaultFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("<PROPERTIES><VALUE name=\"audioSetup\" val=\""));
    unreadablefiles::takeNew();
    AppSettings settings;
    const auto reports = unreadablefiles::takeNew();
    ASSERT_EQ (reports.size(), 1u);
    const auto copy = reports[0].copy;
    ASSERT_NE (copy, juce::File());

    const auto quoted = [] (const juce::File& f) { return "\"" + f.getFullPathName() + "\""; };
    EXPECT_EQ (CorradoEditor::unreadableNotice (reports).second,
               "The Standalone app's own settings file " + quoted (file)
                   + " could not be read, so the app starts with its default window place and audio set-up, without "
                     "the last session. Sound folders, MIDI assignments, favourites and the skin are kept in Tavolin's "
                     "other settings file and are not affected. A copy of it is kept as " + quoted (copy) + ".");
}

// Quitting writes what the app holds even while another process holds the lock (after a
// bounded wait), and says so when the file cannot be written at all.
TEST (StandaloneSettings, QuitWritesWhatItHoldsOrSaysWhyNot)
{
    testsupport::TempHome home;
    const auto file = standalonesettings::options ("Tavolin").getDefaultFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    {
        testsupport::OtherWriter other (file.getParentDirectory());
        ASSERT_TRUE (other.holds);
        AppSettings settings;
        settings->setValue ("windowX", 120);
        EXPECT_EQ (standalonesettings::flushAtQuit (*settings.file, 20), juce::String());
        EXPECT_FALSE (settings.file->needsToBeSaved());
    }
    EXPECT_EQ (AppSettings()->getValue ("windowX"), juce::String ("120"));

    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (testsupport::makeFifo (file));
    AppSettings settings;
    settings->setValue ("windowX", 140);
    const auto notice = standalonesettings::flushAtQuit (*settings.file, 20);
    EXPECT_TRUE (notice.contains ("\"" + file.getFullPathName() + "\"")) << notice;
    EXPECT_TRUE (notice.contains ("window's place")) << notice;
}
