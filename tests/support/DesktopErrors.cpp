// Ignoring X errors in test processes.
#include "support/DesktopErrors.h"

#if defined(__linux__)
 #include <dlfcn.h>
#endif

namespace testsupport
{
#if defined(__linux__)
namespace
{
// Matches Xlib's handler type: int (*)(Display*, XErrorEvent*).
int ignoreError (void*, void*) { return 0; }
} // namespace

void ignoreDesktopErrors()
{
    // The framework loads libX11 when it first needs it and gets this same instance;
    // the handler is the library's state, so it holds for the framework's calls too.
    // The library stays loaded.
    void* x11 = dlopen ("libX11.so.6", RTLD_NOW);
    if (x11 == nullptr)
        return;
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
        set (ignoreError);
}
#else
void ignoreDesktopErrors() {}
#endif
} // namespace testsupport
