// Fresh home and temporary folders for tests.
#include "support/TempHome.h"

#include <cstdlib>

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
} // namespace testsupport
