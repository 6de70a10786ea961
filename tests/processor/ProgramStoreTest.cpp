// Program files: paths, writing, reading, listing and hostile files.
#include <gtest/gtest.h>

#include "processor/ProgramStore.h"
#include "processor/UserFolder.h"
#include "support/Fifo.h"
#include "support/FullDisk.h"
#include "support/HostileXml.h"
#include "support/TempHome.h"

#include <set>

namespace
{
// The path is taken below ProgramStore::folder(), so a test must create its TempHome first.
// Missing folders are made, and an existing file is replaced.
void write (const char* relativePath, const char* text)
{
    auto f = ProgramStore::folder().getChildFile (relativePath);
    f.getParentDirectory().createDirectory();
    f.replaceWithText (text);
}
} // namespace

TEST (ProgramLocation, LabelsIndicesAndFiles)
{
    testsupport::TempHome home;
    struct Case { ProgramLocation at; const char* label; int flat; const char* file; };
    // The flat index is bank * 64 + page * 8 + slot, all counted from 0, while the label and file
    // name count page and slot from 1. Thus { 2, 4, 7 } is 128 + 32 + 7 = 167, with the label C:58
    // and the file C/58.
    const Case cases[] = {
        { { 0, 0, 0 }, "A:11", 0, "A/11.crprog" },
        { { 2, 4, 7 }, "C:58", 167, "C/58.crprog" },
        { { 7, 7, 7 }, "H:88", 511, "H/88.crprog" },
        { { 1, 0, 3 }, "B:14", 67, "B/14.crprog" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.at.label(), juce::String (c.label));
        EXPECT_EQ (c.at.flatIndex(), c.flat) << c.label;
        EXPECT_EQ (ProgramLocation::fromFlatIndex (c.flat), c.at) << c.label;
        EXPECT_EQ (ProgramStore::fileFor (c.at), ProgramStore::folder().getChildFile (c.file)) << c.label;
    }
    EXPECT_EQ (ProgramStore::folder(), tvlpaths::userFolder().getChildFile ("Programs"));
}

TEST (ProgramLocation, OutOfRangeValuesAreClamped)
{
    testsupport::TempHome home;
    // Below the range the index is held at 0, and above it at 511.
    EXPECT_EQ (ProgramLocation::fromFlatIndex (-5), (ProgramLocation { 0, 0, 0 }));
    EXPECT_EQ (ProgramLocation::fromFlatIndex (600), (ProgramLocation { 7, 7, 7 }));
    // A location from outside can never name a file outside the store's 8 x 8 x 8 files.
    EXPECT_EQ (ProgramStore::fileFor ({ 9, -1, 12 }), ProgramStore::folder().getChildFile ("H/18.crprog"));
    // The parts are clamped one by one. In the check above, 9 becomes bank H, -1 becomes page 0
    // and 12 becomes slot 7, which gives H/18. Here only the bank changes.
    EXPECT_EQ (ProgramStore::fileFor ({ -30, 0, 0 }), ProgramStore::folder().getChildFile ("A/11.crprog"));
}

TEST (ProgramStore, SaveWritesTheDefaultTextFormAndLoadsItBack)
{
    testsupport::TempHome home;
    juce::XmlElement program ("CorradoProgram");
    program.setAttribute ("name", "Ballad");
    program.setAttribute ("version", 1);
    program.setAttribute ("piano", "/sounds/Grand.npno");
    auto* params = program.createNewChildElement ("PARAMS");
    auto* p = params->createNewChildElement ("P");
    p->setAttribute ("id", "cutoff");
    p->setAttribute ("v", 1234.5678901234); // written in its shortest exact form

    ASSERT_TRUE (ProgramStore::save ({ 2, 4, 7 }, program)) << "creates Programs and the bank folder";
    const auto file = ProgramStore::folder().getChildFile ("C/58.crprog");
    const auto text = file.loadFileAsString();
    // Pins the written text itself: the header, the blank line, CRLF line ends and indents of two
    // spaces. Reading the file back would not notice a change in these.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<CorradoProgram"));
    EXPECT_TRUE (text.contains ("\r\n  <PARAMS>\r\n    <P id=\"cutoff\""));
    EXPECT_TRUE (text.endsWith ("</CorradoProgram>\r\n"));

    auto back = ProgramStore::load ({ 2, 4, 7 });
    ASSERT_NE (back, nullptr);
    // With false, the order of the attributes has to match as well.
    EXPECT_TRUE (back->isEquivalentTo (&program, false));
    EXPECT_EQ (back->getChildByName ("PARAMS")->getChildElement (0)->getDoubleAttribute ("v"), 1234.5678901234);
}

