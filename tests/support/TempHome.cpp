// Fresh home and temporary folders for tests.
#include "support/TempHome.h"

#include <cstdlib>
#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/time.h>
 #include <unistd.h>
#endif

namespace testsupport
{
static juce::File makeUniqueFolder (const juce::String& prefix)
{
    auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // The random 64-bit name keeps test processes running side by side apart, and a name that
    // exists already is changed until it is free.
    auto dir = base.getNonexistentChildFile (prefix + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()), {}, false);
    dir.createDirectory();
    return dir;
}

// The folder is made in the initialiser, before HOME changes, so its place follows from the
// environment the test started in.
TempHome::TempHome() : root (makeUniqueFolder ("tavolin-home-"))
{
    // The text is copied before setenv(), which may invalidate the pointer getenv() returned. The
    // flag tells an unset HOME from an empty one.
    if (const char* old = std::getenv ("HOME"))
    {
        previous = juce::String::fromUTF8 (old);
        hadPrevious = true;
    }
    ::setenv ("HOME", root.getFullPathName().toRawUTF8(), 1);
}

TempHome::~TempHome()
{
    // An unset variable has to be removed again, as setting it to an empty text would leave it
    // present.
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
    // Only the folder's direct contents are listed, hidden files included.
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        names.add (f.getFileName());
    // Sorting minds the case, so "B" comes before "a"; expected lists must follow that order.
    names.sort (false);
    return names;
}

bool makeEmptyFile (const juce::File& f)
{
   #if JUCE_WINDOWS
    return f.create().wasOk();
   #else
    // There is no O_TRUNC or O_EXCL, so a file already there is opened with its contents kept and
    // counts as success.
    const int fd = ::open (f.getFullPathName().toRawUTF8(), O_CREAT | O_WRONLY, 0644);
    return fd >= 0 && ::close (fd) == 0;
   #endif
}
bool setTimesInThePast (const juce::File& f, int seconds)
{
   #if JUCE_WINDOWS
    return f.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::seconds (seconds));
   #else
    timeval now {};
    ::gettimeofday (&now, nullptr);
    // The first element is the access time and the second the modification time, both in whole
    // seconds.
    const timeval then[2] = { { now.tv_sec - seconds, 0 }, { now.tv_sec - seconds, 0 } };
    return ::lutimes (f.getFullPathName().toRawUTF8(), then) == 0;
   #endif
}
} // namespace testsupport
