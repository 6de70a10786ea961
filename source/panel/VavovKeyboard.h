// The on-screen keyboard, drawn flat or in the hardware look, with lit played keys.
#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include "panel/hw/HwSprite.h"

#include <array>
#include <bitset>
#include <functional>
#include <string>
#include <tuple>

// Plays into the processor's keyboard state, whose notes the audio thread merges into
// its next block. Message thread only.
class VavovKeyboard : public juce::MidiKeyboardComponent
{
public:
    VavovKeyboard (juce::MidiKeyboardState& keyState, Orientation keyOrientation);
    ~VavovKeyboard() override;

    bool panelLook = false; // drawn in the hardware look
    bool litKeys = true;    // pressed keys light up

    // The colour of a lit key.
    static constexpr juce::uint32 litColour = 0xffe8737bu;

protected:
    void drawWhiteNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour noteFillColour) override;

public:
    juce::String getWhiteNoteText (int midiNoteNumber) override;

    // The computer keys: "awsedftgyhujkolp;" play from the C of octave 6 up, at full
    // velocity. A key's note starts when the keyboard is handed the key going down, unless
    // Ctrl or Alt is held (a shortcut, which goes on to the host); it ends when the key is
    // up again, or when the keys go where the keyboard is not handed them. Nothing else
    // starts or ends one: a modifier pressed or let go while a key is held changes nothing,
    // and a key pressed while a menu had the keys waits to be let go. `followKeys` alone
    // decides this; every handler below calls it.
    bool keyStateChanged (bool isKeyDown) override;
    bool keyPressed (const juce::KeyPress& key) override;

    // Whether the keys still reach the keyboard now that the focus is on `focused` (a
    // control of the same window hands them on). Losing the focus ends the notes the keys
    // hold unless it says so; unset, it always ends them.
    std::function<bool (juce::Component* focused)> keysStayWith;
    void focusLost (FocusChangeType cause) override;

    // Ends the notes of the keys that are up by now. While a menu holds the keys their
    // releases go to it, but the desktop's record of which keys are down still follows them.
    void releaseKeysLetGo();

    // Ends every note the keyboard holds (its computer keys and the mouse): where the keys
    // went, their releases may never come back. A key held now plays again only once it
    // has been let go and pressed again.
    void releaseHeldNotes();

    // Shift, Ctrl and Alt as the desktop has them now. On X11 the framework follows them
    // only through the key events its windows are handed, so one let go in another window
    // (as alt+Tab leaves it) would count as held until pressed again; its record of which
    // keys are down is read again from the desktop whenever a window of this process gets
    // the keys, and that record tells the truth.
    static juce::ModifierKeys modifiersAsTheyAre();
    // Puts them into the framework's record of the modifiers, which the key presses it
    // hands on carry: called once the window has the keys again.
    static void takeModifiersAsTheyAre();

private:
    static constexpr const char* computerKeys = "awsedftgyhujkolp;";
    static constexpr int computerKeyCount = (int) std::char_traits<char>::length (computerKeys);
    static constexpr int computerKeysFrom = 72; // the note of the first key

    // What the keyboard learns of the keys.
    enum class Heard
    {
        keyDown,  // a key went down: the framework hands on its state, then its press
        keyPress, // the press of the key that just went down (or of a key held, repeating)
        keyUp,    // a key went up
        look,     // nothing was handed on; the 33 ms check looks at which keys are up
        keysGone  // the keys went where the keyboard is not handed them
    };
    // Brings the notes of the computer keys in line with what was heard (`pressed` names
    // the computer key of a keyPress); whether the keyboard used it.
    bool followKeys (Heard heard, int pressed = -1);
    // The computer key a key press names, or -1.
    static int computerKeyOf (const juce::KeyPress& key);

    juce::MidiKeyboardState& keyState;
    std::bitset<128> keyNotes; // the notes the computer keys hold
    // The computer keys down when the keyboard was last handed a key, as far as it knows:
    // while a menu has the keys, its 33 ms check sees them go up but not down.
    std::bitset<computerKeyCount> keysSeenDown;
    std::bitset<computerKeyCount> keysJustDown; // went down in the key event being handed on

    void drawPanelWhiteNote (juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver) const;
    void drawPanelBlackNote (juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver) const;

    // Each key of the hardware look as last drawn: its area, down, under the mouse, lit keys.
    using KeyLook = std::tuple<float, float, float, float, bool, bool, bool>;
    std::array<hw::Sprite<KeyLook>, 128> keySprites;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VavovKeyboard)
};