TEST (ProgramStore, LoadRules)
{
    testsupport::TempHome home;
    // Only the case of the root tag differs from the usual one, so a strict comparison would
    // reject this file.
    write ("A/11.crprog", "<corradoprogram name=\"lower\"/>");
    write ("A/12.crprog", "<OtherRoot name=\"x\"/>");
    write ("A/13.crprog", "not a program at all");

    ASSERT_NE (ProgramStore::load ({ 0, 0, 0 }), nullptr) << "root tag compared ignoring case";
    EXPECT_EQ (ProgramStore::load ({ 0, 0, 1 }), nullptr) << "another root";
    EXPECT_EQ (ProgramStore::load ({ 0, 0, 2 }), nullptr) << "does not parse";
    EXPECT_EQ (ProgramStore::load ({ 0, 0, 3 }), nullptr) << "missing";
}

TEST (ProgramStore, NamesListsOnlyWellNamedFilesDirectlyInBankFolders)
{
    testsupport::TempHome home;
    write ("A/11.crprog", "<CorradoProgram name=\"First\"/>");
    write ("B/88.crprog", "<CorradoProgram/>");
    write ("C/12.crprog", "<Other name=\"x\"/>");
    write ("D/34.crprog", "not xml");
    write ("H/88.crprog", "<CorradoProgram name=\"Last\"/>");
    // The content is valid, so only the path can rule these files out: a digit outside 1 to 8, one
    // digit or three, a letter, a folder too deep, another extension. An entry called "Bad" would
    // show that one slipped through.
    for (const char* bad : { "A/19.crprog", "A/1.crprog", "A/123.crprog", "A/a1.crprog", "A/90.crprog", "A/sub/22.crprog", "A/22.xml" })
        write (bad, "<CorradoProgram name=\"Bad\"/>");

    const auto names = ProgramStore::names();
    // Keys are flat indices: B/88 is 64 + 63 = 127 and D/34 is 192 + 16 + 3 = 211. A missing name,
    // another root and text that does not parse all fall back to "Program", so a used slot never
    // looks free.
    const std::map<unsigned int, juce::String> expected = {
        { 0u, "First" }, { 127u, "Program" }, { 129u, "Program" }, { 211u, "Program" }, { 511u, "Last" },
    };
    EXPECT_EQ (names, expected);
}

TEST (ProgramStore, SaveFailureLeavesTheOldFileAndSaysSo)
{
    testsupport::TempHome home;
    // "Programs" is a plain file, so no bank folder can be made under it.
    ProgramStore::folder().getParentDirectory().createDirectory();
    ProgramStore::folder().replaceWithText ("in the way");
    juce::XmlElement program ("CorradoProgram");
    // The failure has to come back as false, and the file in the way must be left as it was and
    // not be replaced by a folder.
    EXPECT_FALSE (ProgramStore::save ({ 0, 0, 0 }, program));
    EXPECT_EQ (ProgramStore::folder().loadFileAsString(), juce::String ("in the way"));
}

TEST (ProgramStore, HostileProgramFilesAreNoPrograms)
{
    testsupport::TempHome home;
    testsupport::TempFolder tmp;
    // The documents are built around this file. If its text were ever pulled in as the program's
    // name, the listing would say "Stolen" instead of "Program".
    const auto secret = tmp.file ("secret.txt");
    secret.replaceWithText ("Stolen");
    for (const auto& doc : testsupport::hostileDocuments ("CorradoProgram", "name", secret))
    {
        // The time covers both load and names, so a document has to be turned down quickly as well
        // as correctly.
        const auto start = juce::Time::getMillisecondCounterHiRes();
        write ("A/11.crprog", doc.text.toRawUTF8());
        EXPECT_EQ (ProgramStore::load ({ 0, 0, 0 }), nullptr) << doc.what;
        const auto names = ProgramStore::names();
        // ASSERT, because at() below throws when the entry is missing.
        ASSERT_EQ (names.count (0u), 1u) << doc.what;
        EXPECT_EQ (names.at (0u), "Program") << doc.what << ": listed as a file that does not parse";
        EXPECT_LT (testsupport::elapsedMs (start), testsupport::kHangGuardMs) << doc.what;
    }
}

