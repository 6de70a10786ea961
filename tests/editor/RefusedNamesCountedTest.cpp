// The warning for many stored files counts the names the system refuses with what is no
// ordinary file, not with files that could not be kept.
#include "editor/CorradoEditor.h"
#include "processor/UnreadableFiles.h"
#include "support/Fifo.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

// Eight stored files told at once: five are named, and the three past them are counted
// by what became of them. Two are link loops, which the system refuses to follow, and one
// is a FIFO: all three are counted as no ordinary file, into which nothing is saved.
TEST (RefusedNameNotice, TheManyFilesNoticeCountsNamesTheSystemRefuses)
{
    testsupport::TempFolder tmp;
    unreadablefiles::takeNew();
    for (int i = 0; i < 8; ++i)
    {
        const auto name = tmp.file ("Song List " + juce::String (i) + ".xml");
        if (i == 7)
            ASSERT_TRUE (testsupport::makeFifo (name));
        else
            ASSERT_TRUE (juce::File::createSymbolicLink (name, name.getFileName(), false)) << i;
        unreadablefiles::foundNotAFile (unreadablefiles::Kind::songList, name);
    }
    const auto reports = unreadablefiles::takeNew();
    ASSERT_EQ (reports.size(), 8u) << "a name the system refuses is kept though no file is found there";

    const auto text = CorradoEditor::unreadableNotice (reports).second;
    const auto last = text.fromLastOccurrenceOf ("\n\n", false, false);
    EXPECT_EQ (last, "3 more stored files could not be read. 3 are not an ordinary file.");
    EXPECT_EQ (text.initialSectionNotContaining ("\n\n"),
               "The song list \"" + tmp.file ("Song List 0.xml").getFullPathName()
                   + "\" could not be read, so the Song List menu shows \"No songs yet\". The system cannot follow its "
                     "name to a file (it leads through too many links, or through a folder that may not be searched), "
                     "so nothing is saved into it.");
}
