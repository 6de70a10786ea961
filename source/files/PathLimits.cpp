// The platform's limits on paths, and the test of a path read from outside.
#include "files/PathLimits.h"

#include <climits>

#if ! JUCE_WINDOWS
 #include <limits.h>
#endif

namespace pathlimits
{
// Supplies the platform's path limits, with fallbacks where it defines none, and tests a path
// against them in one pass over its UTF-8 bytes.
int maxPathBytes()
{
   #ifdef PATH_MAX
    return PATH_MAX;
   #else
    return 1024;
   #endif
}

int maxComponentBytes()
{
   #ifdef NAME_MAX
    return NAME_MAX;
   #else
    return 255;
   #endif
}

bool isUsable (const juce::String& fullPath)
{
    const auto* p = fullPath.toRawUTF8();
    const auto bytes = fullPath.getNumBytesAsUTF8();
    if (bytes == 0 || bytes >= (size_t) maxPathBytes())
        return false;

    int components = 0;
    size_t run = 0;
    // The extra step at i == bytes closes the last component; empty runs are not counted, so
    // "/a//b" has two.
    for (size_t i = 0; i <= bytes; ++i)
    {
        if (i == bytes || p[i] == '/' || p[i] == '\\')
        {
            if (run > 0 && ++components > kMaxComponents)
                return false;
            run = 0;
        }
        else if (++run > (size_t) maxComponentBytes())
        {
            return false;
        }
    }
    return true;
}
} // namespace pathlimits
