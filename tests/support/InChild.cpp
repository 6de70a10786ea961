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
void writeAll (int fd, const std::string& text)
{
    for (std::size_t done = 0; done < text.size();)
    {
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
        const rlimit limit { (rlim_t) c.fileSizeLimit, (rlim_t) c.fileSizeLimit };
        if (::setrlimit (RLIMIT_FSIZE, &limit) != 0)
            return "child: no file-size limit";
    }
    if (c.asNobody && ::geteuid() == 0)
    {
        const gid_t nobody = 65534;
        if (::setgroups (0, nullptr) != 0 || ::setgid (nobody) != 0 || ::setuid (65534) != 0)
            return "child: cannot become nobody";
    }
    return {};
}
} // namespace

bool isSuperuser() { return ::geteuid() == 0; }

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
        auto text = setUp (conditions);
        if (text.empty())
            text = work();
        writeAll (fds[1], text);
        ::close (fds[1]);
        ::_exit (0);
    }

    ::close (fds[1]);
    std::string text;
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds ((long long) (boundMs * 1000.0));
    bool overran = false;
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (until - std::chrono::steady_clock::now()).count();
        if (left <= 0)
        {
            overran = true;
            break;
        }
        pollfd p { fds[0], POLLIN, 0 };
        const int ready = ::poll (&p, 1, (int) left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char buffer[4096];
        const auto n = ::read (fds[0], buffer, sizeof (buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append (buffer, (std::size_t) n);
    }
    ::close (fds[0]);
    if (overran)
        ::kill (pid, SIGKILL);
    int status = 0;
    while (::waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
    if (overran)
        return "child: overran its bound and was killed";
    if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return "child: ended abnormally (status " + std::to_string (status) + ")";
    return text;
}
} // namespace testsupport
