// Forked copies of the test process for pieces of a test run under other conditions.
#include "support/InChild.h"

#include <csignal>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace testsupport
{
namespace
{
// Forks the test process and brings each child's text back through a pipe of its own. A child runs
// the work, writes the text and leaves through _exit, while the parent lets collect read to the
// end of the pipe and then reap the child. The parent must close its copy of the writing end
// first, since a pipe ends only when no process holds that end. Failures travel as text starting
// with "child: ", so the work should not return such a text itself.
void writeAll (int fd, const std::string& text)
{
    for (std::size_t done = 0; done < text.size();)
    {
        // A pipe may take only part of a long text, so each round goes on from what was taken.
        const auto n = ::write (fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += (std::size_t) n;
    }
}

std::string setUp (const ChildConditions& c)
{
    std::signal (SIGXFSZ, SIG_IGN);
    if (c.fileSizeLimit >= 0)
    {
        // The soft and hard limits are set alike, so work running without the superuser's rights
        // cannot raise the limit again.
        const rlimit limit { (rlim_t) c.fileSizeLimit, (rlim_t) c.fileSizeLimit };
        if (::setrlimit (RLIMIT_FSIZE, &limit) != 0)
            return "child: no file-size limit";
    }
    if (c.asNobody && ::geteuid() == 0)
    {
        const gid_t nobody = 65534;
        // The user id goes last: once setuid has given up the superuser's rights, the groups could
        // no longer be changed.
        if (::setgroups (0, nullptr) != 0 || ::setgid (nobody) != 0 || ::setuid (65534) != 0)
            return "child: cannot become nobody";
    }
    return {};
}
} // namespace

bool isSuperuser() { return ::geteuid() == 0; }

namespace
{
// What a forked child wrote to `fd` until it closed it, and how it ended; killed when it
// overruns `until`.
std::string collect (pid_t pid, int fd, std::chrono::steady_clock::time_point until)
{
    std::string text;
    bool overran = false;
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (until - std::chrono::steady_clock::now()).count();
        if (left <= 0)
        {
            overran = true;
            break;
        }
        pollfd p { fd, POLLIN, 0 };
        const int ready = ::poll (&p, 1, (int) left);
        if (ready < 0 && errno == EINTR)
            continue;
        // A timeout goes round once more, and the deadline check at the top then ends the loop.
        if (ready <= 0)
            continue;
        char buffer[4096];
        const auto n = ::read (fd, buffer, sizeof (buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append (buffer, (std::size_t) n);
    }
    ::close (fd);
    if (overran)
        ::kill (pid, SIGKILL);
    int status = 0;
    // Waiting comes after reading, because a child with more text than the pipe holds cannot end
    // until someone reads it.
    while (::waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
    if (overran)
        return "child: overran its bound and was killed";
    // The number shown is the raw wait status, not the exit code: on Linux, exit code 1 appears as
    // 256.
    if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return "child: ended abnormally (status " + std::to_string (status) + ")";
    return text;
}
} // namespace

std::string inChild (const ChildConditions& conditions, const std::function<std::string()>& work, double boundMs)
{
    int fds[2];
    if (::pipe (fds) != 0)
        return "child: no pipe";

    const pid_t pid = ::fork();
    if (pid < 0)
    {
        ::close (fds[0]);
        ::close (fds[1]);
        return "child: no fork";
    }
    if (pid == 0)
    {
        ::close (fds[0]);
        // A failed setup is sent in place of the work's text, so the work never runs under
        // conditions it did not ask for.
        auto text = setUp (conditions);
        if (text.empty())
            text = work();
        writeAll (fds[1], text);
        ::close (fds[1]);
        ::_exit (0);
    }

    ::close (fds[1]);
    return collect (pid, fds[0], std::chrono::steady_clock::now() + std::chrono::microseconds ((long long) (boundMs * 1000.0)));
}

std::vector<std::string> inChildrenAtOnce (int count, const std::function<std::string (int)>& work, double boundMs)
{
    // Every child waits to read the end of this pipe, which comes when the parent closes
    // its writing end after the last fork.
    int go[2];
    if (::pipe (go) != 0)
        return std::vector<std::string> ((std::size_t) count, "child: no pipe");
    std::vector<pid_t> pids;
    std::vector<int> outputs;
    // When a pipe or fork fails, that index and those after it keep this text; the children
    // already started still run and are collected.
    std::vector<std::string> texts ((std::size_t) count, "child: no fork");
    for (int i = 0; i < count; ++i)
    {
        int fds[2];
        if (::pipe (fds) != 0)
            break;
        const pid_t pid = ::fork();
        if (pid < 0)
        {
            ::close (fds[0]);
            ::close (fds[1]);
            break;
        }
        if (pid == 0)
        {
            ::close (fds[0]);
            ::close (go[1]);
            for (int other : outputs)
                ::close (other);
            char c;
            // Nothing is ever written to this pipe: read gives 0 once the parent and every child
            // have closed go[1], which is why each child closes its own copy first.
            while (::read (go[0], &c, 1) < 0 && errno == EINTR) {}
            ::close (go[0]);
            std::signal (SIGXFSZ, SIG_IGN);
            writeAll (fds[1], work (i));
            ::close (fds[1]);
            ::_exit (0);
        }
        ::close (fds[1]);
        pids.push_back (pid);
        outputs.push_back (fds[0]);
    }
    ::close (go[0]);
    ::close (go[1]);
    // One deadline serves all the children, so collecting them in turn does not multiply the bound
    // by their count.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds ((long long) (boundMs * 1000.0));
    for (std::size_t i = 0; i < pids.size(); ++i)
        texts[i] = collect (pids[i], outputs[i], until);
    return texts;
}
} // namespace testsupport
