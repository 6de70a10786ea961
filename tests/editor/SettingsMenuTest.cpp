// The settings menu: its tree over the sound folders, revealing and removing folders,
// the lit-keys switch and where the About box points.
#include "PopupsTestSupport.h"

#include "editor/popups/SettingsMenu.h"
#include "processor/SettingsFile.h"
#include "processor/UserFolder.h"
#include "support/SettingsWrites.h"

using popupstest::menuText;
using popupstest::Rig;

namespace
{
// Stands in for the window's side of the menu: each hook appends or counts here, so a test can
// check which hook ran and with what value.
struct Recorder
{
    std::vector<juce::Rectangle<int>> about;
    int chooser = 0, refreshes = 0;
    std::vector<bool> lit;

    // The order of the four lambdas decides which hook each one becomes: About box, folder
    // chooser, refresh, lit keys. They capture this recorder by address, so it must outlive the
    // hooks it hands out.
    SettingsMenuHooks hooks()
    {
        return { [this] (juce::Rectangle<int> r) { about.push_back (r); }, [this] { ++chooser; },
                 [this] { ++refreshes; }, [this] (bool on) { lit.push_back (on); } };
    }
};

// Stores the list as one string with a full path per line, the form the folder removal test later
// reads back from disk.
void setFolders (Rig& rig, const juce::String& lines)
{
    rig.p->settings->setValue ("soundFolders", lines);
    rig.p->settings->saveIfNeeded();
}
} // namespace

TEST (SettingsMenu, ListsTheUserFoldersAndNothingElseAtFirst)
{
    Rig rig;
    juce::Component window;
    const auto built = buildSettingsMenu (*rig.p, window, nullptr);
    // Each folder takes two ids in a row: counting folders from 0, folder k shows with 2k+1 and is
    // removed with 2k+2, so Samples (k = 1) has 3 and 4. The fixed commands start at 10001.
    EXPECT_EQ (menuText (built.menu), juce::String (
        "## Folders searched for pianos and samples\n"
        "~/.config/Application Support/Tavolin/Pianos\n"
        "  1 Show in Finder\n"
        "  2 Remove from Tavolin (off)\n"
        "~/.config/Application Support/Tavolin/Samples\n"
        "  3 Show in Finder\n"
        "  4 Remove from Tavolin (off)\n"
        "---\n"
        "10001 Add Sound Folder...\n"
        "## Keyboard\n"
        "10002 Light Up Played Keys [x]\n"
        "---\n"
        "10003 About Tavolin (version 0.31.1)...\n"));
}

