// The last steps of a save and of a kept copy: what is replaced is what was first seen,
// a name the system refuses gets nothing, a copy cut short never stands under its name,
// and temporary files a killed save left are cleared.
#include <gtest/gtest.h>

#include "files/SafeSave.h"
#include "files/SysCalls.h"
#include "support/InChild.h"
#include "support/LinkChain.h"
#include "support/TempHome.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <utility>

namespace
{
using testsupport::namesIn;

} // namespace

namespace
{
// What another program does as a save starts writing its new bytes (its hidden temporary
// file opened), on the saving thread, through the table of system calls.
std::function<void()> asTheSaveWrites;
int openAndStandIn (int folder, const char* name, int flags, mode_t mode)
{
    if ((flags & O_CREAT) != 0 && asTheSaveWrites)
        std::exchange (asTheSaveWrites, nullptr)();
    return syscalls::real().openat (folder, name, flags, mode);
}
} // namespace

// Something put in the file's place while the new bytes are written (another program's
// file, or a file where there was none) is not what the save first saw, so the save
// fails and leaves it.
TEST (SafeSaveLastSteps, AStandInPutInTheFilesPlaceMeanwhileIsNotReplaced)
{
    struct Case { const char* what; bool oldFileThere; };
    const Case cases[] = { { "a stand-in for the old file", true }, { "a file where none was", false } };
    for (const auto& c : cases)
    {
        testsupport::TempFolder tmp;
        const auto target = tmp.file ("list.xml");
        if (c.oldFileThere)
        {
            ASSERT_TRUE (target.replaceWithText ("the old list")) << c.what;
        }
        asTheSaveWrites = [&]
        {
            if (c.oldFileThere)
                target.moveFileTo (tmp.file ("list.xml.moved"));
            target.replaceWithText ("the stand-in");
        };
        {
            const syscalls::ScopedTable standIn ([] (syscalls::Table& t) { t.openat = openAndStandIn; });
            EXPECT_FALSE (safesave::replace (target, "the new list", 12)) << c.what;
        }
        EXPECT_EQ (target.loadFileAsString(), "the stand-in") << c.what;
        EXPECT_EQ (namesIn (tmp.folder()), c.oldFileThere ? juce::StringArray ({ "list.xml", "list.xml.moved" })
                                                          : juce::StringArray ({ "list.xml" }))
            << c.what << ": no temporary file is left";
    }

    // Without a stand-in the same save goes through.
    testsupport::TempFolder tmp;
    const auto target = tmp.file ("list.xml");
    ASSERT_TRUE (target.replaceWithText ("the old list"));
    EXPECT_TRUE (safesave::replace (target, "the new list", 12));
    EXPECT_EQ (target.loadFileAsString(), "the new list");
}

// What a save killed part-way left (its hidden temporary file) goes with the next save of
// that name once it is a minute old; a save under way elsewhere (younger), a link or a
// folder by such a name, and another file's temporaries are left alone.
TEST (SafeSaveLastSteps, StaleTemporariesOfTheNameAreRemovedAndNothingElse)
{
    testsupport::TempFolder tmp;
    const auto target = tmp.file ("list.xml");
    ASSERT_TRUE (target.replaceWithText ("old"));
    const auto outside = tmp.file ("outside");
    ASSERT_TRUE (outside.replaceWithText ("not a temporary file"));

    struct Case { const char* what; const char* name; int ageSeconds; bool link, folder, removed; };
    const Case cases[] = {
        { "a stale temporary file", ".list.xml.saving-1a2b3c4d", 120, false, false, true },
        { "another stale one", ".list.xml.saving-ffffffff", 3600, false, false, true },
        { "a save under way", ".list.xml.saving-00000001", 5, false, false, false },
        { "a link by that name", ".list.xml.saving-00000002", 120, true, false, false },
        { "a folder by that name", ".list.xml.saving-00000003", 120, false, true, false },
        { "another file's temporary", ".other.xml.saving-00000004", 120, false, false, false },
        { "a name that only starts alike", ".list.xml.savings", 120, false, false, false },
    };
    for (const auto& c : cases)
    {
        const auto f = tmp.file (c.name);
        if (c.link)
            ASSERT_TRUE (outside.createSymbolicLink (f, false)) << c.what;
        else if (c.folder)
            ASSERT_TRUE (f.createDirectory()) << c.what;
        else
            ASSERT_TRUE (f.replaceWithText ("cut short")) << c.what;
        ASSERT_TRUE (testsupport::setTimesInThePast (f, c.ageSeconds)) << c.what;
    }

    ASSERT_TRUE (safesave::replace (target, "new", 3));
    EXPECT_EQ (target.loadFileAsString(), "new");
    for (const auto& c : cases)
    {
        struct stat st {};
        EXPECT_EQ (::lstat (tmp.file (c.name).getFullPathName().toRawUTF8(), &st) != 0, c.removed) << c.what;
    }
    EXPECT_EQ (outside.loadFileAsString(), "not a temporary file");
}

// A name the system will not follow (more levels of links in one lookup than it allows)
// leads to no file for every other program, so the save writes nothing at its end.
TEST (SafeSaveLastSteps, ANameTheSystemRefusesIsNotWrittenThrough)
{
    struct Case { const char* what; int links; bool refused; };
    const Case cases[] = { { "25 links, each in a linked folder", 25, true }, { "5 links, each in a linked folder", 5, false } };
    for (const auto& c : cases)
    {
        testsupport::TempFolder tmp;
        const auto end = tmp.file ("midi.map");
        ASSERT_TRUE (end.replaceWithText ("the user's map"));
        const auto name = testsupport::linkChainThroughLinkedFolders (tmp.folder(), c.links, end);
        ASSERT_NE (name, juce::File()) << c.what;
        struct stat st {};
        ASSERT_EQ (::stat (name.getFullPathName().toRawUTF8(), &st) != 0, c.refused) << c.what << ": as the system sees it";

        EXPECT_EQ (safesave::replace (name, "new", 3), ! c.refused) << c.what;
        EXPECT_EQ (end.loadFileAsString(), c.refused ? "the user's map" : "new") << c.what;
        EXPECT_TRUE (name.isSymbolicLink()) << c.what;
    }
}

// A copy killed part-way (here by a file-size limit with its default signal, as a crash
// or a power loss would cut it) leaves nothing under the copy's name; the next copy takes
// that name, whole.
TEST (SafeSaveLastSteps, ACopyCutShortByAKillNeverStandsUnderItsName)
{
    testsupport::TempFolder tmp;
    const auto copy = tmp.file ("Song List.xml.unreadable");
    const juce::String bytes = juce::String::repeatedString ("<SONG name=\"a\"/>", 37504);
    ASSERT_GT (bytes.getNumBytesAsUTF8(), (size_t) 600000);

    testsupport::ChildConditions limited;
    limited.fileSizeLimit = 262144;
    const auto said = testsupport::inChild (limited, [&] {
        std::signal (SIGXFSZ, SIG_DFL);
        return safesave::createWhole (copy, bytes.toRawUTF8(), bytes.getNumBytesAsUTF8(), 0644) ? "made" : "not made";
    });
    EXPECT_EQ (said.rfind ("child: ended abnormally", 0), 0u) << "the copy's writer was killed: " << said;
    struct stat st {};
    EXPECT_NE (::lstat (copy.getFullPathName().toRawUTF8(), &st), 0) << "nothing stands under the copy's name";

    ASSERT_TRUE (safesave::createWhole (copy, bytes.toRawUTF8(), bytes.getNumBytesAsUTF8(), 0644));
    EXPECT_EQ (copy.loadFileAsString(), bytes);
}
