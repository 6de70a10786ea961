// The tests' own connection to the display server, beside the framework's: it presses keys
// and moves the pointer as a keyboard and a mouse do, sees where the server hands each key,
// moves the desktop's focus, makes windows of another program, and waits for outcomes.
#pragma once

#include "support/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <set>

#if JUCE_LINUX
 #include <dlfcn.h>
#endif

namespace testsupport
{
// How long a wait for an outcome may take: only a hang outlasts it.
constexpr int hangGuardMs = 3 * 60 * 1000;

// The display server's protocol numbers used here (the Xlib headers would clash with the
// framework's names).
namespace xproto
{
constexpr int keyPressEvent = 2, keyReleaseEvent = 3, mapNotify = 19, clientMessage = 33;
constexpr long keyPressMask = 1L << 0, keyReleaseMask = 1L << 1, structureNotifyMask = 1L << 17;
constexpr int revertToParent = 2;
constexpr unsigned long currentTime = 0;

// The start every event shares, and room for the longest.
struct AnyEvent
{
    int type;
    unsigned long serial;
    int sendEvent;
    void* display;
    unsigned long window;
};
struct ClientMessage
{
    int type;
    unsigned long serial;
    int sendEvent;
    void* display;
    unsigned long window;
    unsigned long messageType;
    int format;
    long data[5];
};
union Event
{
    AnyEvent any;
    ClientMessage client;
    long pad[24];
};
} // namespace xproto

// One connection per process, opened on first use. Message thread only.
class DisplayLink
{
public:
    static DisplayLink& get()
    {
        static DisplayLink link;
        return link;
    }

    bool ready() const { return display != nullptr; }

    // Presses or releases a key (by its X key symbol: 'a' is 0x61) as the keyboard does,
    // and returns the window the server handed it to: one of this process's, one made by
    // makeWindow, or 0 for none of them. The server has handed it on when this returns;
    // the framework hears of it on a later message.
    unsigned long key (unsigned long keysym, bool down)
    {
        watchThisProcessesWindows();
        fake (display, toCode (display, keysym), down ? 1 : 0, 0);
        // The server handles the test extension's input as it reads the request, so once it
        // answers the next one every copy of the key is on its way here.
        sync (display, 0);
        unsigned long handedTo = 0;
        xproto::Event event {};
        while (checkMaskEvent (display, xproto::keyPressMask | xproto::keyReleaseMask, &event) != 0)
            handedTo = event.any.window;
        return handedTo;
    }

    // Whether a key is down, as the server has it.
    bool isDown (unsigned long keysym)
    {
        char keys[32] = {};
        queryKeymap (display, keys);
        const auto code = toCode (display, keysym);
        return (keys[code >> 3] & (1 << (code & 7))) != 0;
    }

    // Whether a window manager runs on the display: the window it names on the screen's root
    // names itself, as long as it lives.
    bool windowManagerRunning()
    {
        const auto check = internAtom (display, "_NET_SUPPORTING_WM_CHECK", 1);
        if (check == 0)
            return false;
        const auto named = [&] (unsigned long window) -> unsigned long
        {
            unsigned long type = 0, items = 0, after = 0;
            int format = 0;
            unsigned char* data = nullptr;
            unsigned long found = 0;
            if (getWindowProperty (display, window, check, 0, 1, 0, 0, &type, &format, &items, &after, &data) == 0
                && data != nullptr && format == 32 && items == 1)
                found = (unsigned long) *reinterpret_cast<long*> (data);
            if (data != nullptr)
                xfree (data);
            return found;
        };
        sync (display, 0);
        const auto wm = named (defaultRoot (display));
        return wm != 0 && named (wm) == wm;
    }

    // Moves the pointer to a point of the screen. Where no window holds the keys, the
    // display server hands them to the window under the pointer.
    void movePointer (int x, int y)
    {
        fakeMotion (display, -1, x, y, 0);
        sync (display, 0);
    }

    // The window that holds the desktop's keyboard focus (0 none, 1 the window under the pointer).
    unsigned long focusWindow()
    {
        unsigned long window = 0;
        int revert = 0;
        getInputFocus (display, &window, &revert);
        return window;
    }

    // Gives a window the desktop's keyboard focus, as the desktop does when it makes the
    // window active.
    void focus (unsigned long window)
    {
        setInputFocus (display, window, xproto::revertToParent, xproto::currentTime);
        sync (display, 0);
    }

