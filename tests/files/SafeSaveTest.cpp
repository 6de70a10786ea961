// Saves that cannot write every byte report failure and keep the old file.
#include <gtest/gtest.h>

#include "files/SafeSave.h"
#include "support/Fifo.h"
#include "support/FullDisk.h"
#include "support/InChild.h"
#include "support/TempHome.h"

#include <sys/stat.h>
#if __has_include(<sys/sysmacros.h>)
 #include <sys/sysmacros.h>
#endif
#include <unistd.h>

#include <iostream>

namespace
{
using testsupport::namesIn;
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

namespace
{
struct stat statusOf (const juce::File& f)
{
    struct stat st {};
    ::lstat (f.getFullPathName().toRawUTF8(), &st);
    return st;
}

bool relativeLink (const juce::File& link, const char* target)
{
    return juce::File::createSymbolicLink (link, target, false);
}

// A character device with the numbers of the null device, made in the test's own folder,
// so that a fault replaces only this stand-in. Needs the superuser.
bool makeDevice (const juce::File& path)
{
    return ::mknod (path.getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev (1, 3)) == 0;
}
} // namespace

// A relative link means what the system makes of it: its "../" steps out of the folder
// the link really lies in, which is another folder than the path as written when that
// path runs through a linked folder. The save lands in the file the link leads to.
TEST (SafeSave, ARelativeLinkIsFollowedFromTheFolderItReallyLiesIn)
{
    struct Case
    {
        const char* what;
        bool targetExists;
        bool folderWhereTheTextPoints; // config/shared, where "../" taken as text would lead
        bool twoHops;
    };
    const Case cases[] = {
        { "the target is there, and so is a folder where the text points", true, true, false },
        { "the target is there, and nothing where the text points", true, false, false },
        { "the target is not there yet", false, false, false },
        { "two relative links, each from its own real folder", true, true, true },
    };
    for (const auto& c : cases)
    {
        testsupport::TempFolder tmp;
        for (const char* folder : { "dotfiles/app", "dotfiles/shared", "dotfiles/hop", "config" })
            ASSERT_TRUE (tmp.file (folder).createDirectory());
        ASSERT_TRUE (relativeLink (tmp.file ("config/app"), "../dotfiles/app"));
        if (c.folderWhereTheTextPoints)
            ASSERT_TRUE (tmp.file ("config/shared").createDirectory());
        const auto real = tmp.file ("dotfiles/shared/Tavolin.settings");
        if (c.targetExists)
            ASSERT_TRUE (real.replaceWithText ("old"));
        if (c.twoHops)
        {
            ASSERT_TRUE (relativeLink (tmp.file ("dotfiles/app/Tavolin.settings"), "../hop/next"));
            ASSERT_TRUE (relativeLink (tmp.file ("dotfiles/hop/next"), "../shared/Tavolin.settings"));
        }
        else
        {
            ASSERT_TRUE (relativeLink (tmp.file ("dotfiles/app/Tavolin.settings"), "../shared/Tavolin.settings"));
        }

        const auto named = tmp.file ("config/app/Tavolin.settings");
        ASSERT_TRUE (safesave::replace (named, "new", 3)) << c.what;
        EXPECT_EQ (real.loadFileAsString(), "new") << c.what;
        EXPECT_EQ (testsupport::typeOf (real), S_IFREG) << c.what;
        EXPECT_EQ (testsupport::typeOf (tmp.file ("dotfiles/app/Tavolin.settings")), S_IFLNK) << c.what;
        EXPECT_EQ (namesIn (tmp.file ("dotfiles/shared")), juce::StringArray ({ "Tavolin.settings" })) << c.what;
        if (c.folderWhereTheTextPoints)
            EXPECT_TRUE (namesIn (tmp.file ("config/shared")).isEmpty()) << c.what;
    }
}

// A save replaces a regular file or makes a missing one, nothing else: a FIFO, a socket
// or a device, in place or at the end of links, keeps its place and gets no bytes (a
// FIFO is not opened either, so the save never waits for a reader), and a loop of links
// leads to no file at all.
TEST (SafeSave, AFifoASocketOrADeviceIsNeverReplaced)
{
    struct Case
    {
        const char* what;
        const char* node;   // where the FIFO, socket, device or last link lies
        const char* link;   // the relative link the save is given, or null for the node itself
        int kind;           // S_IFIFO, S_IFSOCK, S_IFCHR, or S_IFLNK for a link back to the first
    };
    const Case cases[] = {
        { "a FIFO in place of the file", "list.xml", nullptr, S_IFIFO },
        { "a link to a FIFO", "elsewhere/fifo", "../elsewhere/fifo", S_IFIFO },
        { "a link to a socket", "elsewhere/socket", "../elsewhere/socket", S_IFSOCK },
        { "a link to a device", "elsewhere/null", "../elsewhere/null", S_IFCHR },
        { "a loop of links", "elsewhere/back", "../elsewhere/back", S_IFLNK },
    };
    for (const auto& c : cases)
    {
        testsupport::TempFolder tmp;
        ASSERT_TRUE (tmp.file ("elsewhere").createDirectory());
        ASSERT_TRUE (tmp.file ("user").createDirectory());
        const auto node = c.link != nullptr ? tmp.file (c.node) : tmp.file ("user").getChildFile (c.node);
        const bool made = c.kind == S_IFIFO ? testsupport::makeFifo (node)
                        : c.kind == S_IFSOCK ? testsupport::makeSocket (node)
                        : c.kind == S_IFLNK ? relativeLink (node, "../user/list.xml") : makeDevice (node);
        if (! made)
        {
            ASSERT_NE (c.kind, S_IFIFO);
            std::cout << "[ SKIPPED  ] " << c.what << ": this process cannot make one\n";
            continue;
        }
        const auto named = tmp.file ("user/list.xml");
        if (c.link != nullptr)
            ASSERT_TRUE (relativeLink (named, c.link)) << c.what;

        bool saved = true;
        EXPECT_TRUE (testsupport::returnsByItself (node, [&] { saved = safesave::replace (named, "new", 3); })) << c.what;
        EXPECT_FALSE (saved) << c.what;
        // A save whose caller looked first is refused by what that look found, and is no
        // save to read anew and try again.
        auto outcome = safesave::Outcome::done;
        EXPECT_TRUE (testsupport::returnsByItself (node, [&] {
            const safesave::FirstLook look (named);
            outcome = safesave::replace (look, "new", 3);
        })) << c.what;
        EXPECT_EQ (outcome, safesave::Outcome::failed) << c.what << ", looked at first";
        EXPECT_EQ (testsupport::typeOf (node), (mode_t) c.kind) << c.what << ": still what it was";
        if (c.link != nullptr)
            EXPECT_EQ (testsupport::typeOf (named), S_IFLNK) << c.what;
        EXPECT_EQ (namesIn (tmp.file ("user")), juce::StringArray ({ "list.xml" })) << c.what;
        EXPECT_EQ (namesIn (tmp.file ("elsewhere")).size(), c.link != nullptr ? 1 : 0) << c.what << ": no temporary file";
        ::unlink (node.getFullPathName().toRawUTF8()); // the framework takes a socket for a folder
    }
}

// The new file keeps what the old one was given: its mode (a private file stays private)
// and, where this process may set it, its owner and group. Through a link, the file the
// link leads to keeps its own.
TEST (SafeSave, TheNewFileTakesTheOldOnesModeAndOwner)
{
    struct Case
    {
        const char* what;
        mode_t mode;
        bool throughLink;
    };
    const Case cases[] = {
        { "private", 0600, false },
        { "group may read", 0640, false },
        { "group may write (more than the default allows)", 0664, false },
        { "private, through a link", 0600, true },
    };
    for (const auto& c : cases)
    {
        testsupport::TempFolder tmp;
        const auto real = tmp.file ("real.xml");
        ASSERT_TRUE (real.replaceWithText ("old"));
        ASSERT_EQ (::chmod (real.getFullPathName().toRawUTF8(), c.mode), 0);
        const bool chown = testsupport::isSuperuser();
        if (chown)
            ASSERT_EQ (::chown (real.getFullPathName().toRawUTF8(), 65534, 65534), 0);
        auto named = real;
        if (c.throughLink)
        {
            named = tmp.file ("link.xml");
            ASSERT_TRUE (relativeLink (named, "real.xml"));
        }

        ASSERT_TRUE (safesave::replace (named, "new", 3)) << c.what;
        const auto st = statusOf (real);
        EXPECT_EQ (real.loadFileAsString(), "new") << c.what;
        EXPECT_EQ (st.st_mode & 07777, c.mode) << c.what;
        if (chown)
        {
            EXPECT_EQ (st.st_uid, (uid_t) 65534) << c.what;
            EXPECT_EQ (st.st_gid, (gid_t) 65534) << c.what;
        }
        else
        {
            std::cout << "[ SKIPPED  ] " << c.what << ": the owner part needs the superuser\n";
        }
    }
}
