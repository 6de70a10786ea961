// Showing a folder: the desktop's opener gets the folder as one argument, and a folder
// name written like shell code runs nothing.
#include "panel/UiSeams.h"
#include "support/HangGuard.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if JUCE_LINUX
namespace
{
// Puts a stand-in "xdg-open" first on PATH that writes its arguments, one per line
// between brackets, to a log; PATH comes back on destruction.
struct FakeOpener
{
    explicit FakeOpener (const juce::File& dir) : bin (dir.getChildFile ("bin")), log (dir.getChildFile ("opened.txt"))
    {
        bin.createDirectory();
        const auto script = bin.getChildFile ("xdg-open");
        script.replaceWithText ("#!/bin/sh\n"
                                "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> '" + log.getFullPathName() + "'; done\n"
                                "printf 'done\\n' >> '" + log.getFullPathName() + "'\n",
                                false, false, "\n");
        script.setExecutePermission (true);
        if (const char* p = std::getenv ("PATH"))
            oldPath = p;
        ::setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    }
    ~FakeOpener() { ::setenv ("PATH", oldPath.toRawUTF8(), 1); }

    // The log once the opener has finished, or empty at the hang guard.
    juce::String waitForLog() const
    {
        testsupport::pollUntil ([this] { return log.loadFileAsString().endsWith ("done\n"); });
        const auto text = log.loadFileAsString();
        return text.endsWith ("done\n") ? text : juce::String();
    }

    juce::File bin, log;
    juce::String oldPath;
};
} // namespace

TEST (ScreenReveal, AHostileFolderNameIsPassedAsOneArgumentAndRunsNothing)
{
    testsupport::TempFolder dir;
    FakeOpener opener (dir.folder());
    const juce::String hostile = "it's \"mine\"; touch pwned1 $(touch pwned2) `touch pwned3` & touch pwned4";
    const auto folder = dir.file ("Sounds").getChildFile (hostile);
    ASSERT_TRUE (folder.createDirectory());

    // Whatever a shell would run, it would run here.
    const auto before = juce::File::getCurrentWorkingDirectory();
    folder.getParentDirectory().setAsCurrentWorkingDirectory();
    const bool started = uiseams::revealWithoutShell (folder);
    const auto log = opener.waitForLog();
    before.setAsCurrentWorkingDirectory();

    ASSERT_TRUE (started);
    EXPECT_EQ (log, "[" + folder.getFullPathName() + "]\ndone\n");
    for (const char* name : { "pwned1", "pwned2", "pwned3", "pwned4" })
    {
        EXPECT_FALSE (folder.getParentDirectory().getChildFile (name).exists()) << name;
        EXPECT_FALSE (dir.file (name).exists()) << name;
    }
}

TEST (ScreenReveal, AFileIsShownByItsFolder)
{
    testsupport::TempFolder dir;
    FakeOpener opener (dir.folder());
    const auto file = dir.file ("Pianos/Grand.npno");
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("x");
    ASSERT_TRUE (uiseams::revealWithoutShell (file));
    EXPECT_EQ (opener.waitForLog(), "[" + dir.file ("Pianos").getFullPathName() + "]\ndone\n");
}
#endif