    // A window of another program on the desktop (this connection is not the framework's),
    // shown and ready for the focus; where a window manager runs, it manages it.
    unsigned long makeWindow (juce::Rectangle<int> area)
    {
        const auto window = createSimpleWindow (display, defaultRoot (display), area.getX(), area.getY(),
                                                (unsigned) area.getWidth(), (unsigned) area.getHeight(), 0, 0, 0xffffff);
        selectInput (display, window, xproto::keyPressMask | xproto::keyReleaseMask | xproto::structureNotifyMask);
        storeName (display, window, "Another program");
        ownWindows.insert (window);
        // A window manager that is starting may drop the request unseen: it is asked again
        // until the window is shown.
        xproto::Event event {};
        waitUntil ([&]
        {
            mapWindow (display, window);
            sync (display, 0);
            return checkTypedWindowEvent (display, window, xproto::mapNotify, &event) != 0;
        });
        return window;
    }

    // Asks the window manager to make a window the active one, as a task bar does.
    void activate (unsigned long window)
    {
        constexpr long substructureRedirectMask = 1L << 20, substructureNotifyMask = 1L << 19;
        xproto::Event event {};
        event.client.type = xproto::clientMessage;
        event.client.window = window;
        event.client.messageType = internAtom (display, "_NET_ACTIVE_WINDOW", 0);
        event.client.format = 32;
        event.client.data[0] = 2; // asked for by a pager, which the window manager follows
        sendEvent (display, defaultRoot (display), 0, substructureRedirectMask | substructureNotifyMask, &event);
        sync (display, 0);
    }

    // Asks the window manager to minimise a window, as its title bar's button does.
    void minimise (unsigned long window)
    {
        constexpr long substructureRedirectMask = 1L << 20, substructureNotifyMask = 1L << 19;
        constexpr long iconicState = 3;
        xproto::Event event {};
        event.client.type = xproto::clientMessage;
        event.client.window = window;
        event.client.messageType = internAtom (display, "WM_CHANGE_STATE", 0);
        event.client.format = 32;
        event.client.data[0] = iconicState;
        sendEvent (display, defaultRoot (display), 0, substructureRedirectMask | substructureNotifyMask, &event);
        sync (display, 0);
    }

