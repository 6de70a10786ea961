// Real key presses and pointer moves, through the display server's test extension.
#pragma once

#include "support/MessagePump.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#if JUCE_LINUX
 #include <dlfcn.h>
#endif

namespace testsupport
{
// Presses and releases keys as a keyboard does: through the display server's test
// extension, to whichever window has the keyboard focus there.
class ComputerKeys
{
public:
    ComputerKeys()
    {
#if JUCE_LINUX
        auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY);
        auto* xtst = dlopen ("libXtst.so.6", RTLD_LAZY);
        if (x11 == nullptr || xtst == nullptr)
            return;
        auto open = reinterpret_cast<void* (*) (const char*)> (dlsym (x11, "XOpenDisplay"));
        toCode = reinterpret_cast<unsigned char (*) (void*, unsigned long)> (dlsym (x11, "XKeysymToKeycode"));
        flush = reinterpret_cast<int (*) (void*)> (dlsym (x11, "XFlush"));
        fake = reinterpret_cast<int (*) (void*, unsigned, int, unsigned long)> (dlsym (xtst, "XTestFakeKeyEvent"));
        fakeMotion = reinterpret_cast<int (*) (void*, int, int, int, unsigned long)> (dlsym (xtst, "XTestFakeMotionEvent"));
        auto repeatOff = reinterpret_cast<int (*) (void*)> (dlsym (x11, "XAutoRepeatOff"));
        if (open != nullptr && toCode != nullptr && flush != nullptr && fake != nullptr && fakeMotion != nullptr
            && repeatOff != nullptr)
            display = open (nullptr);
        // A key held while a slow machine catches up would otherwise repeat on the
        // test's display, typing twice what was pressed once.
        if (display != nullptr)
            repeatOff (display);
#endif
    }

    bool ready() const { return display != nullptr; }

    // A key by its X key symbol ('a' is 0x61), down or up; the window
    // hears of it on a later message.
    void key (unsigned long keysym, bool down)
    {
        fake (display, toCode (display, keysym), down ? 1 : 0, 0);
        flush (display);
        presses += down ? 1 : 0;
    }

    // The key presses sent so far, a press sent again included: a note may start for each.
    int pressesSent() const { return presses; }

    // The pointer moved to a point of the screen. Where no window holds the keys, the
    // display server hands them to the window under the pointer.
    void movePointer (int x, int y)
    {
        fakeMotion (display, -1, x, y, 0);
        flush (display);
    }

private:
    void* display = nullptr;
    int presses = 0;
    unsigned char (*toCode) (void*, unsigned long) = nullptr;
    int (*flush) (void*) = nullptr;
    int (*fake) (void*, unsigned, int, unsigned long) = nullptr;
    int (*fakeMotion) (void*, int, int, int, unsigned long) = nullptr;
};

// The notes on in a keyboard state, over every channel.
inline int notesOn (const juce::MidiKeyboardState& state)
{
    int on = 0;
    for (int channel = 1; channel <= 16; ++channel)
        for (int note = 0; note < 128; ++note)
            on += state.isNoteOn (channel, note) ? 1 : 0;
    return on;
}

// The notes on once `count` of them are, or when the wait gives up.
inline int notesOnAfterWaitingFor (const juce::MidiKeyboardState& state, int count)
{
    waitFor ([&] { return notesOn (state) == count; });
    return notesOn (state);
}

// A window of this process heard of the key going down or up: the framework notes which
// keys are down as it hands each key event on, so once it has, the event has been handled.
inline bool keyHandled (unsigned long keysym, bool down)
{
    // The key symbols of letters, digits and the blank are their characters.
    return waitFor ([&] { return juce::KeyPress::isKeyCurrentlyDown ((int) keysym) == down; });
}

