// Saves that cannot write every byte report failure and keep the old file.
#include <gtest/gtest.h>

#include "files/SafeSave.h"
#include "support/FullDisk.h"
#include "support/TempHome.h"

namespace
{
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}
} // namespace

TEST (SafeSave, ReplacesTheTargetWhole)
{
    testsupport::TempFolder tmp;
    const auto target = tmp.file ("list.xml");
    target.replaceWithText ("old");
    juce::XmlElement root ("R");
    root.setAttribute ("a", "1");
    ASSERT_TRUE (safesave::replaceWithXml (target, root));
    EXPECT_EQ (target.loadFileAsString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<R a=\"1\"/>\r\n");
    EXPECT_EQ (namesIn (tmp.folder()), juce::StringArray ({ "list.xml" })) << "no temporary file is left";
}

TEST (SafeSave, ADiskThatFillsUpPartWayKeepsTheOldFile)
{
    testsupport::TempFolder tmp;
    const auto target = tmp.file ("list.xml");
    target.replaceWithText ("the old list");
    const juce::String big = juce::String::repeatedString ("0123456789", 20000);

    struct Case { const char* what; std::size_t capacity; };
    const Case cases[] = { { "nothing fits", 0 }, { "a few bytes fit", 7 }, { "all but the last chunk", 150000 }, { "all but one byte", 199999 } };
    for (const auto& c : cases)
    {
        testsupport::FullDisk disk (c.capacity);
        EXPECT_FALSE (safesave::replace (target, big.toRawUTF8(), 200000)) << c.what;
        EXPECT_EQ (disk.failures(), 1) << c.what;
        EXPECT_EQ (target.loadFileAsString(), "the old list") << c.what;
        EXPECT_EQ (namesIn (tmp.folder()), juce::StringArray ({ "list.xml" })) << c.what;
    }
    testsupport::FullDisk roomy (200000);
    EXPECT_TRUE (safesave::replace (target, big.toRawUTF8(), 200000)) << "exactly room enough";
    EXPECT_EQ (target.getSize(), 200000);
}

TEST (SafeSave, AFolderInTheWayOrAMissingFolderFails)
{
    testsupport::TempFolder tmp;
    tmp.file ("dir").createDirectory();
    EXPECT_FALSE (safesave::replace (tmp.file ("dir"), "x", 1));
    EXPECT_FALSE (safesave::replace (tmp.file ("no/such/folder/x.xml"), "x", 1));
    EXPECT_TRUE (tmp.file ("dir").isDirectory());
}
