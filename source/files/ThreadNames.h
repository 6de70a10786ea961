// The names the operating system shows for the instrument's threads.
#pragma once

#include <cstddef>

// The framework keeps a thread's own name (such as "Tavolin piano loader") for itself; the
// system's name is what a task list (`top -H`), a debugger and /proc/<pid>/task/*/comm show.
// Linux keeps at most 15 bytes of it and refuses a longer one outright, leaving the thread
// with its creator's name, so each kind of thread has a short one of its own here and
// names itself with it as it starts.
namespace threadnames
{
// The most bytes of a thread's name the system keeps.
inline constexpr std::size_t kMaxBytes = 15;

inline constexpr const char* pianoLoader = "Tavolin piano";
inline constexpr const char* sampleLoader = "Tavolin sample";
inline constexpr const char* decodeWorker = "Tavolin decode"; // a piano loader's decoding threads
inline constexpr const char* padDisk = "Tavolin pads";
inline constexpr const char* soundWalk = "Tavolin walk";

// Gives the calling thread its name as the system shows it: the first kMaxBytes bytes of
// `name`, so a name too long is cut rather than lost. Allocates nothing and never throws,
// so any thread may call it first thing.
void nameThisThread (const char* name) noexcept;
} // namespace threadnames
