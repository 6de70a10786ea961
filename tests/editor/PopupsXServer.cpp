// Lets windows open on a bare X server (Xvfb without a window manager), for the tests that
// open real windows.
#include <dlfcn.h>

#include <initializer_list>

namespace
{
// The framework looks up some window-manager atoms without creating them and then uses
// them unchecked, so on a server where no window manager ever created them the first
// window on the desktop ends the process with a BadAtom error. This creates them before
// the framework connects. The connection stays open for the life of the process: a
// server that sees its last client leave resets and forgets its atoms.
struct WindowManagerAtoms
{
    WindowManagerAtoms()
    {
        void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (x11 == nullptr)
            return;
        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);
        auto open = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
        auto intern = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
        if (open == nullptr || intern == nullptr)
            return;
        display = open (nullptr);
        if (display == nullptr)
            return;
        for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                  "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            intern (display, name, 0);
    }

    void* display = nullptr;
};

const WindowManagerAtoms atoms;
} // namespace
