// Stored files whose names the system refuses to follow: a folder on the way that this
// user may not search, a link loop in a program slot. Each is told as it is read, and
// nothing is written through it.
#include <gtest/gtest.h>

#include "files/RegularFile.h"
#include "files/SafeSave.h"
#include "processor/ProgramStore.h"
#include "processor/SettingsFile.h"
#include "processor/UnreadableFiles.h"
#include "support/InChild.h"
#include "support/TempHome.h"
#include "support/SettingsWrites.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace
{
std::string describe (const std::vector<unreadablefiles::Report>& reports)
{
    if (reports.empty())
        return "nothing told";
    if (reports.size() > 1)
        return "told " + std::to_string (reports.size()) + " times";
    switch (reports[0].finding)
    {
        case unreadablefiles::Finding::damaged: return "told damaged";
        case unreadablefiles::Finding::tooLarge: return "told too large";
        case unreadablefiles::Finding::notAFile: return "told not a file";
        case unreadablefiles::Finding::unreachable: return "told unreachable";
    }
    return "told ?";
}
} // namespace

// The settings file lies in a folder that only its owner may search, and another user runs
// Tavolin: to that user the system finds no file there, nor says there is none. The file
// is told as one whose name cannot be followed, and neither a save of the settings nor a
// save of the file itself writes anything there.
TEST (RefusedNames, AFolderOnTheWayThatMayNotBeSearchedIsToldAndNotWrittenThrough)
{
    if (! testsupport::isSuperuser())
        GTEST_SKIP() << "needs the superuser, to run a part of the test as another user";
    testsupport::TempFolder tmp;
    ASSERT_EQ (::chmod (tmp.folder().getFullPathName().toRawUTF8(), 0755), 0);
    const auto locked = tmp.file ("locked");
    ASSERT_TRUE (locked.createDirectory());
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0700), 0);
    const auto file = locked.getChildFile ("Tavolin.settings");
    const juce::String before ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"midiMap\" val=\"0:7:volume:0\"/></PROPERTIES>");
    ASSERT_TRUE (file.replaceWithText (before));
    unreadablefiles::takeNew();

    const auto said = testsupport::inChild ({ -1, true }, [&] {
        std::string seen = regularfile::cannotLookUp (file) ? "refused" : "looked up";
        auto options = tvlsettings::options();
        options.millisecondsBeforeSaving = -1;
        {
            tvlsettings::SettingsFile settings (file, options);
            seen += ", " + describe (unreadablefiles::takeNew());
            settings.setValue ("skin", 2);
            seen += testsupport::saved (settings) ? ", settings saved" : ", settings not saved";
        }
        seen += safesave::replace (file, "new", 3) ? ", file saved" : ", file not saved";
        return seen;
    });
    EXPECT_EQ (said, "refused, told unreachable, settings not saved, file not saved");
    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_EQ (testsupport::namesIn (locked), juce::StringArray ("Tavolin.settings"));
}

// A program slot whose file is a link that leads round in a loop reads as an empty slot,
// and the window is told, as soon as the slot is read, that the name cannot be followed;
// storing into the slot writes nothing through it.
TEST (RefusedNames, AProgramSlotReachedThroughALinkLoopIsToldWhenItIsRead)
{
    struct Case { const char* what; bool throughAnother; };
    const Case cases[] = { { "a link to itself", false }, { "two links leading to each other", true } };
    for (const auto& c : cases)
    {
        testsupport::TempHome home;
        const ProgramLocation at { 2, 0, 5 };
        const auto slot = ProgramStore::fileFor (at);
        ASSERT_TRUE (slot.getParentDirectory().createDirectory()) << c.what;
        const juce::String leadsTo (c.throughAnother ? "loop" : slot.getFileName().toRawUTF8());
        ASSERT_TRUE (juce::File::createSymbolicLink (slot, leadsTo, false)) << c.what;
        if (c.throughAnother)
        {
            ASSERT_TRUE (juce::File::createSymbolicLink (slot.getSiblingFile (leadsTo), slot.getFileName(), false)) << c.what;
        }
        unreadablefiles::takeNew();

        bool unreadable = false;
        EXPECT_EQ (ProgramStore::load (at, &unreadable), nullptr) << c.what;
        const auto reports = unreadablefiles::takeNew();
        ASSERT_EQ (describe (reports), "told unreachable") << c.what;
        EXPECT_EQ (reports[0].kind, unreadablefiles::Kind::program) << c.what;
        EXPECT_EQ (reports[0].file, slot) << c.what;
        EXPECT_EQ (reports[0].programIndex, at.flatIndex()) << c.what;

        juce::XmlElement program ("CorradoProgram");
        EXPECT_FALSE (ProgramStore::save (at, program)) << c.what;
        EXPECT_TRUE (slot.isSymbolicLink()) << c.what;
        EXPECT_EQ (testsupport::namesIn (slot.getParentDirectory()).size(), c.throughAnother ? 2 : 1)
            << c.what << ": nothing written beside it";
    }
}