TEST (ProgramStore, AFifoInPlaceOfAProgramIsNeitherOpenedNorListed)
{
    testsupport::TempHome home;
    // Opening a FIFO for reading normally blocks until a writer appears, so the store has to look
    // at the kind of file before it opens it.
    const auto fifo = ProgramStore::fileFor ({ 0, 0, 0 });
    fifo.getParentDirectory().createDirectory();
    ASSERT_TRUE (testsupport::makeFifo (fifo));
    write ("A/12.crprog", "<CorradoProgram name=\"Beside\"/>");
    std::unique_ptr<juce::XmlElement> program;
    std::map<unsigned int, juce::String> names;
    // The results are kept outside the lambda, so they can be compared after the guarded call is
    // over.
    EXPECT_TRUE (testsupport::returnsByItself (fifo, [&] {
        program = ProgramStore::load ({ 0, 0, 0 });
        names = ProgramStore::names();
    }));
    EXPECT_EQ (program, nullptr);
    // The FIFO is left out altogether, unlike an unreadable regular file, which is listed as
    // "Program". Its neighbour must still be found.
    EXPECT_EQ (names, (std::map<unsigned int, juce::String> { { 1u, "Beside" } }));
}

TEST (ProgramStore, ASaveThatRunsOutOfSpaceKeepsTheOldProgram)
{
    testsupport::TempHome home;
    juce::XmlElement program ("CorradoProgram");
    program.setAttribute ("name", "Old");
    ASSERT_TRUE (ProgramStore::save ({ 0, 0, 0 }, program));
    const auto before = ProgramStore::fileFor ({ 0, 0, 0 }).loadFileAsString();
    program.setAttribute ("name", "New");
    program.createNewChildElement ("PARAMS");
    // Created only after the first save, which therefore succeeds, and in force until the end of
    // the test.
    testsupport::FullDisk disk (50);
    EXPECT_FALSE (ProgramStore::save ({ 0, 0, 0 }, program));
    // The old text must survive in full. Writing straight over the file would already have damaged
    // it when the space ran out.
    EXPECT_EQ (ProgramStore::fileFor ({ 0, 0, 0 }).loadFileAsString(), before);
}

// What a slot holds, as the window tells it apart: a file that does not read as a program
// is listed and marked, a good one, a missing one and a FIFO are not; the FIFO is never
// opened.
TEST (ProgramStore, FilesThatDoNotReadAsProgramsAreMarked)
{
    testsupport::TempHome home;
    struct Case
    {
        const char* what;
        ProgramLocation at;
        const char* text; // null: no file; "fifo": a FIFO
        bool unreadable;
    };
    // A slot counts as unreadable only if a regular file is there and does not give a program. The
    // empty file is such a case, while an absent one is simply a free slot.
    const Case cases[] = {
        { "a program", { 0, 0, 0 }, "<CorradoProgram name=\"Good\"/>", false },
        { "a cut-off program", { 0, 0, 1 }, "<CorradoProgram name=\"Ballad", true },
        { "another root", { 0, 0, 2 }, "<Other/>", true },
        { "an empty file", { 0, 0, 3 }, "", true },
        { "no file", { 0, 0, 4 }, nullptr, false },
        { "a FIFO", { 0, 0, 5 }, "fifo", false },
    };
    for (const auto& c : cases)
    {
        const auto file = ProgramStore::fileFor (c.at);
        file.getParentDirectory().createDirectory();
        if (c.text != nullptr && juce::String (c.text) == "fifo")
            ASSERT_TRUE (testsupport::makeFifo (file));
        else if (c.text != nullptr)
            file.replaceWithText (c.text);
    }
    // Listing and loading both run under the FIFO guard, since slot 5 would block either of them
    // if it were opened.
    std::map<unsigned int, juce::String> names;
    EXPECT_TRUE (testsupport::returnsByItself (ProgramStore::fileFor ({ 0, 0, 5 }), [&] {
        names = ProgramStore::names();
        for (const auto& c : cases)
        {
            // Starts as the opposite of the expected answer, so load must write the flag both
            // ways. Leaving it untouched fails the check.
            bool unreadable = ! c.unreadable;
            ProgramStore::load (c.at, &unreadable);
            EXPECT_EQ (unreadable, c.unreadable) << c.what;
        }
    }));
    // The three marked files stay listed under the fallback name, so the window can show them as
    // taken. Slots 4 and 5 do not appear.
    EXPECT_EQ (names, (std::map<unsigned int, juce::String> { { 0u, "Good" }, { 1u, "Program" }, { 2u, "Program" }, { 3u, "Program" } }));
}
