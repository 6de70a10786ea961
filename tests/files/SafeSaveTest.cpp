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

// A file the user keeps elsewhere through a symbolic link (a synchronised folder, say)
// stays linked: the save lands in the file the link leads to, and no temporary file is
// left beside either.
TEST (SafeSave, ALinkStaysALinkAndItsTargetTakesTheSave)
{
    struct Case
    {
        const char* what;
        const char* linkTo;        // what the link named "link.xml" holds
        const char* viaLink;       // a second link in the chain, or null
        const char* written;       // where the bytes must end up
        bool targetExists;
    };
    const Case cases[] = {
        { "a link by full path", "{root}/synced/real.xml", nullptr, "synced/real.xml", true },
        { "a link by relative path", "synced/real.xml", nullptr, "synced/real.xml", true },
        { "a chain of two links", "{root}/hop.xml", "synced/real.xml", "synced/real.xml", true },
        { "a link to a file not yet there", "synced/real.xml", nullptr, "synced/real.xml", false },
    };
    for (const auto& c : cases)
    {
        testsupport::TempFolder tmp;
        const auto root = tmp.folder().getFullPathName();
        ASSERT_TRUE (tmp.file ("synced").createDirectory());
        const auto real = tmp.file (c.written);
        if (c.targetExists)
            ASSERT_TRUE (real.replaceWithText ("old"));
        if (c.viaLink != nullptr)
            ASSERT_TRUE (tmp.file (c.viaLink).createSymbolicLink (tmp.file ("hop.xml"), false));
        const auto link = tmp.file ("link.xml");
        ASSERT_TRUE (juce::File::createSymbolicLink (link, juce::String (c.linkTo).replace ("{root}", root), false)) << c.what;

        juce::XmlElement doc ("R");
        doc.setAttribute ("v", "new");
        ASSERT_TRUE (safesave::replaceWithXml (link, doc)) << c.what;

        EXPECT_TRUE (link.isSymbolicLink()) << c.what;
        EXPECT_TRUE (real.existsAsFile() && ! real.isSymbolicLink()) << c.what;
        EXPECT_TRUE (real.loadFileAsString().contains ("v=\"new\"")) << c.what;
        EXPECT_TRUE (link.loadFileAsString().contains ("v=\"new\"")) << c.what << ": read through the link";
        EXPECT_EQ (namesIn (tmp.file ("synced")), juce::StringArray ({ "real.xml" })) << c.what;
        auto top = namesIn (tmp.folder());
        top.removeString ("hop.xml");
        EXPECT_EQ (top, juce::StringArray ({ "link.xml", "synced" })) << c.what;
    }
}