    // Whether a window manager took a window of the test's into a frame of its own.
    bool isFramed (unsigned long window)
    {
        unsigned long root = 0, parent = 0;
        unsigned long* children = nullptr;
        unsigned count = 0;
        if (queryTree (display, window, &root, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            xfree (children);
        return parent != 0 && parent != root;
    }

    void destroyWindow (unsigned long window)
    {
        ownWindows.erase (window);
        destroy (display, window);
        sync (display, 0);
    }

    bool isOwnWindow (unsigned long window) const { return ownWindows.count (window) != 0; }

    // Whether a window is one of this process's (a component on the desktop).
    static bool isThisProcesses (unsigned long window)
    {
        for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
            if ((unsigned long) (juce::pointer_sized_int) juce::ComponentPeer::getPeer (i)->getNativeHandle() == window)
                return window != 0;
        return false;
    }

    // Sends this process's windows a message that means nothing. The framework reads the
    // display's events when more arrive than it has read in: one read in with the answer to
    // a question it asked meanwhile (where the pointer is, which window has the focus)
    // would otherwise wait for the next event, however long that takes.
    void nudge()
    {
        if (juce::ComponentPeer::getNumPeers() == 0)
            return;
        xproto::Event event {};
        event.client.type = xproto::clientMessage;
        event.client.window = (unsigned long) (juce::pointer_sized_int) juce::ComponentPeer::getPeer (0)->getNativeHandle();
        event.client.messageType = nudgeAtom;
        event.client.format = 32;
        sendEvent (display, event.client.window, 0, 0, &event);
        flush (display);
    }

    // Delivers messages, nudging, until the condition holds or the hang guard runs out.
    template <typename Condition>
    bool waitUntil (Condition condition)
    {
        const auto giveUp = juce::Time::getMillisecondCounter() + (juce::uint32) hangGuardMs;
        while (! condition() && juce::Time::getMillisecondCounter() < giveUp)
        {
            nudge();
            pumpMessages (5);
        }
        return condition();
    }

private:
    DisplayLink()
    {
#if JUCE_LINUX
        // A window that went while the test looked at it is no error of the test's.
        tolerateMissingWindowManager();
        auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY);
        auto* xtst = dlopen ("libXtst.so.6", RTLD_LAZY);
        if (x11 == nullptr || xtst == nullptr)
            return;
        const auto symbol = [] (void* library, const char* name, auto& function)
        {
            function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (dlsym (library, name));
            return function != nullptr;
        };
        void* (*open) (const char*) = nullptr;
        int (*repeatOff) (void*) = nullptr;
        const bool found = symbol (x11, "XOpenDisplay", open) && symbol (x11, "XKeysymToKeycode", toCode)
                           && symbol (x11, "XFlush", flush) && symbol (x11, "XQueryKeymap", queryKeymap) && symbol (x11, "XSync", sync)
                           && symbol (x11, "XCheckMaskEvent", checkMaskEvent)
                           && symbol (x11, "XCheckTypedWindowEvent", checkTypedWindowEvent)
                           && symbol (x11, "XSelectInput", selectInput) && symbol (x11, "XGetInputFocus", getInputFocus)
                           && symbol (x11, "XSetInputFocus", setInputFocus) && symbol (x11, "XSendEvent", sendEvent)
                           && symbol (x11, "XInternAtom", internAtom) && symbol (x11, "XGetWindowProperty", getWindowProperty)
                           && symbol (x11, "XFree", xfree) && symbol (x11, "XQueryTree", queryTree) && symbol (x11, "XDefaultRootWindow", defaultRoot)
                           && symbol (x11, "XCreateSimpleWindow", createSimpleWindow) && symbol (x11, "XMapWindow", mapWindow)
                           && symbol (x11, "XStoreName", storeName) && symbol (x11, "XDestroyWindow", destroy)
                           && symbol (x11, "XAutoRepeatOff", repeatOff) && symbol (xtst, "XTestFakeKeyEvent", fake)
                           && symbol (xtst, "XTestFakeMotionEvent", fakeMotion);
        if (! found || (display = open (nullptr)) == nullptr)
            return;
        nudgeAtom = internAtom (display, "TAVOLIN_TEST_NUDGE", 0);
        // A key held while a slow machine catches up would otherwise repeat on the test's
        // display, typing twice what was pressed once.
        repeatOff (display);
#endif
    }

    // Asks for a copy of every key the server hands to a window of this process.
    void watchThisProcessesWindows()
    {
        for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
            selectInput (display, (unsigned long) (juce::pointer_sized_int) juce::ComponentPeer::getPeer (i)->getNativeHandle(),
                         xproto::keyPressMask | xproto::keyReleaseMask);
    }

    void* display = nullptr;
    unsigned long nudgeAtom = 0;
    std::set<unsigned long> ownWindows;
    unsigned char (*toCode) (void*, unsigned long) = nullptr;
    int (*flush) (void*) = nullptr;
    unsigned long (*internAtom) (void*, const char*, int) = nullptr;
    int (*getWindowProperty) (void*, unsigned long, unsigned long, long, long, int, unsigned long, unsigned long*, int*,
                              unsigned long*, unsigned long*, unsigned char**) = nullptr;
    int (*xfree) (void*) = nullptr;

    int (*queryTree) (void*, unsigned long, unsigned long*, unsigned long*, unsigned long**, unsigned*) = nullptr;
    int (*queryKeymap) (void*, char*) = nullptr;
    int (*sync) (void*, int) = nullptr;
    int (*checkMaskEvent) (void*, long, xproto::Event*) = nullptr;
    int (*checkTypedWindowEvent) (void*, unsigned long, int, xproto::Event*) = nullptr;
    int (*selectInput) (void*, unsigned long, long) = nullptr;
    int (*getInputFocus) (void*, unsigned long*, int*) = nullptr;
    int (*setInputFocus) (void*, unsigned long, int, unsigned long) = nullptr;
    int (*sendEvent) (void*, unsigned long, int, long, xproto::Event*) = nullptr;
    unsigned long (*defaultRoot) (void*) = nullptr;
    unsigned long (*createSimpleWindow) (void*, unsigned long, int, int, unsigned, unsigned, unsigned, unsigned long,
                                         unsigned long) = nullptr;
    int (*mapWindow) (void*, unsigned long) = nullptr;
    int (*storeName) (void*, unsigned long, const char*) = nullptr;
    int (*destroy) (void*, unsigned long) = nullptr;
    int (*fake) (void*, unsigned, int, unsigned long) = nullptr;
    int (*fakeMotion) (void*, int, int, int, unsigned long) = nullptr;
};

// A window of another program on the desktop while it lives (see DisplayLink::makeWindow).
struct OtherProgramWindow
{
    explicit OtherProgramWindow (juce::Rectangle<int> area) : window (DisplayLink::get().makeWindow (area)) {}
    ~OtherProgramWindow() { DisplayLink::get().destroyWindow (window); }
    const unsigned long window;
};

// The window of this process that holds a component on the desktop.
inline unsigned long nativeWindowOf (juce::Component& c)
{
    auto* peer = c.getPeer();
    return peer != nullptr ? (unsigned long) (juce::pointer_sized_int) peer->getNativeHandle() : 0;
}

// Delivers messages until the condition holds; only a hang outlasts the wait.
template <typename Condition>
bool waitUntil (Condition condition)
{
    return DisplayLink::get().waitUntil (condition);
}
} // namespace testsupport
