// Real key presses and pointer moves, through the display server's test extension, and
// what the tests of the computer keys check with them.
#pragma once

#include "support/DisplayLink.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <map>

namespace testsupport
{
// X key symbols: a letter's or a digit's is its character.
namespace keysym
{
constexpr unsigned long a = 0x61, d = 0x64, k = 0x6b, s = 0x73, minus = 0x2d, six = 0x36;
constexpr unsigned long shift = 0xffe1, ctrl = 0xffe3, alt = 0xffe9, tab = 0xff09, returnKey = 0xff0d, escape = 0xff1b,
                        f5 = 0xffc2;
} // namespace keysym

// Presses and releases keys as a keyboard does: to whichever window has the keyboard focus
// at the display server, which says where it handed each one.
class ComputerKeys
{
public:
    bool ready() const { return DisplayLink::get().ready(); }

    // A key down or up; the window the server handed it to (0: none of this process's nor
    // of the test's). The window hears of it on a later message.
    unsigned long key (unsigned long keysym, bool down)
    {
        presses[keysym] += down ? 1 : 0;
        return DisplayLink::get().key (keysym, down);
    }

    // The presses of a key sent so far.
    int pressesSent (unsigned long keysym) const
    {
        const auto found = presses.find (keysym);
        return found != presses.end() ? found->second : 0;
    }

    void movePointer (int x, int y) { DisplayLink::get().movePointer (x, y); }

private:
    std::map<unsigned long, int> presses;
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

// The notes on once `count` of them are (or when only a hang would go on waiting).
inline int notesOnAfterWaitingFor (const juce::MidiKeyboardState& state, int count)
{
    waitUntil ([&] { return notesOn (state) == count; });
    return notesOn (state);
}

// Sends a key going down or up, and whether a window of this process took it in: the
// framework notes which keys are down as it hands each key event on, so once it shows the
// key so, the event has been handled. A key the server handed to no window of this process
// fails at once and says where the desktop's focus was; one it handed to a window of this
// process that never took it fails when only a hang would go on waiting.
inline ::testing::AssertionResult sendHeard (ComputerKeys& keys, unsigned long keysym, bool down)
{
    const auto what = [&] { return juce::String::toHexString ((juce::int64) keysym) + (down ? " down" : " up"); };
    // A key let go where this process was not handed it still reads as down here until a
    // window of it gets the keys and reads the desktop's record again: until then the
    // record could not show whether the key sent now was taken in.
    const auto agrees = [keysym] { return juce::KeyPress::isKeyCurrentlyDown ((int) keysym) == DisplayLink::get().isDown (keysym); };
    if (! waitUntil (agrees))
        return ::testing::AssertionFailure() << "before " << what() << ", this process never read the desktop's record of the key again";
    const auto handedTo = keys.key (keysym, down);
    if (! DisplayLink::isThisProcesses (handedTo))
        return ::testing::AssertionFailure() << "the display server handed the key " << what() << " to "
                                             << (handedTo != 0 ? "another program's window" : "no window")
                                             << " (its focus is on window 0x"
                                             << juce::String::toHexString ((juce::int64) DisplayLink::get().focusWindow())
                                             << ")";
    if (! waitUntil ([&] { return juce::KeyPress::isKeyCurrentlyDown ((int) keysym) == down; }))
        return ::testing::AssertionFailure() << "the key " << what() << " reached window 0x"
                                             << juce::String::toHexString ((juce::int64) handedTo)
                                             << ", which never took it in";
    return ::testing::AssertionSuccess();
}

// Presses and releases each key in turn, as typing does, each taken in before the next.
inline ::testing::AssertionResult typeKeys (ComputerKeys& keys, std::initializer_list<unsigned long> keysyms)
{
    for (const auto keysym : keysyms)
        for (const bool down : { true, false })
            if (auto heard = sendHeard (keys, keysym, down); ! heard)
                return heard;
    return ::testing::AssertionSuccess();
}

// Once this process has handled every event the display server sent it so far: a key
// pressed and let go now reaches it after all of them. (Shift, which plays and types
// nothing on its own.)
inline ::testing::AssertionResult eventsHandled()
{
    ComputerKeys keys;
    return typeKeys (keys, { keysym::shift });
}

// 'a' pressed and released once `window` holds the desktop's focus: whether it sounded
// while down and stopped on release, and where the keys were when it did not.
inline ::testing::AssertionResult playsA (ComputerKeys& keys, const juce::MidiKeyboardState& state, juce::Component& window)
{
    if (notesOn (state) != 0)
        return ::testing::AssertionFailure() << "a note was on before";
    // The display server hands a key to the window that holds its focus at that moment:
    // a menu or a box that closed a moment ago may hold it still, and the key is its.
    const auto focused = [&window] { auto* peer = window.getPeer(); return peer != nullptr && peer->isFocused(); };
    if (! waitUntil (focused))
        return ::testing::AssertionFailure() << "the window never had the desktop's focus back";
    if (auto heard = sendHeard (keys, keysym::a, true); ! heard)
        return heard;
    const int down = notesOnAfterWaitingFor (state, 1);
    if (auto heard = sendHeard (keys, keysym::a, false); ! heard)
        return heard;
    const int up = notesOnAfterWaitingFor (state, 0);
    if (down == 1 && up == 0)
        return ::testing::AssertionSuccess();
    // Where the keys were, to tell a lost focus from a lost key.
    auto* holder = juce::Component::getCurrentlyFocusedComponent();
    return ::testing::AssertionFailure() << down << " notes with the key down, " << up << " after (focus on "
                                         << (holder != nullptr ? typeid (*holder).name() : "nothing") << ")";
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
