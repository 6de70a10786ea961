// Naming the calling thread for the operating system.
#include "files/ThreadNames.h"

#include <juce_core/juce_core.h>

#include <cstring>

#if ! JUCE_WINDOWS
 #include <pthread.h>
#endif

namespace threadnames
{
void nameThisThread (const char* name) noexcept
{
    char shown[kMaxBytes + 1] {};
    std::strncpy (shown, name, kMaxBytes);
#if JUCE_MAC || JUCE_IOS
    pthread_setname_np (shown);
#elif JUCE_LINUX || JUCE_BSD || JUCE_ANDROID
    pthread_setname_np (pthread_self(), shown);
#endif
}
} // namespace threadnames
