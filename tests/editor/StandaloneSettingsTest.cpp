// The Standalone's own settings file (window position, audio set-up, last session): saved
// the way the system's other stored files are, and told of when it cannot be read.
#include "editor/StandaloneSettings.h"
#include "processor/UnreadableFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <juce_data_structures/juce_data_structures.h>

namespace
{
// The app's settings as the app opens them.
struct AppSettings
{
    juce::PropertySet& operator*() { return *file; }
    juce::PropertySet* operator->() { return file.get(); }
    std::unique_ptr<tvlsettings::SettingsFile> file = standalonesettings::open ("Tavolin");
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
    EXPECT_EQ (reports[0].kind, unreadablefiles::Kind::settings);
    EXPECT_EQ (reports[0].file, file);
    EXPECT_EQ (reports[0].copy.loadFileAsString(), damaged);
    EXPECT_TRUE (file.isSymbolicLink());
    EXPECT_EQ (juce::PropertiesFile (real, standalonesettings::options ("Tavolin")).getIntValue ("windowX"), 120) << "saved once kept";
}
