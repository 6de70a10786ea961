// The on-screen keyboard, drawn flat or in the hardware look, with lit played keys.
#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include "panel/hw/HwSprite.h"

#include <array>
#include <bitset>
#include <functional>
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

    // The computer keys: "awsedftgyhujkolp;" play from the C of octave 6 up, each note
    // exactly while its key is down.
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;

    // Whether the keys still reach the keyboard now that the focus is on `focused` (a
    // control of the same window hands them on). Losing the focus ends the notes the keys
    // hold unless it says so; unset, it always ends them.
    std::function<bool (juce::Component* focused)> keysStayWith;
    void focusLost (FocusChangeType cause) override;

    // Ends the notes of the keys that are up by now. While a menu holds the keys their
    // releases go to it, but the desktop's record of which keys are down still follows them.
    void releaseKeysLetGo();

    // Ends every note the keyboard holds (its computer keys and the mouse): where the keys
    // went, their releases may never come back.
    void releaseHeldNotes();

private:
    static constexpr const char* computerKeys = "awsedftgyhujkolp;";
    static constexpr int computerKeysFrom = 72; // the note of the first key
    static juce::KeyPress computerKey (int index) { return { computerKeys[index], 0, 0 }; }

    juce::MidiKeyboardState& keyState;
    std::bitset<128> keyNotes; // the notes the computer keys hold

    void drawPanelWhiteNote (juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver) const;
    void drawPanelBlackNote (juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver) const;

    // Each key of the hardware look as last drawn: its area, down, under the mouse, lit keys.
    using KeyLook = std::tuple<float, float, float, float, bool, bool, bool>;
    std::array<hw::Sprite<KeyLook>, 128> keySprites;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VavovKeyboard)
};
