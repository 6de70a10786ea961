// The Standalone app's own settings file, when it is no file or its name cannot be
// followed: told as the app's file, in its own words, and never written through.
#include "editor/CorradoEditor.h"
#include "editor/StandaloneSettings.h"
#include "processor/UnreadableFiles.h"
#include "support/Fifo.h"
#include "support/TempHome.h"
#include "support/SettingsWrites.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

// A FIFO, or a link that leads round to itself, where the app keeps its window place and
// audio set-up: the window says that it is the app's own file (not Tavolin's other
// settings file) and what is wrong with it; quitting the app writes nothing in its place,
// and the FIFO is never opened.
TEST (StandaloneFileNotices, AFifoOrALinkLoopInTheAppsFilesPlaceIsToldWithItsOwnText)
{
    struct Case { const char* what; bool fifo; const char* why; };
    const Case cases[] = {
        { "a FIFO", true,
          " It is not an ordinary file (it is a folder, a device, a pipe or a socket), so nothing is saved into it." },
        { "a link loop", false,
          " The system cannot follow its name to a file (it leads through too many links, or through a folder that may "
          "not be searched), so nothing is saved into it." },
    };
    for (const auto& c : cases)
    {
        testsupport::TempHome home;
        const auto file = standalonesettings::options ("Tavolin").getDefaultFile();
        ASSERT_TRUE (file.getParentDirectory().createDirectory()) << c.what;
        if (c.fifo)
            ASSERT_TRUE (testsupport::makeFifo (file)) << c.what;
        else
            ASSERT_TRUE (juce::File::createSymbolicLink (file, file.getFileName(), false)) << c.what;
        const auto type = testsupport::typeOf (file);
        unreadablefiles::takeNew();

        std::unique_ptr<tvlsettings::SettingsFile> settings;
        ASSERT_TRUE (testsupport::returnsByItself (c.fifo ? file : juce::File(),
                                             [&] { settings = standalonesettings::open ("Tavolin"); }))
            << c.what;
        const auto reports = unreadablefiles::takeNew();
        ASSERT_EQ (reports.size(), 1u) << c.what;
        EXPECT_EQ (reports[0].kind, unreadablefiles::Kind::appSettings) << c.what;
        EXPECT_EQ (CorradoEditor::unreadableNotice (reports).second,
                   "The Standalone app's own settings file \"" + file.getFullPathName()
                       + "\" could not be read, so the app starts with its default window place and audio set-up, "
                         "without the last session. Sound folders, MIDI assignments, favourites and the skin are kept "
                         "in Tavolin's other settings file and are not affected."
                       + c.why)
            << c.what;

        settings->setValue ("windowX", 80);
        bool saved = true;
        EXPECT_TRUE (testsupport::returnsByItself (c.fifo ? file : juce::File(), [&] {
            saved = testsupport::saved (*settings);
            settings.reset(); // as the app quits
        })) << c.what;
        EXPECT_FALSE (saved) << c.what;
        EXPECT_EQ (testsupport::typeOf (file), type) << c.what;
        EXPECT_EQ (testsupport::namesIn (file.getParentDirectory()), juce::StringArray (file.getFileName())) << c.what;
        EXPECT_TRUE (unreadablefiles::takeNew().empty()) << c.what << ": told once";
    }
}
