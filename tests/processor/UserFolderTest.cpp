// The user data folder and the one-time move of the former one.
#include <gtest/gtest.h>

#include "processor/UserFolder.h"
#include "support/TempHome.h"

namespace
{
// Checks where the user data folder lies, how a stored path into the former folder is redirected,
// and how the former folder's contents are carried over. Each test makes a TempHome before asking
// for a path, because the folders are looked up below that home. Computing a path with userFolder
// creates nothing, while dataFolder performs the move, so the tests lay out the former folder
// first and call dataFolder afterwards.
juce::File appSupport()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Application Support");
}
} // namespace

TEST (UserFolder, LivesInApplicationSupportUnderTheHome)
{
    testsupport::TempHome home;
    const auto folder = tvlpaths::userFolder();
    EXPECT_EQ (folder.getFileName(), juce::String ("Tavolin"));
    EXPECT_EQ (folder.getParentDirectory().getFileName(), juce::String ("Application Support"));
    EXPECT_TRUE (folder.isAChildOf (home.folder()));
    EXPECT_FALSE (folder.exists()) << "computing the folder creates nothing";
}

TEST (UserFolder, MigratedPath)
{
    testsupport::TempHome home;
    const auto support = appSupport().getFullPathName();
    const auto existing = appSupport().getChildFile ("Corrado/Pianos/Here.npno");
    // Creating the file also creates its parent folders. It must exist before the cases run, since
    // a path that still leads to a file is kept as stored.
    existing.create();

    struct Case { const char* what; juce::String stored; juce::String expected; };
    // Only a missing file below the former folder is redirected: Corrado/Pianos/Gone.npno becomes
    // Tavolin/Pianos/Gone.npno, though no file is there either. A relative or empty path gives an
    // empty File, whose full path name is the empty string.
    const Case cases[] = {
        { "missing file below the former folder", support + "/Corrado/Pianos/Gone.npno", support + "/Tavolin/Pianos/Gone.npno" },
        { "existing file below the former folder", existing.getFullPathName(), existing.getFullPathName() },
        { "elsewhere", "/opt/sounds/Grand.npno", "/opt/sounds/Grand.npno" },
        { "relative", "sounds/Grand.npno", "" },
        { "empty", "", "" },
        { "letter case of the former name differs", support + "/corrado/x.npno", support + "/corrado/x.npno" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (tvlpaths::migratedPath (c.stored).getFullPathName(), c.expected) << c.what;

    EXPECT_EQ (tvlpaths::migratedPath ("~/a.npno").getFullPathName(), home.folder().getChildFile ("a.npno").getFullPathName());
}

TEST (UserFolder, FormerFolderIsMovedOnceWithItsSettings)
{
    testsupport::TempHome home;
    const auto former = tvlpaths::formerFolder();
    // This makes the former folder and its subfolders, which the text written next needs to find
    // in place.
    former.getChildFile ("Programs/A/11.crprog").create();
    former.getChildFile ("Programs/A/11.crprog").replaceWithText ("<CorradoProgram name=\"Old\"/>");
    former.getChildFile ("Corrado.settings").replaceWithText ("<PROPERTIES/>");

    const auto folder = tvlpaths::dataFolder();
    EXPECT_EQ (folder, tvlpaths::userFolder());
    EXPECT_TRUE (folder.getChildFile ("Programs/A/11.crprog").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("Tavolin.settings").existsAsFile());
    // The settings file changes its name on the way, so the old name must not turn up beside the
    // new one.
    EXPECT_FALSE (folder.getChildFile ("Corrado.settings").exists());
    EXPECT_TRUE (former.getChildFile ("Corrado.settings").existsAsFile()) << "the former folder is left as it was";

    // A second start copies nothing: a file added to the former folder stays there.
    former.getChildFile ("Later.txt").create();
    tvlpaths::dataFolder();
    EXPECT_FALSE (folder.getChildFile ("Later.txt").exists());
}

TEST (UserFolder, InterruptedCopyIsRedoneAndNeverLooksMoved)
{
    testsupport::TempHome home;
    const auto former = tvlpaths::formerFolder();
    former.getChildFile ("Pianos").createDirectory();
    former.getChildFile ("Pianos/Grand.npno").replaceWithText ("piano");

    // What a copy that died half-way leaves behind: a staging folder, no user folder.
    const auto staging = tvlpaths::userFolder().getSiblingFile ("Tavolin.moving");
    // The staged Pianos folder is left without Grand.npno, so a move that merely renamed the
    // leftovers would fail the content check below.
    staging.getChildFile ("Pianos").createDirectory();
    ASSERT_FALSE (tvlpaths::userFolder().exists());

    const auto folder = tvlpaths::dataFolder();
    EXPECT_EQ (folder.getChildFile ("Pianos/Grand.npno").loadFileAsString(), juce::String ("piano"));
    EXPECT_FALSE (staging.exists());
}

TEST (UserFolder, NothingToMoveLeavesTheFolderAlone)
{
    testsupport::TempHome home;
    EXPECT_EQ (tvlpaths::dataFolder(), tvlpaths::userFolder());
    EXPECT_FALSE (tvlpaths::userFolder().exists());
}
