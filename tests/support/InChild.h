// Running a piece of a test in a forked copy of the test process.
#pragma once

#include "support/HangGuard.h"

#include <functional>
#include <string>
#include <vector>

// Some conditions cannot be set up for one piece of a test in the test process itself:
// a file-size limit that holds even for the superuser, or running as a user without the
// superuser's rights. inChild runs `work` in a forked copy of the process under them and
// gives back the text it returned. The copy runs only `work` (no other thread of the
// test process exists there) and ends without running the process's exit handlers.
namespace testsupport
{
struct ChildConditions
{
    long long fileSizeLimit = -1; // bytes a file may reach; -1 for no limit. SIGXFSZ is ignored, so writes past it fail
    bool asNobody = false;        // run as the user "nobody" (65534) when this process is the superuser
};

// True when this process is the superuser, so that asNobody changes who runs the work.
bool isSuperuser();

// The text `work` returned; or, when the child gave none, a text that starts with
// "child: " and says why (it could not set up the conditions, crashed, or overran
// `boundMs`, a hang guard, and was killed).
std::string inChild (const ChildConditions& conditions, const std::function<std::string()>& work,
                     double boundMs = kHangGuardMs);

// `count` forked copies at once, each running `work` with its index (0 ..), let go
// together once all of them are running, so that what they do overlaps. The text each
// returned, by index, or "child: ..." as above.
std::vector<std::string> inChildrenAtOnce (int count, const std::function<std::string (int)>& work,
                                          double boundMs = kHangGuardMs);
} // namespace testsupport
