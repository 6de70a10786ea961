// A window manager on the test's display while it lives, for what a bare display cannot
// show: a window minimised and brought back, a desktop that makes a window active by itself
// (alt+Tab), or one that leaves a new window without the focus.
#pragma once

#include "support/DisplayLink.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>

#if JUCE_LINUX
 #include <csignal>
 #include <fcntl.h>
 #include <sys/prctl.h>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

namespace testsupport
{
// Starts openbox (Debian's openbox) on the display unless a window manager runs there
// already, which is then used as it is, and stops the one it started. The window tests
// take turns on the display, so no other test meets it.
class WindowManager
{
public:
    // Without focusNewWindows a new window opens without the focus, as some desktops leave it.
    explicit WindowManager (bool focusNewWindows = true)
    {
#if JUCE_LINUX
        auto& link = DisplayLink::get();
        if (! link.ready())
        {
            problem = "the display server's test extension (libxtst6) is needed";
            return;
        }
        if (link.windowManagerRunning())
            return;
        const auto program = findOnPath ("openbox");
        if (program.isEmpty())
        {
            problem = "a window manager is needed: openbox (Debian's openbox, see scripts/install-deps.sh)";
            return;
        }
        juce::StringArray arguments { program, "--sm-disable" };
        const juce::File shipped ("/etc/xdg/openbox/rc.xml");
        if (! focusNewWindows)
        {
            const auto text = shipped.loadFileAsString();
            if (! text.contains ("<focusNew>yes</focusNew>"))
            {
                problem = "openbox's own settings (" + shipped.getFullPathName() + ") are not as expected";
                return;
            }
            config.getFile().replaceWithText (text.replace ("<focusNew>yes</focusNew>", "<focusNew>no</focusNew>"));
            arguments.addArray ({ "--config-file", config.getFile().getFullPathName() });
        }
        std::vector<char*> argv;
        for (auto& a : arguments)
            argv.push_back (const_cast<char*> (a.toRawUTF8()));
        argv.push_back (nullptr);
        child = fork();
        if (child == 0)
        {
            // It goes with the test process, however that ends; what it has to say about
            // its own settings is not the test's.
            prctl (PR_SET_PDEATHSIG, SIGTERM);
            if (const int quiet = open ("/dev/null", O_WRONLY); quiet >= 0)
                dup2 (quiet, STDERR_FILENO);
            execv (argv[0], argv.data());
            _exit (127);
        }
        if (child < 0 || ! waitUntil ([&] { return link.windowManagerRunning() || exited(); }) || exited())
        {
            problem = "openbox did not start managing the display";
            return;
        }
        // It names itself before it is done starting; once it takes a new window into a
        // frame, it is at work.
        const auto probe = link.makeWindow ({ 0, 0, 10, 10 });
        if (! waitUntil ([&] { return link.isFramed (probe) || exited(); }) || exited())
            problem = "openbox did not take a window into a frame";
        link.destroyWindow (probe);
#else
        juce::ignoreUnused (focusNewWindows);
        problem = "window manager tests run on Linux";
#endif
    }

    ~WindowManager()
    {
#if JUCE_LINUX
        if (child <= 0)
            return;
        if (! exited())
        {
            kill (child, SIGTERM);
            waitpid (child, nullptr, 0);
        }
        // The windows it managed go back to the display as they were.
        waitUntil ([] { return ! DisplayLink::get().windowManagerRunning(); });
#endif
    }

    // Empty while it runs; else what is missing.
    juce::String problem;

private:
#if JUCE_LINUX
    static juce::String findOnPath (const juce::String& name)
    {
        for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
            if (const auto file = juce::File (folder).getChildFile (name); folder.isNotEmpty() && file.existsAsFile())
                return file.getFullPathName();
        return {};
    }

    bool exited()
    {
        if (child <= 0 || gone)
            return true;
        gone = waitpid (child, nullptr, WNOHANG) == child;
        return gone;
    }

    pid_t child = 0;
    bool gone = false;
    juce::TemporaryFile config { ".xml" };
#endif
};

// Whether the test that calls it goes on here. The first time, it runs the test again in a
// process of its own, checks that it passes there, and says no; in that process it says yes.
// The framework learns the names the window manager gives on the display as the process
// opens its first window: one opened before the window manager started never learns that
// a window is minimised. So a test under a window manager starts it first, then calls this.
inline bool inOwnProcess()
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const juce::String name = juce::String (test->test_suite_name()) + "." + test->name();
    constexpr const char* marker = "TAVOLIN_TEST_IN_OWN_PROCESS";
    if (juce::SystemStats::getEnvironmentVariable (marker, {}) == name)
        return true;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    setenv (marker, name.toRawUTF8(), 1);
    juce::ChildProcess child;
    const bool started = child.start (juce::StringArray { self.getFullPathName(), "--gtest_filter=" + name });
    unsetenv (marker);
    EXPECT_TRUE (started) << "the test could not start a process of its own";
    if (started)
    {
        const auto output = child.readAllProcessOutput();
        // Its output ends before it has exited, and the framework reads an exit it has not
        // seen yet, or one by a signal, as 0: the test's own summary says that it passed.
        const bool ended = child.waitForProcessToFinish (kHangGuardMs);
        EXPECT_TRUE (ended && child.getExitCode() == 0 && output.contains ("[  PASSED  ] 1 test."))
            << "in a process of its own:\n" << output;
    }
    return false;
}
} // namespace testsupport
