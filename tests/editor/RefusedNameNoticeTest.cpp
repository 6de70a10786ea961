// A stored file whose name the system cannot follow is told for what it is.
#include "editor/CorradoEditor.h"
#include "processor/UnreadableFiles.h"
#include "support/LinkChain.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

// The song list named through more levels of links than the system follows: the window
// says why it reads as no list and that nothing is saved into it, rather than calling it
// a folder, a device, a pipe or a socket.
TEST (RefusedNameNotice, ANameTheSystemCannotFollowIsToldForWhatItIs)
{
    testsupport::TempFolder tmp;
    const auto end = tmp.file ("Song List.xml");
    ASSERT_TRUE (end.replaceWithText ("<SONGS/>"));
    const auto name = testsupport::linkChainThroughLinkedFolders (tmp.folder(), 25, end);
    ASSERT_NE (name, juce::File());
    unreadablefiles::takeNew();
    unreadablefiles::foundNotAFile (unreadablefiles::Kind::songList, name);
    const auto reports = unreadablefiles::takeNew();
    ASSERT_EQ (reports.size(), 1u) << "kept while the name is refused, though no file is found there";

    EXPECT_EQ (CorradoEditor::unreadableNotice (reports).second,
               "The song list \"" + name.getFullPathName() + "\" could not be read, so the Song List menu shows \"No songs "
               "yet\". The system cannot follow its name to a file (it leads through too many links, or through a folder "
               "that may not be searched), so nothing is saved into it.");
}