// Sends a key going down or up, and whether a window heard it. Now and then, right after a
// menu, a popup or a window came or went, the display server hands a key to no window of
// this process although one of them holds its focus: such a key is sent once more (the key
// turned the other way first, so that the server's own idea of it agrees). What the tests
// check is where the windows send the keys they hear.
inline bool sendHeard (ComputerKeys& keys, unsigned long keysym, bool down)
{
    keys.key (keysym, down);
    if (keyHandled (keysym, down))
        return true;
    keys.key (keysym, ! down);
    keys.key (keysym, down);
    return keyHandled (keysym, down);
}

// 'a' pressed and released once `window` holds the desktop's focus: whether it sounded
// while down and stopped on release, and where the keys were when it did not.
inline ::testing::AssertionResult playsA (ComputerKeys& keys, const juce::MidiKeyboardState& state, juce::Component& window)
{
    constexpr unsigned long keyA = 0x61;
    if (notesOn (state) != 0)
        return ::testing::AssertionFailure() << "a note was on before";
    // The display server hands a key to the window that holds its focus at that moment:
    // a menu or a box that closed a moment ago may hold it still, and the key is its.
    const auto focused = [&window] { auto* peer = window.getPeer(); return peer != nullptr && peer->isFocused(); };
    if (! waitFor (focused))
        return ::testing::AssertionFailure() << "the window never had the desktop's focus back";
    const bool heardDown = sendHeard (keys, keyA, true);
    const int down = notesOnAfterWaitingFor (state, 1);
    sendHeard (keys, keyA, false);
    const int up = notesOnAfterWaitingFor (state, 0);
    if (down == 1 && up == 0)
        return ::testing::AssertionSuccess();
    // Where the keys were, to tell a lost focus from a lost key.
    auto* holder = juce::Component::getCurrentlyFocusedComponent();
    return ::testing::AssertionFailure() << down << " notes with the key down (the window "
                                         << (heardDown ? "heard" : "never heard") << " it), " << up << " after (focus on "
                                         << (holder != nullptr ? typeid (*holder).name() : "nothing") << ", the window "
                                         << (focused() ? "has" : "lacks") << " the desktop's focus)";
}
} // namespace testsupport

namespace testsupport
{
// A press and release of the left mouse button on the middle of `c`, as the window system
// hands them to `window`, the component on the desktop that holds it.
inline void clickThrough (juce::Component& window, juce::Component& c)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
    {
        ADD_FAILURE() << "the window is not on the desktop";
        return;
    }
    const auto at = window.getLocalPoint (&c, c.getLocalBounds().toFloat().getCentre());
    const auto time = juce::Time::currentTimeMillis();
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                            juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, time);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time + 40);
}

// Presses and releases each key in turn, as typing does (by X key symbol: Return is 0xff0d,
// Escape 0xff1b).
inline void typeKeys (ComputerKeys& keys, std::initializer_list<unsigned long> keysyms)
{
    for (const auto keysym : keysyms)
    {
        keys.key (keysym, true);
        keys.key (keysym, false);
    }
}
} // namespace testsupport

namespace testsupport
{
// Runs `then` once the desktop has told every listener that the focus moved to `target`
// (nullptr: to nothing), after all of them acted on it: the listeners are told in turn on
// one message, and `then` runs on the next.
class AfterFocusMoves : private juce::FocusChangeListener
{
public:
    AfterFocusMoves (juce::Component* focusTarget, std::function<void()> next) : target (focusTarget), then (std::move (next))
    {
        juce::Desktop::getInstance().addFocusChangeListener (this);
    }
    ~AfterFocusMoves() override { juce::Desktop::getInstance().removeFocusChangeListener (this); }

    // Whether `then` has run.
    bool done() const { return *ran; }

private:
    void globalFocusChanged (juce::Component* focused) override
    {
        if (focused != target || *asked)
            return;
        *asked = true;
        juce::MessageManager::callAsync ([ran = ran, then = then] { then(); *ran = true; });
    }

    juce::Component* target;
    std::function<void()> then;
    std::shared_ptr<bool> asked = std::make_shared<bool> (false), ran = std::make_shared<bool> (false);
};
} // namespace testsupport