TEST (SettingsMenu, SoundFoldersCanBeShownAndRemoved)
{
    Rig rig;
    testsupport::TempFolder elsewhere;
    const auto inHome = rig.home.folder().getChildFile ("Music/Nord Sounds");
    const auto outside = elsewhere.file ("Library");
    inHome.createDirectory();
    outside.createDirectory();
    // The two stored folders come after Pianos and Samples, as k = 2 and 3, so their ids are 5 and
    // 6, then 7 and 8.
    setFolders (rig, inHome.getFullPathName() + "\n" + outside.getFullPathName());

    juce::Component window;
    popupstest::Desk desk;
    Recorder rec;
    const auto built = buildSettingsMenu (*rig.p, window, nullptr);
    const auto text = menuText (built.menu);
    EXPECT_TRUE (text.contains ("~/Music/Nord Sounds\n  5 Show in Finder\n  6 Remove from Tavolin\n")) << text;
    EXPECT_TRUE (text.contains (outside.getFullPathName() + "\n  7 Show in Finder\n  8 Remove from Tavolin\n")) << text;

    // Id 7 is the show item of folder 3 and id 3 that of folder 1, hence the library first and
    // Samples second.
    handleSettingsMenuResult (7, built, *rig.p, desk.seams(), rec.hooks());
    handleSettingsMenuResult (3, built, *rig.p, desk.seams(), rec.hooks());
    EXPECT_EQ (desk.revealed, (std::vector<juce::File> { outside, tvlpaths::userFolder().getChildFile ("Samples") }));

    // Meanwhile another instance wrote the folder in other letters; it still goes.
    setFolders (rig, inHome.getFullPathName().toUpperCase() + "\n" + outside.getFullPathName());
    // The menu built earlier still holds the path in its first spelling while the setting now has
    // it in capitals, so the match must ignore case. The result is two folders, because one entry
    // that is not in the setting stands ahead of the stored ones.
    handleSettingsMenuResult (6, built, *rig.p, desk.seams(), rec.hooks());
    EXPECT_EQ (rig.p->getSoundFolders().size(), 2);
    EXPECT_EQ (rig.p->getSoundFolders()[1], outside);
    EXPECT_EQ (rec.refreshes, 1);
    // Written at once: the file on disk holds the shorter list.
    ASSERT_TRUE (testsupport::written (*rig.p->settings));
    // A second PropertiesFile reads the file afresh; the processor's own settings object would
    // return the new value even if it had never been written.
    juce::PropertiesFile reread (rig.p->settings->getFile(), tvlsettings::options());
    EXPECT_EQ (reread.getValue ("soundFolders"), outside.getFullPathName());

    // The user folders cannot be removed, and an id past the list does nothing.
    handleSettingsMenuResult (2, built, *rig.p, desk.seams(), rec.hooks());
    // With four folders the ids end at 8, so 40 must be turned away before it is used to index the
    // list.
    handleSettingsMenuResult (40, built, *rig.p, desk.seams(), rec.hooks());
    EXPECT_EQ (rig.p->getSoundFolders().size(), 2);
    EXPECT_EQ (rec.refreshes, 1);
}

TEST (SettingsMenu, LightUpPlayedKeysToggles)
{
    Rig rig;
    juce::Component window;
    popupstest::Desk desk;
    Recorder rec;
    // The switch starts on, so the first toggle gives false. The recorder's hook stores nothing,
    // so the tick in the rebuilt menu can only follow a change made by the handler itself.
    for (bool expected : { false, true, false })
    {
        const auto built = buildSettingsMenu (*rig.p, window, nullptr);
        handleSettingsMenuResult (settingsLitKeys, built, *rig.p, desk.seams(), rec.hooks());
        EXPECT_EQ (rec.lit.back(), expected);
        const auto again = menuText (buildSettingsMenu (*rig.p, window, nullptr).menu);
        EXPECT_EQ (again.contains ("10002 Light Up Played Keys [x]"), expected);
    }
}

TEST (SettingsMenu, AboutPointsAtTheMenusAnchor)
{
    Rig rig;
    juce::Component window, box;
    window.setSize (300, 200);
    box.setBounds (20, 30, 40, 10);
    window.addAndMakeVisible (box);
    popupstest::Desk desk;
    Recorder rec;

    handleSettingsMenuResult (settingsAbout, buildSettingsMenu (*rig.p, window, &box), *rig.p, desk.seams(), rec.hooks());
    handleSettingsMenuResult (settingsAbout, buildSettingsMenu (*rig.p, window, nullptr), *rig.p, desk.seams(), rec.hooks());
    // With an anchor the rectangle is the box's bounds in the window. Without one it is a 10 by 10
    // square at the window's centre: 300 / 2 - 5 = 145 and 200 / 2 - 5 = 95.
    EXPECT_EQ (rec.about, (std::vector<juce::Rectangle<int>> { { 20, 30, 40, 10 }, { 145, 95, 10, 10 } }));

    handleSettingsMenuResult (settingsAddFolder, buildSettingsMenu (*rig.p, window, nullptr), *rig.p, desk.seams(), rec.hooks());
    // JUCE reports 0 when a menu is dismissed without a choice, so no hook may run for it.
    handleSettingsMenuResult (0, buildSettingsMenu (*rig.p, window, nullptr), *rig.p, desk.seams(), rec.hooks());
    EXPECT_EQ (rec.chooser, 1);
    EXPECT_EQ (rec.about.size(), 2u);
}
