// Fresh home and temporary folders for tests.
#include "support/TempHome.h"

#include <cstdlib>
#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace testsupport
{
static juce::File makeUniqueFolder (const juce::String& prefix)
{
    auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
    auto dir = base.getNonexistentChildFile (prefix + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()), {}, false);
    dir.createDirectory();
    return dir;
}

TempHome::TempHome() : root (makeUniqueFolder ("tavolin-home-"))
{
    if (const char* old = std::getenv ("HOME"))
    {
        previous = juce::String::fromUTF8 (old);
        hadPrevious = true;
    }
    ::setenv ("HOME", root.getFullPathName().toRawUTF8(), 1);
}

TempHome::~TempHome()
{
    if (hadPrevious)
        ::setenv ("HOME", previous.toRawUTF8(), 1);
    else
        ::unsetenv ("HOME");
    root.deleteRecursively();
}

TempFolder::TempFolder() : root (makeUniqueFolder ("tavolin-test-")) {}

TempFolder::~TempFolder() { root.deleteRecursively(); }
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}

bool isLink (const juce::File& f)
{
   #if JUCE_WINDOWS
    return f.isSymbolicLink();
   #else
    struct stat st {};
    return ::lstat (f.getFullPathName().toRawUTF8(), &st) == 0 && S_ISLNK (st.st_mode);
   #endif
}
} // namespace testsupport
