// Following links from the folders they really lie in.
#include "files/PhysicalPath.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
 #include <unistd.h>
 #include <cerrno>
 #include <climits>
 #include <cstdlib>
 #include <vector>
#endif

namespace physicalpath
{
#if JUCE_WINDOWS
juce::File resolve (const juce::File& name) { return name; }
#else
namespace
{
// The hops one lookup of the system follows at most (SYMLOOP_MAX is 40 on Linux, 32 on
// macOS): a longer chain is no file.
constexpr int kMaxHops = 40;

// The folder with every link in it resolved; empty when it cannot be.
juce::String realFolder (const juce::String& folder)
{
    char* resolved = ::realpath (folder.toRawUTF8(), nullptr);
    if (resolved == nullptr)
        return {};
    const auto result = juce::String::fromUTF8 (resolved);
    std::free (resolved);
    return result;
}

juce::String readLink (const juce::String& path)
{
    std::vector<char> buffer (PATH_MAX + 1);
    const auto n = ::readlink (path.toRawUTF8(), buffer.data(), buffer.size());
    if (n <= 0 || (size_t) n >= buffer.size())
        return {};
    return juce::String::fromUTF8 (buffer.data(), (int) n);
}
} // namespace

juce::File resolve (const juce::File& name)
{
    auto path = name.getFullPathName();
    for (int hop = 0; hop <= kMaxHops; ++hop)
    {
        // A name ending in "/" (or "/." or "/..") names a folder, never a file to save.
        const int slash = path.lastIndexOfChar ('/');
        const auto last = path.substring (slash + 1);
        if (slash < 0 || last.isEmpty() || last == "." || last == "..")
            return {};
        const auto folder = realFolder (slash == 0 ? juce::String ("/") : path.substring (0, slash));
        if (folder.isEmpty())
            return {};
        const auto here = (folder == "/" ? folder : folder + "/") + last;

        struct stat st {};
        if (::lstat (here.toRawUTF8(), &st) != 0)
            return errno == ENOENT ? juce::File (here) : juce::File();
        if (! S_ISLNK (st.st_mode))
            return juce::File (here);

        const auto target = readLink (here);
        if (target.isEmpty())
            return {};
        path = target.startsWithChar ('/') ? target : (folder == "/" ? folder : folder + "/") + target;
    }
    return {};
}
#endif
} // namespace physicalpath
